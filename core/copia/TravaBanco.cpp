#include "TravaBanco.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace
{

enum class TipoArquivo { Outro, Banco, Protegido };

// Looked at before any connection is opened: closing a descriptor drops the locks
// that this process holds on the file, so it must not happen while one is held.
TipoArquivo tipoArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return TipoArquivo::Outro;
    const QByteArray cabecalho = f.read(16);
    f.close();
    if (cabecalho.size() < 16)
        return TipoArquivo::Outro;
    if (cabecalho == QByteArray("SQLite format 3", 16))
        return TipoArquivo::Banco;
    // A protected file starts with its salt instead of the plain header.
    return BancoProtegido(QFileInfo(caminho).fileName()) ? TipoArquivo::Protegido
                                                         : TipoArquivo::Outro;
}

sqlite3* abrir(const QString& caminho, TipoArquivo tipo, int esperaMs)
{
    sqlite3* db = nullptr;
    const QByteArray nome = QFile::encodeName(caminho);
    if (sqlite3_open_v2(nome.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, esperaMs);
    if (tipo == TipoArquivo::Protegido) {
        QByteArray senha;
        try {
            senha = SenhaBanco().toUtf8();
        } catch (const ErroConfiguracao&) {
            sqlite3_close(db);
            return nullptr;
        }
        ChavearConexao(db, senha);
    }
    return db;
}

bool ocupado(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// The whole file through the engine's own descriptor, which holds the lock.
bool lerPeloMotor(sqlite3* db, QByteArray& dados)
{
    sqlite3_file* arquivo = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &arquivo) != SQLITE_OK ||
        !arquivo || !arquivo->pMethods)
        return false;
    sqlite3_int64 tamanho = 0;
    if (arquivo->pMethods->xFileSize(arquivo, &tamanho) != SQLITE_OK || tamanho < 0)
        return false;
    dados = QByteArray(qsizetype(tamanho), Qt::Uninitialized);
    constexpr sqlite3_int64 Bloco = 1 << 20;
    for (sqlite3_int64 pos = 0; pos < tamanho; pos += Bloco) {
        const int n = int(std::min(Bloco, tamanho - pos));
        if (arquivo->pMethods->xRead(arquivo, dados.data() + pos, n, pos) != SQLITE_OK)
            return false;
    }
    return true;
}

ResultadoLeitura lerComoEsta(const QString& caminho, QByteArray& dados)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return ResultadoLeitura::Falhou;
    dados = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return ResultadoLeitura::Falhou;
    return ResultadoLeitura::Lido;
}

} // namespace

ResultadoLeitura LerArquivoConsistente(const QString& caminho, int esperaMs, QByteArray& dados)
{
    const TipoArquivo tipo = tipoArquivo(caminho);
    if (tipo == TipoArquivo::Outro)
        return lerComoEsta(caminho, dados);
    sqlite3* db = abrir(caminho, tipo, esperaMs);
    if (!db)
        return ResultadoLeitura::Falhou;

    // A read inside an open transaction keeps the shared lock until the end.
    ResultadoLeitura resultado = ResultadoLeitura::Falhou;
    bool outroFormato = false;
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        resultado = lerPeloMotor(db, dados) ? ResultadoLeitura::Lido : ResultadoLeitura::Falhou;
    } else if (ocupado(rc) || ocupado(sqlite3_extended_errcode(db))) {
        resultado = ResultadoLeitura::Travado;
    } else {
        // Damaged, keyed otherwise, or of a format the engine does not read. A
        // failing disk, or a journal that cannot be played back, is a failure.
        const int primario = sqlite3_extended_errcode(db) & 0xff;
        outroFormato = primario != SQLITE_IOERR && primario != SQLITE_NOMEM &&
                       primario != SQLITE_READONLY && primario != SQLITE_CANTOPEN &&
                       primario != SQLITE_FULL && primario != SQLITE_PERM &&
                       primario != SQLITE_INTERRUPT;
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Not a database of ours after all: saved as it is.
    if (outroFormato)
        return lerComoEsta(caminho, dados);
    return resultado;
}

TravaExclusiva::~TravaExclusiva()
{
    Liberar();
}

bool TravaExclusiva::Travar(const QString& caminho, int esperaMs)
{
    Liberar();
    if (!QFileInfo::exists(caminho))
        return true;
    const TipoArquivo tipo = tipoArquivo(caminho);
    if (tipo == TipoArquivo::Outro)
        return true;
    sqlite3* db = abrir(caminho, tipo, esperaMs);
    if (!db)
        return true;
    // Taking the lock also rolls back a hot journal of a crashed writer.
    const int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        m_db = db;
        return true;
    }
    const bool travado = ocupado(rc) || ocupado(sqlite3_extended_errcode(db));
    sqlite3_close(db);
    // A file the engine cannot lock for another reason (read-only, not a database
    // of ours) has no transaction of another program to protect.
    return !travado;
}

void TravaExclusiva::Liberar()
{
    if (!m_db)
        return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
    m_db = nullptr;
}
