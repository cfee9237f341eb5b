// One query on the protected system database (config.nv) through the data layer
// against the engine's C API doing the same by itself, in turns:
//  - a query per call: the layer (which derives the file's key once per process and
//    opens, keys and reads on every call) against a plain connection opened, keyed with
//    the same raw key (worked out here with OpenSSL's PBKDF2, as SQLCipher 3 derives
//    it) and read on every call;
//  - the key derivation: the suite's DerivarChaveCifra against the engine's own, taken
//    as opening with the passphrase less opening with the raw key.
//
//   bench_dados_abrir [chamadas=1000] [rodadas_com_senha=15]

#include "SuporteTestes.h"
#include "medicao.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include <openssl/evp.h>
#include <sqlite3.h>

using bench::Serie;

namespace
{

// SQLCipher 3's format: PBKDF2-HMAC-SHA1, 64,000 rounds, 32 bytes, the file's first 16
// bytes as the salt.
constexpr int Rodadas = 64000;

QByteArray salDoArquivo(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

// Open, key, read the one row, close; false on any failure.
bool consultar(const QByteArray& arquivo, const QByteArray& chave, bool versao4)
{
    sqlite3* db = nullptr;
    bool ok =
        sqlite3_open_v2(arquivo.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_key(db, chave.constData(), int(chave.size())) == SQLITE_OK &&
        (!versao4 || sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr,
                                  nullptr) == SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    int linhas = 0;
    if (ok && sqlite3_prepare_v2(db, "Select * from Configuracao", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            ++linhas;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok && linhas == 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstalacaoTeste inst;
    const int chamadas = argc > 1 ? std::max(5, atoi(argv[1])) : 1000;
    const int comSenha = argc > 2 ? std::max(5, atoi(argv[2])) : 15;

    const QString caminho = inst.banco() + QStringLiteral("/config.nv");
    const QByteArray arquivo = QFile::encodeName(caminho);
    const QByteArray senha = SenhaBanco().toUtf8();
    const QByteArray sal = salDoArquivo(caminho);
    QByteArray bruta(32, 0);
    PKCS5_PBKDF2_HMAC_SHA1(senha.constData(), int(senha.size()),
                           reinterpret_cast<const unsigned char*>(sal.constData()), int(sal.size()),
                           Rodadas, 32, reinterpret_cast<unsigned char*>(bruta.data()));
    const QByteArray chaveBruta = "x'" + bruta.toHex() + "'";
    const bool versao4 = VersaoCifra().startsWith(u'4');
    if (!consultar(arquivo, chaveBruta, versao4) || !consultar(arquivo, senha, versao4)) {
        std::fprintf(stderr, "config.nv não foi lido pela API C do motor\n");
        bench::linhaTabela("Consulta em config.nv", "-", "referência não leu o arquivo", "-",
                           "não medido");
        return 1;
    }
    bench::imprimirCarga("no início");

    // The layer's first call derives the key; it is counted apart.
    double t = bench::agoraUs();
    AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
    const double primeira = (bench::agoraUs() - t) / 1000;

    Serie camada, motor;
    for (int i = 0; i < chamadas; ++i) {
        t = bench::agoraUs();
        const RecordSet rs =
            AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
        camada << (bench::agoraUs() - t) / 1000;
        if (rs.RecordCount() != 1)
            return 1;
        t = bench::agoraUs();
        consultar(arquivo, chaveBruta, versao4);
        motor << (bench::agoraUs() - t) / 1000;
    }
    Serie derivacao, derivacaoMotor;
    for (int i = 0; i < comSenha; ++i) {
        t = bench::agoraUs();
        if (DerivarChaveCifra(senha, sal, Rodadas, 32) != bruta)
            return 1;
        derivacao << (bench::agoraUs() - t) / 1000;
        t = bench::agoraUs();
        consultar(arquivo, senha, versao4);
        const double comPassphrase = (bench::agoraUs() - t) / 1000;
        t = bench::agoraUs();
        consultar(arquivo, chaveBruta, versao4);
        derivacaoMotor << comPassphrase - (bench::agoraUs() - t) / 1000;
    }
    bench::imprimirCarga("no fim");
    const Serie r = bench::razoes(camada, motor);
    const Serie d = bench::razoes(derivacaoMotor, derivacao);
    std::printf("Select * from Configuracao em config.nv (SQLCipher %s)\n",
                qPrintable(VersaoCifra()));
    std::printf("  camada, por chamada           %s ms (primeira, com a derivação: %.1f ms)\n",
                camada.texto("%.3f").c_str(), primeira);
    std::printf("  API C, chave bruta a cada vez %s ms\n", motor.texto("%.3f").c_str());
    std::printf("  razão camada/motor            %s\n", r.texto().c_str());
    std::printf("  derivação da chave: DerivarChaveCifra %s ms, o motor %s ms\n",
                derivacao.texto("%.1f").c_str(), derivacaoMotor.texto("%.1f").c_str());
    bench::linhaTabela("Consulta em config.nv, por chamada",
                       "API C: abrir, chave bruta, ler, fechar", r.texto() + "x", "≤ 1.1x (nível)",
                       bench::situacaoAte(r.mediana(), 1.1));
    bench::linhaTabela("Derivação da chave de config.nv",
                       "a do próprio motor (senha − chave bruta)", d.texto() + "x mais rápida",
                       "≥ 1x (à frente)", d.mediana() >= 1 ? "cumprida" : "não cumprida");
    return 0;
}
