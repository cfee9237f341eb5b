#include "TravaBanco.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PrazoEspera::Pausa(int tentativa)
{
    if (Esgotado())
        return false;
    // Short steps: with long fixed sleeps a waiter can starve while other programs
    // take the lock in turn, and the windows would be painted too seldom.
    const qint64 passoUs = std::min<qint64>(qint64(std::min(tentativa + 1, 10)) * 2000, m_restaUs);
    QElapsedTimer relogio;
    relogio.start();
    QThread::usleep(quint64(passoUs));
    if (!m_redesenho.isValid() || m_redesenho.elapsed() >= 50) {
        m_redesenho.start();
        RedesenharDuranteEspera();
    }
    m_restaUs -= std::max<qint64>(relogio.nsecsElapsed() / 1000, passoUs);
    return true;
}

namespace
{

int esperarOcupado(void* prazo, int tentativas)
{
    return static_cast<PrazoEspera*>(prazo)->Pausa(tentativas) ? 1 : 0;
}

} // namespace

void PrazoEspera::Aplicar(sqlite3* db)
{
    if (db)
        sqlite3_busy_handler(db, esperarOcupado, this);
}

namespace
{

constexpr qint64 Bloco = 1 << 20;

enum class TipoArquivo { Outro, Banco, Protegido };

TipoArquivo tipoCabecalho(const QByteArray& cabecalho, const QString& caminho)
{
    if (cabecalho.size() < 16)
        return TipoArquivo::Outro;
    if (cabecalho == QByteArray("SQLite format 3", 16))
        return TipoArquivo::Banco;
    // A protected file starts with its salt instead of the plain header.
    return BancoProtegido(QFileInfo(caminho).fileName()) ? TipoArquivo::Protegido
                                                         : TipoArquivo::Outro;
}

// Looked at before any connection is opened: closing a descriptor drops the locks
// that this process holds on the file, so it must not happen while one is held.
TipoArquivo tipoArquivo(const QString& caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return TipoArquivo::Outro;
    struct stat st {
    };
    char cabecalho[16];
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = regular ? ::pread(fd, cabecalho, sizeof cabecalho, 0) : 0;
    ::close(fd);
    return tipoCabecalho(QByteArray(cabecalho, int(std::max<ssize_t>(n, 0))), caminho);
}

ConexaoSqlite abrir(const QString& caminho, TipoArquivo tipo, PrazoEspera& prazo, int modo)
{
    ConexaoSqlite db;
    if (!db.Abrir(caminho, modo))
        return db;
    prazo.Aplicar(db.db());
    if (tipo == TipoArquivo::Protegido) {
        QByteArray senha;
        try {
            senha = SenhaBanco().toUtf8();
        } catch (const ErroConfiguracao&) {
            db.Fechar();
            return db;
        }
        ChavearConexao(db.db(), senha);
    }
    return db;
}

bool ocupado(int rc)
{
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Damaged, keyed otherwise, or of a format the engine does not read. A failing disk,
// or a journal that cannot be played back, is a failure.
bool outroFormato(int rc)
{
    const int primario = rc & 0xff;
    return primario != SQLITE_IOERR && primario != SQLITE_NOMEM && primario != SQLITE_READONLY &&
           primario != SQLITE_CANTOPEN && primario != SQLITE_FULL && primario != SQLITE_PERM &&
           primario != SQLITE_INTERRUPT && !ocupado(primario);
}

QString valorTexto(ConexaoSqlite& db, const char* sql)
{
    return db.Valor(sql).toLower();
}

// The file as it stands, from the caller's descriptor.
ResultadoLeitura lerDescritor(int fd, const std::function<bool(qint64)>& tamanho,
                              const SaidaBytes& saida)
{
    struct stat st {
    };
    if (::fstat(fd, &st) != 0)
        return ResultadoLeitura::Falhou;
    if (!tamanho(st.st_size))
        return ResultadoLeitura::Recusado;
    QByteArray bloco(qsizetype(std::min<qint64>(std::max<qint64>(st.st_size, 1), Bloco)),
                     Qt::Uninitialized);
    for (qint64 pos = 0; pos < st.st_size;) {
        const ssize_t n = ::pread(
            fd, bloco.data(), size_t(std::min<qint64>(bloco.size(), st.st_size - pos)), off_t(pos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !saida(bloco.constData(), n))
            return ResultadoLeitura::Falhou;
        pos += n;
    }
    return ResultadoLeitura::Lido;
}

// The engine's online backup of `caminho` into a fresh `temporario`, left in
// rollback-journal mode. `rc` receives the engine's code of a failure.
ResultadoLeitura copiarPeloMotor(const QString& caminho, int fd, const QString& temporario,
                                 PrazoEspera& prazo, int& rc)
{
    for (const char* resto : {"", "-journal", "-wal", "-shm"})
        QFile::remove(temporario + QLatin1String(resto));
    ConexaoSqlite origem = abrir(caminho, TipoArquivo::Banco, prazo, SQLITE_OPEN_READONLY);
    if (!origem.Aberta()) {
        rc = SQLITE_CANTOPEN;
        return ResultadoLeitura::Falhou;
    }
    // The read transaction checks the header and holds the source's read lock from the
    // first page to the last.
    TransacaoSqlite leitura(origem);
    rc = leitura.Iniciar();
    if (rc == SQLITE_OK)
        rc = origem.Executar("SELECT count(*) FROM sqlite_master");
    if (rc != SQLITE_OK)
        rc = origem.CodigoErro();
    // A damaged header can claim billions of pages, which the copy would write out. A
    // sound database holds no more than its file and its log, measured under the lock.
    struct stat arquivo {
    };
    struct stat log {
    };
    qint64 limite = ::fstat(fd, &arquivo) == 0 ? arquivo.st_size : 0;
    if (::stat(QFile::encodeName(caminho + QStringLiteral("-wal")).constData(), &log) == 0)
        limite += log.st_size;
    const qint64 paginas = valorTexto(origem, "PRAGMA page_count").toLongLong();
    const qint64 pagina = valorTexto(origem, "PRAGMA page_size").toLongLong();
    if (rc == SQLITE_OK && (paginas < 0 || pagina <= 0 || paginas * pagina > limite))
        rc = SQLITE_CORRUPT;
    if (rc == SQLITE_OK) {
        rc = SQLITE_CANTOPEN;
        ConexaoSqlite copia;
        // The copy holds every row in the clear: made for this user only, never
        // through a link planted at its name, whatever the umask.
        const int fd = ::open(QFile::encodeName(temporario).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        if (fd >= 0 && copia.Abrir(temporario, SQLITE_OPEN_READWRITE)) {
            // A working file: no journal and no sync needed while it is filled.
            copia.Executar("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
            if (sqlite3_backup* b = sqlite3_backup_init(copia.db(), "main", origem.db(), "main")) {
                rc = sqlite3_backup_step(b, -1);
                sqlite3_backup_finish(b);
                if (rc == SQLITE_DONE)
                    rc = sqlite3_errcode(copia.db());
            } else {
                rc = copia.CodigoErro();
            }
        }
    }
    // The end of the read: COMMIT, as before, rather than a rollback.
    leitura.Confirmar();
    origem.Fechar();
    // The pages keep the source's log-mode mark; a restored file must never be in log
    // mode. Opened afresh, the engine sees the mark and can take the copy out of it.
    if (rc == SQLITE_OK) {
        rc = SQLITE_IOERR;
        ConexaoSqlite copia;
        if (copia.Abrir(temporario, SQLITE_OPEN_READWRITE) &&
            copia.Executar("SELECT count(*) FROM sqlite_master") == SQLITE_OK &&
            valorTexto(copia, "PRAGMA journal_mode = DELETE") == QLatin1String("delete"))
            rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK)
        return ResultadoLeitura::Lido;
    return ocupado(rc) ? ResultadoLeitura::Travado : ResultadoLeitura::Falhou;
}

// A writer that crashed left a hot journal, which a read-only connection cannot play
// back: any reader with write access rolls it back first.
void desfazerDiarioQuente(const QString& caminho, PrazoEspera& prazo)
{
    ConexaoSqlite db = abrir(caminho, TipoArquivo::Banco, prazo, SQLITE_OPEN_READWRITE);
    if (db.Aberta())
        db.Executar("SELECT count(*) FROM sqlite_master");
}

// The whole file through the engine's own descriptor, which holds the lock.
bool lerPeloMotor(const ConexaoSqlite& db, const std::function<bool(qint64)>& tamanho,
                  const SaidaBytes& saida, bool& recusado)
{
    sqlite3_file* arquivo = nullptr;
    if (sqlite3_file_control(db.db(), "main", SQLITE_FCNTL_FILE_POINTER, &arquivo) != SQLITE_OK ||
        !arquivo || !arquivo->pMethods)
        return false;
    sqlite3_int64 total = 0;
    if (arquivo->pMethods->xFileSize(arquivo, &total) != SQLITE_OK || total < 0)
        return false;
    if (!tamanho(total)) {
        recusado = true;
        return false;
    }
    QByteArray bloco(qsizetype(Bloco), Qt::Uninitialized);
    for (sqlite3_int64 pos = 0; pos < total; pos += Bloco) {
        const int n = int(std::min<sqlite3_int64>(Bloco, total - pos));
        if (arquivo->pMethods->xRead(arquivo, bloco.data(), n, pos) != SQLITE_OK ||
            !saida(bloco.constData(), n))
            return false;
    }
    return true;
}

// A protected file, read raw under its shared lock: its pages stay as they are keyed.
ResultadoLeitura lerProtegido(const QString& caminho, PrazoEspera& prazo,
                              const std::function<bool(qint64)>& tamanho, const SaidaBytes& saida,
                              bool& formatoOutro)
{
    ConexaoSqlite db = abrir(caminho, TipoArquivo::Protegido, prazo, SQLITE_OPEN_READWRITE);
    if (!db.Aberta())
        return ResultadoLeitura::Falhou;
    // Rows still in the log would be missing from the file's own bytes. The mode is
    // known once the file has been read.
    db.Executar("SELECT count(*) FROM sqlite_master");
    if (valorTexto(db, "PRAGMA journal_mode") == QLatin1String("wal")) {
        InstrucaoSqlite ins;
        const bool pronto = ins.Preparar(db, "PRAGMA wal_checkpoint(TRUNCATE)") == SQLITE_OK &&
                            ins.Passo() == SQLITE_ROW && ins.Inteiro(0) == 0;
        if (!pronto)
            return ResultadoLeitura::Travado;
    }
    // A read inside an open transaction keeps the shared lock until the end.
    ResultadoLeitura resultado = ResultadoLeitura::Falhou;
    TransacaoSqlite leitura(db);
    int rc = leitura.Iniciar();
    if (rc == SQLITE_OK)
        rc = db.Executar("SELECT count(*) FROM sqlite_master");
    if (rc == SQLITE_OK) {
        bool recusado = false;
        if (lerPeloMotor(db, tamanho, saida, recusado))
            resultado = ResultadoLeitura::Lido;
        else if (recusado)
            resultado = ResultadoLeitura::Recusado;
    } else if (ocupado(rc) || ocupado(db.CodigoErro())) {
        resultado = ResultadoLeitura::Travado;
    } else {
        formatoOutro = outroFormato(db.CodigoErro());
    }
    leitura.Confirmar();
    return resultado;
}

// Still the file the caller opened: not swapped for a link or another file meanwhile.
bool mesmoArquivo(const QString& caminho, int fd)
{
    struct stat a {
    }, b{};
    return ::lstat(QFile::encodeName(caminho).constData(), &a) == 0 && ::fstat(fd, &b) == 0 &&
           S_ISREG(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

ResultadoLeitura LerArquivoConsistente(const QString& caminho, int fd, const QString& temporario,
                                       PrazoEspera& prazo,
                                       const std::function<bool(qint64)>& tamanho,
                                       const SaidaBytes& saida)
{
    char cabecalho[16];
    const ssize_t n = ::pread(fd, cabecalho, sizeof cabecalho, 0);
    const TipoArquivo tipo =
        tipoCabecalho(QByteArray(cabecalho, int(std::max<ssize_t>(n, 0))), caminho);
    if (tipo == TipoArquivo::Outro)
        return lerDescritor(fd, tamanho, saida);

    if (tipo == TipoArquivo::Protegido) {
        bool formatoOutro = false;
        const ResultadoLeitura r = lerProtegido(caminho, prazo, tamanho, saida, formatoOutro);
        if (formatoOutro)
            return lerDescritor(fd, tamanho, saida);
        return r == ResultadoLeitura::Lido && !mesmoArquivo(caminho, fd) ? ResultadoLeitura::Falhou
                                                                         : r;
    }

    int rc = SQLITE_OK;
    ResultadoLeitura r = copiarPeloMotor(caminho, fd, temporario, prazo, rc);
    if (r == ResultadoLeitura::Falhou && (rc & 0xff) == SQLITE_READONLY) {
        desfazerDiarioQuente(caminho, prazo);
        r = copiarPeloMotor(caminho, fd, temporario, prazo, rc);
    }
    const auto limpar = [&temporario] {
        for (const char* resto : {"", "-journal", "-wal", "-shm"})
            QFile::remove(temporario + QLatin1String(resto));
    };
    if (r == ResultadoLeitura::Falhou && outroFormato(rc)) {
        limpar();
        return lerDescritor(fd, tamanho, saida);
    }
    if (r != ResultadoLeitura::Lido) {
        limpar();
        return r;
    }
    // The engine opened the file by its name: it must have been this one.
    if (!mesmoArquivo(caminho, fd)) {
        limpar();
        return ResultadoLeitura::Falhou;
    }
    const int copia =
        ::open(QFile::encodeName(temporario).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (copia < 0) {
        limpar();
        return ResultadoLeitura::Falhou;
    }
    r = lerDescritor(copia, tamanho, saida);
    ::close(copia);
    limpar();
    return r;
}

TravaExclusiva::~TravaExclusiva()
{
    Liberar();
}

bool TravaExclusiva::Travar(const QString& caminho, PrazoEspera& prazo)
{
    Liberar();
    if (!QFileInfo::exists(caminho))
        return true;
    const TipoArquivo tipo = tipoArquivo(caminho);
    if (tipo == TipoArquivo::Outro)
        return true;
    m_db = abrir(caminho, tipo, prazo, SQLITE_OPEN_READWRITE);
    if (!m_db.Aberta())
        return true;
    // Leaving log mode needs every other connection gone; it is not covered by the
    // busy wait, so it is retried here.
    m_db.Executar("SELECT count(*) FROM sqlite_master");
    for (int tentativa = 0; valorTexto(m_db, "PRAGMA journal_mode") == QLatin1String("wal");
         ++tentativa) {
        if (valorTexto(m_db, "PRAGMA journal_mode = DELETE") == QLatin1String("delete"))
            break;
        if (!prazo.Pausa(tentativa)) {
            m_db.Fechar();
            return false;
        }
    }
    // Taking the lock also rolls back a hot journal of a crashed writer.
    const int rc = m_transacao.Iniciar("BEGIN EXCLUSIVE");
    if (rc == SQLITE_OK) {
        // The lock is held: nothing more to wait for, and the run's time may end first.
        sqlite3_busy_handler(m_db.db(), nullptr, nullptr);
        return true;
    }
    const bool travado = ocupado(rc) || ocupado(m_db.CodigoErro());
    m_db.Fechar();
    // A file the engine cannot lock for another reason (read-only, not a database
    // of ours) has no transaction of another program to protect.
    return !travado;
}

void TravaExclusiva::Liberar()
{
    m_transacao.Desfazer();
    m_db.Fechar();
}
