/*
 * Turns a protected database's password into the raw key that SQLCipher takes, and keeps it in a
 * cache by path, salt and password. A key handed over by another process waits until a lookup
 * meets a file with the same salt; if it opens that file it spares the derivation. One mutex
 * guards the cache and the waiting key. A background thread can fill the cache for config.nv
 * early, and EsperarChaveSistema joins it.
 */
#include "ChaveBanco.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"
#include "motor/ConexaoSqlite.h"
#include "servidor/ConexaoServidor.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <thread>

#include <sodium.h>
#include <sqlite3.h>

namespace
{

constexpr int RodadasKdf = 64000;
constexpr int TamanhoSal = 16;
constexpr int TamanhoChave = 32;

QMutex& travaChaves()
{
    static QMutex trava;
    return trava;
}

// The handed-over key and the salt it was made for, until it has been tried once.
QByteArray& chaveOferecida()
{
    static QByteArray chave;
    return chave;
}

// A key that came from another process is used only once it has opened the file.
bool chaveAbreArquivo(const QString& caminho, const QByteArray& bruta)
{
    ConexaoSqlite db;
    // With the settings of the 3.x format, or a library of 4.x would refuse a right key.
    if (!db.Abrir(caminho, SQLITE_OPEN_READONLY) || ChavearConexao(db.db(), bruta) != SQLITE_OK)
        return false;
    db.EsperaOcupado(2000);
    return db.Executar("SELECT count(*) FROM sqlite_master") == SQLITE_OK;
}

} // namespace

QByteArray Dados::chaveBrutaDoArquivo(const QString& caminho, const QByteArray& senha,
                                      QByteArray* salLido)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray sal = arquivo.read(TamanhoSal);
    if (sal.size() != TamanhoSal)
        return {};
    if (salLido)
        *salLido = sal;

    static QHash<QByteArray, QByteArray> cache;
    // The salt is part of the entry, so a file replaced by one with another salt is not given the
    // old key.
    const QByteArray chaveCache =
        QFileInfo(caminho).absoluteFilePath().toUtf8() + '\0' + sal + '\0' + senha;
    // Held through the derivation too: a second caller for the same file waits here and then finds
    // the entry.
    QMutexLocker l(&travaChaves());
    auto it = cache.constFind(chaveCache);
    if (it != cache.constEnd())
        return *it;

    QByteArray bruta;
    QByteArray& oferecida = chaveOferecida();
    // 32 key bytes followed by 16 salt bytes. With another file's salt the offer stays where it is
    // for a later lookup.
    if (oferecida.size() == TamanhoChave + TamanhoSal && oferecida.endsWith(sal)) {
        const QByteArray tentativa = "x'" + oferecida.left(TamanhoChave).toHex() + "'";
        sodium_memzero(oferecida.data(), std::size_t(oferecida.size()));
        oferecida.clear();
        if (chaveAbreArquivo(caminho, tentativa))
            bruta = tentativa;
    }
    if (bruta.isEmpty()) {
        QByteArray chave = DerivarChaveCifra(senha, sal, RodadasKdf, TamanhoChave);
        if (chave.size() != TamanhoChave)
            return {};
        bruta = "x'" + chave.toHex() + "'";
        sodium_memzero(chave.data(), std::size_t(chave.size()));
    }
    cache.insert(chaveCache, bruta);
    return bruta;
}

using namespace Dados;

// Each call drops the earlier offer, even when the new text is malformed. The 96 digits are 64 of
// key and 32 of salt.
void OferecerChaveBanco(const QByteArray& chaveHex)
{
    static const QRegularExpression formato(QStringLiteral("^[0-9a-f]{96}$"));
    QMutexLocker l(&travaChaves());
    QByteArray& oferecida = chaveOferecida();
    sodium_memzero(oferecida.data(), std::size_t(oferecida.size()));
    oferecida.clear();
    if (formato.match(QString::fromLatin1(chaveHex)).hasMatch())
        oferecida = QByteArray::fromHex(chaveHex);
}

QByteArray ChaveBancoParaEntrega(const QString& banco)
{
    if (!BancoProtegido(banco))
        return {};
    QByteArray sal;
    QByteArray bruta;
    try {
        bruta = chaveBrutaDoArquivo(CaminhoBanco(banco), SenhaBanco().toUtf8(), &sal);
    } catch (const ErroNorvelta&) {
        return {};
    }
    // "x'" + 64 hex digits + "'"
    if (bruta.size() != 2 * TamanhoChave + 3 || sal.size() != TamanhoSal)
        return {};
    // From 67 characters, mid(2, 64) leaves the key digits; the salt adds 32, which makes the 96
    // that OferecerChaveBanco expects.
    return bruta.mid(2, 2 * TamanhoChave) + sal.toHex();
}

namespace
{
std::thread& derivacaoAdiantada()
{
    // A std::thread destroyed while joinable ends the process, so EsperarChaveSistema must run
    // before the program exits.
    static std::thread t;
    return t;
}
} // namespace

void AdiantarChaveSistema()
{
    // The server holds no file to derive a key for.
    if (derivacaoAdiantada().joinable() || ModoServidor())
        return;
    derivacaoAdiantada() = std::thread([] {
        // An exception leaving the thread function would also end the process.
        try {
            auto config = ConfigUsuario();
            QString diretorio = config->value(QStringLiteral("Config/DataBase")).toString();
            if (diretorio.isEmpty())
                diretorio = DiretorioPrograma();
            chaveBrutaDoArquivo(diretorio + QStringLiteral("/config.nv"), SenhaBanco().toUtf8());
        } catch (...) {
            // The program meets the same failure, with its message, when it opens the file.
        }
    });
}

void EsperarChaveSistema()
{
    if (derivacaoAdiantada().joinable())
        derivacaoAdiantada().join();
}
