// Cost of one query on the protected system database: the layer (key derived once per
// process and file) against opening with the passphrase on every call.

#include "SuporteTestes.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <sqlite3.h>

namespace
{
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool consultaComSenha(const QByteArray& arquivo, const QByteArray& senha)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(arquivo.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The passphrase with the 3.x settings, as SQLCipher 4 needs them for config.nv.
    ChavearConexao(db, senha);
    sqlite3_stmt* st = nullptr;
    int linhas = 0;
    sqlite3_prepare_v2(db, "Select * from Configuracao", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        ++linhas;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return linhas == 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstalacaoTeste inst;
    const int chamadas = argc > 1 ? atoi(argv[1]) : 1000;
    const int chamadasSenha = argc > 2 ? atoi(argv[2]) : 100;

    std::vector<double> camada, comSenha;
    QElapsedTimer t;
    for (int i = 0; i < chamadas; ++i) {
        t.start();
        RecordSet rs = AbrirRegistros(QStringLiteral("Select * from Configuracao"), BancoSistema);
        camada.push_back(double(t.nsecsElapsed()) / 1e6);
        if (rs.RecordCount() != 1)
            return 1;
    }
    const QByteArray arquivo = QFile::encodeName(inst.banco() + "/config.nv");
    const QByteArray senha = SenhaBanco().toUtf8();
    for (int i = 0; i < chamadasSenha; ++i) {
        t.start();
        const bool lido = consultaComSenha(arquivo, senha);
        comSenha.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!lido) {
            std::fprintf(stderr, "config.nv não foi lido com a senha\n");
            return 1;
        }
    }
    const double m1 = mediana(camada), m2 = mediana(comSenha);
    std::printf("AbrirRegistros(\"Select * from Configuracao\", \"config.nv\")\n");
    std::printf("  camada (chave derivada uma vez): mediana %.3f ms em %d chamadas "
                "(primeira %.3f ms)\n",
                m1, chamadas, camada.front());
    std::printf("  abertura com a senha a cada vez: mediana %.3f ms em %d chamadas\n", m2,
                chamadasSenha);
    std::printf("  razão: %.1f vezes mais rápida\n", m2 / m1);
    return 0;
}
