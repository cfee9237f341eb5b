#include "modCopiaSeguranca.h"

#include "AreaPrivada.h"
#include "FormatoCopia.h"
#include "Sessao.h"
#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"
#include "modDisco.h"
#include "modMensagens.h"
#include "modUltimaPasta.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modTransferencia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <functional>

#include <memory>
#include <optional>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString ArquivoClientes = QStringLiteral("dbClientes.mdb");
// The first bytes of a record that tell whether it can be a database at all.
constexpr int TamanhoCabecalhoBanco = 100;
// Every page size of the engine is a multiple of this; no database is smaller.
constexpr qint64 PaginaMinima = 512;

// A path chosen in a dialog always names a folder; a bare name does not.
bool temDiretorio(const QString& caminho)
{
    return caminho.contains(u'/') || caminho.contains(u'\\');
}

QByteArray nativo(const QString& caminho)
{
    return QFile::encodeName(caminho);
}

// Earlier versions worked in "Backup" and "Restore" of the program directory (or of
// the user's cache) under a lock file; what a killed run left there goes once that
// run is gone.
void removerAreasAntigas()
{
    QStringList bases{DiretorioPrograma()};
    const QString cache = PastaCacheUsuario();
    if (!cache.isEmpty())
        bases << cache;
    for (const QString& base : std::as_const(bases)) {
        RemoverRestosAreas(base);
        for (const QString& nome : {QStringLiteral("Backup"), QStringLiteral("Restore")}) {
            const QString pasta = base + u'/' + nome;
            if (!QFileInfo::exists(pasta + QStringLiteral(".lck")) && !QFileInfo(pasta).isDir())
                continue;
            QLockFile trava(pasta + QStringLiteral(".lck"));
            trava.setStaleLockTime(0);
            if (!trava.tryLock(0))
                continue;
            QFile::remove(pasta + QStringLiteral("/~temp.bck"));
            QFile::remove(pasta + QStringLiteral("/~temp.rst"));
            for (const QString& sub :
                 QDir(pasta).entryList({QStringLiteral("servidor.*")}, QDir::Dirs | QDir::Hidden)) {
                const QString s = pasta + u'/' + sub;
                for (const QString& f : QDir(s).entryList(QDir::Files | QDir::Hidden))
                    QFile::remove(s + u'/' + f);
                QDir().rmdir(s);
            }
            QDir().rmdir(pasta);
        }
    }
}

// The server's rows pass through a database file of this folder, inside the run's
// private area.
class PastaPrivada
{
public:
    explicit PastaPrivada(const QString& dentroDe)
    {
        QByteArray modelo = nativo(dentroDe + QStringLiteral("/servidor.XXXXXX"));
        if (::mkdtemp(modelo.data()))
            m_caminho = QFile::decodeName(modelo);
    }
    ~PastaPrivada()
    {
        if (m_caminho.isEmpty())
            return;
        for (const QString& n : QDir(m_caminho).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(m_caminho + u'/' + n);
        QDir().rmdir(m_caminho);
    }
    PastaPrivada(const PastaPrivada&) = delete;
    PastaPrivada& operator=(const PastaPrivada&) = delete;
    bool valida() const { return !m_caminho.isEmpty(); }
    const QString& caminho() const { return m_caminho; }

private:
    QString m_caminho;
};

// What the user is told when the server's rows could not be read or written: the
// server's own message when it cannot be reached, the busy one when it stays locked.
std::optional<QString> mensagemServidor(const ErroBanco& e)
{
    qWarning("norvelta: copia no servidor: %s", qPrintable(e.mensagem()));
    if (e.tipo() == TipoErroBanco::SemAcesso)
        return e.texto();
    if (e.tipo() == TipoErroBanco::Ocupado)
        return TextoBancoOcupado;
    return std::nullopt;
}

// A new file written in the run's private area and renamed over its target once whole
// and on disk, so that a crash leaves the old file or the new one. The rename replaces
// a link at the target name instead of writing through it.
class ArquivoNovo
{
public:
    ArquivoNovo() = default;
    ~ArquivoNovo() { Descartar(); }
    ArquivoNovo(const ArquivoNovo&) = delete;
    ArquivoNovo& operator=(const ArquivoNovo&) = delete;

    bool Criar(const AreaPrivada& area, mode_t modo = 0600)
    {
        QString caminho;
        m_fd = area.CriarArquivo(QStringLiteral("arquivo"), caminho);
        if (m_fd < 0)
            return false;
        m_caminho = nativo(caminho);
        return modo == 0600 || ::fchmod(m_fd, modo) == 0;
    }
    bool Escrever(const char* dados, qint64 n)
    {
        while (n > 0) {
            const ssize_t r = ::write(m_fd, dados, size_t(n));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            dados += r;
            n -= r;
        }
        return true;
    }
    // The data reach the disk before the rename makes them the file.
    bool Fechar()
    {
        if (m_fd < 0)
            return !m_caminho.isEmpty();
        const bool ok = ::fsync(m_fd) == 0;
        const bool fechou = ::close(m_fd) == 0;
        m_fd = -1;
        return ok && fechou;
    }
    // The file's group, where this user may give it.
    void DefinirGrupo(gid_t grupo)
    {
        if (m_fd >= 0) {
            [[maybe_unused]] const int r = ::fchown(m_fd, uid_t(-1), grupo);
        }
    }
    // Mode and group of a database about to land in `diretorio`.
    bool AjustarBanco(const QString& diretorio, const struct stat* antigo)
    {
        const int fd =
            m_fd >= 0 ? m_fd : ::open(m_caminho.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        AjustarArquivoBanco(fd, diretorio, antigo);
        if (fd != m_fd)
            ::close(fd);
        return true;
    }
    bool Substituir(const QString& destino)
    {
        if (!Fechar() || ::rename(m_caminho.constData(), nativo(destino).constData()) != 0)
            return false;
        m_caminho.clear();
        return true;
    }
    const QByteArray& Caminho() const { return m_caminho; }
    void Descartar()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_caminho.isEmpty())
            ::unlink(m_caminho.constData());
        m_caminho.clear();
    }

private:
    int m_fd = -1;
    QByteArray m_caminho;
};

QStringList arquivosDoDiretorio(const QString& diretorio)
{
    // System lists the links that point nowhere, so they are named too.
    return QDir(diretorio).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Where a record of the backup may be written: over a file of the directory, or as a
// database the suite itself makes. Backups from case-blind file systems name
// "DBCLIENTES.MDB" the file that is here "dbClientes.mdb": such a record replaces that
// one rather than writing a twin, as long as the pairing is unambiguous (one file
// here, one record in the backup). Empty for any other name.
QString destinoRestauracao(const QString& diretorio, const QString& nome,
                           const QStringList& existentes, const QStringList& noCorpo)
{
    auto iguais = [](const QStringList& lista, const QString& n) {
        QStringList r;
        for (const QString& x : lista)
            if (x.compare(n, Qt::CaseInsensitive) == 0)
                r << x;
        return r;
    };
    if (existentes.contains(nome))
        return diretorio + u'/' + nome;
    const QStringList aqui = iguais(existentes, nome);
    if (aqui.size() == 1 && iguais(noCorpo, nome).size() == 1)
        return diretorio + u'/' + aqui.first();
    if (aqui.isEmpty() && nome.compare(ArquivoClientes, Qt::CaseInsensitive) == 0)
        return diretorio + u'/' + ArquivoClientes;
    return {};
}

// A name read from a file is shown without its control characters.
QString exibivel(QString nome)
{
    for (QChar& c : nome)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    return nome;
}

// The first bytes and the length of a record can be those of a database of the engine:
// the plain header with a page size of the engine that divides the length (and, when
// the header states the page count, matches it); a protected file has no plain header,
// only whole pages.
bool inicioDeBanco(const QString& nome, const QByteArray& inicio, qint64 tamanho)
{
    if (tamanho < PaginaMinima || tamanho % PaginaMinima != 0)
        return false;
    if (BancoProtegido(nome))
        return true;
    if (inicio.size() < TamanhoCabecalhoBanco ||
        !inicio.startsWith(QByteArray("SQLite format 3", 16)))
        return false;
    const auto u8 = [&inicio](int i) { return quint32(quint8(inicio[i])); };
    const auto u32 = [&u8](int i) {
        return u8(i) << 24 | u8(i + 1) << 16 | u8(i + 2) << 8 | u8(i + 3);
    };
    const quint32 campo = u8(16) << 8 | u8(17);
    const qint64 pagina = campo == 1 ? 65536 : campo;
    if (pagina < 512 || (pagina & (pagina - 1)) != 0 || tamanho % pagina != 0)
        return false;
    // The count is valid only when written by a version that knows it.
    const quint32 paginas = u32(28);
    if (paginas != 0 && u32(24) == u32(92) && qint64(paginas) * pagina != tamanho)
        return false;
    return true;
}

// A restored record must open as a database of the engine (with the installation's
// key when protected) and pass the engine's own check; a file in log mode is taken out
// of it, since no log comes with it.
bool bancoIntegro(const QString& nome, const QString& caminho)
{
    ConexaoSqlite db;
    if (!db.Abrir(caminho, SQLITE_OPEN_READWRITE))
        return false;
    if (BancoProtegido(nome)) {
        try {
            if (ChavearConexao(db.db(), SenhaBanco().toUtf8()) != SQLITE_OK)
                return false;
        } catch (const ErroConfiguracao&) {
            return false;
        }
    }
    InstrucaoSqlite ins;
    if (ins.Preparar(db, "PRAGMA integrity_check") != SQLITE_OK || ins.Passo() != SQLITE_ROW ||
        ins.TextoQt(0) != QLatin1String("ok") || ins.Passo() != SQLITE_DONE)
        return false;
    ins.Finalizar();
    const QString modo = db.Valor("PRAGMA journal_mode").toLower();
    if (modo == QLatin1String("wal") &&
        db.Valor("PRAGMA journal_mode = DELETE").toLower() != QLatin1String("delete"))
        return false;
    return db.Executar("SELECT count(*) FROM sqlite_master") == SQLITE_OK;
}

// Replaces `caminho` with `novo` under the engine's exclusive lock when the old file
// is a database of ours. Journal, log and log index left beside the old file would be
// played into the new one by the next reader, so they go first, under the lock.
bool substituirBanco(ArquivoNovo& novo, const QString& caminho, const QString& diretorio,
                     int esperaTravaMs)
{
    struct stat antigo {
    };
    // A link's target is never looked at: the new file gets the shared mode.
    const bool temAntigo =
        ::lstat(nativo(caminho).constData(), &antigo) == 0 && S_ISREG(antigo.st_mode);
    if (!novo.AjustarBanco(diretorio, temAntigo ? &antigo : nullptr))
        return false;
    TravaExclusiva trava;
    if (!trava.Travar(caminho, esperaTravaMs))
        return false;
    for (const char* resto : {"-journal", "-wal", "-shm"}) {
        const QByteArray r = nativo(caminho + QLatin1String(resto));
        if (::unlink(r.constData()) != 0 && errno != ENOENT)
            return false;
    }
    return novo.Substituir(caminho);
}

// A record of the backup expanded into the private area.
struct Restaurado {
    QString nome;
    QString destino;
    std::unique_ptr<ArquivoNovo> arquivo;
};

// The body of a backup file expanded record by record into the private area: the
// databases the directory may take, every other record skipped and named.
struct Expansao {
    std::vector<Restaurado> prontos;
    QStringList nomes;         // of every record, for the pairing of names
    QStringList recusados;     // records that are not databases
    QStringList desconhecidos; // databases the directory does not know
    QString defeituoso;        // the record whose header or length is wrong
    QString falhaEscrita;      // the record whose temporary file could not be written
    QString naoBanco;          // a database record that is no database of the engine
    bool semEspaco = false;
    bool valida = false; // the whole stream expanded and checked
    bool defeito = false;
};

// `destinoDe` names where a database record goes, empty when it is not taken.
Expansao expandir(QFile& copia, const AreaPrivada& area,
                  const std::function<QString(const QString&)>& destinoDe)
{
    Expansao e;
    std::unique_ptr<ArquivoNovo> atual;
    QString destino;
    QByteArray inicio;
    bool escrevendo = false;
    const auto abrirArquivo = [&](const QString& nome) {
        atual = std::make_unique<ArquivoNovo>();
        if (!atual->Criar(area) || !atual->Escrever(inicio.constData(), inicio.size())) {
            e.falhaEscrita = nome;
            return false;
        }
        return true;
    };
    LeitorCorpo leitor([&](LeitorCorpo::Evento evento, const char* dados, qint64 n) {
        const QString& nome = leitor.Nome();
        switch (evento) {
        case LeitorCorpo::Evento::Registro:
            escrevendo = false;
            atual.reset();
            inicio.clear();
            e.nomes << nome;
            if (!NomeBancoCopia(nome)) {
                if (!nome.isEmpty())
                    e.recusados << exibivel(nome);
                return true;
            }
            destino = destinoDe(nome);
            if (destino.isEmpty()) {
                e.desconhecidos << exibivel(nome);
                return true;
            }
            // Nothing is written for a record that cannot be a database, nor for one
            // that does not fit.
            if (leitor.Tamanho() < PaginaMinima || leitor.Tamanho() % PaginaMinima != 0) {
                e.naoBanco = exibivel(nome);
                return false;
            }
            if (const qint64 livre = EspacoLivre(area.Caminho());
                livre >= 0 && livre < leitor.Tamanho()) {
                e.semEspaco = true;
                return false;
            }
            escrevendo = true;
            return true;
        case LeitorCorpo::Evento::Dados:
            if (!escrevendo)
                return true;
            if (!atual) {
                const qint64 parte = std::min<qint64>(n, TamanhoCabecalhoBanco - inicio.size());
                inicio.append(dados, qsizetype(parte));
                dados += parte;
                n -= parte;
                if (inicio.size() < TamanhoCabecalhoBanco)
                    return true;
                if (!inicioDeBanco(nome, inicio, leitor.Tamanho())) {
                    e.naoBanco = exibivel(nome);
                    return false;
                }
                if (!abrirArquivo(nome))
                    return false;
            }
            if (n > 0 && !atual->Escrever(dados, n)) {
                e.falhaEscrita = nome;
                return false;
            }
            return true;
        case LeitorCorpo::Evento::FimRegistro:
            if (!escrevendo)
                return true;
            escrevendo = false;
            // Closed now, so that a backup of many files keeps few descriptors.
            if (!atual || !atual->Fechar()) {
                if (e.falhaEscrita.isEmpty() && e.naoBanco.isEmpty())
                    e.naoBanco = exibivel(nome);
                return false;
            }
            e.prontos.push_back({nome, destino, std::move(atual)});
            return true;
        }
        return false;
    });
    // After a defective record the rest of the stream is still checked.
    e.valida = DescompactarFluxo(copia, [&](const char* dados, qint64 n) {
        if (!leitor.Defeito())
            leitor.Alimentar(dados, n);
        return e.falhaEscrita.isEmpty() && e.naoBanco.isEmpty() && !e.semEspaco;
    });
    if (!leitor.Concluir() && leitor.Defeito()) {
        e.defeito = true;
        e.defeituoso = exibivel(leitor.Nome());
    }
    return e;
}

// An error message is shown with the normal pointer.
ResultadoCopia falhar(Ocupado& ampulheta, const QString& mensagem)
{
    ampulheta.Desligar();
    Mensagem(mensagem, Icone::Erro);
    return ResultadoCopia::Falha;
}

// The body length a backup file declares in its trailer, -1 when it has none.
qint64 tamanhoDeclarado(QFile& copia)
{
    const qint64 total = copia.size();
    if (total < TamanhoTrailer || !copia.seek(total - TamanhoTrailer))
        return -1;
    const qint64 r = TamanhoNoTrailer(copia.read(TamanhoTrailer));
    return copia.seek(0) ? r : -1;
}

// Quick checks, the question, then the records expanded into `area` in `base` (the
// target's file system) and checked. Empty, with `fim` set, when the restore ends there
// (a bad file, no room, or No); nothing is written before the answer.
std::optional<Expansao> confirmarEExpandir(QFile& copia, AreaPrivada& area, const QString& base,
                                           const std::function<QString(const QString&)>& destinoDe,
                                           Ocupado& ampulheta, ResultadoCopia& fim)
{
    const qint64 declarado = tamanhoDeclarado(copia);
    const qint64 livre = EspacoLivre(base);
    if (declarado < 0) {
        fim = falhar(ampulheta, MsgCopiaInvalida);
        return std::nullopt;
    }
    if (livre >= 0 && livre < declarado) {
        fim = falhar(ampulheta, MsgEspacoInsuficiente);
        return std::nullopt;
    }
    ampulheta.Desligar();
    if (!PerguntarNaoPadrao(MsgConfirmaRestauracao)) {
        fim = ResultadoCopia::Desistencia;
        return std::nullopt;
    }
    ampulheta.Ligar();
    if (!area.Criar(base, QStringLiteral("restauracao"))) {
        fim = falhar(ampulheta, MsgUnidadeIndisponivel);
        return std::nullopt;
    }
    Expansao e = expandir(copia, area, destinoDe);
    std::optional<QString> erro;
    if (!e.falhaEscrita.isEmpty())
        erro = MsgArquivoNaoRestaurado(exibivel(e.falhaEscrita));
    else if (e.semEspaco)
        erro = MsgEspacoInsuficiente;
    else if (!e.naoBanco.isEmpty())
        erro = MsgBancoInvalido(e.naoBanco);
    else if (!e.valida)
        erro = MsgCopiaInvalida;
    else if (e.defeito)
        erro = MsgArquivoNaoRestaurado(e.defeituoso);
    for (const Restaurado& r : e.prontos) {
        if (erro)
            break;
        if (!bancoIntegro(r.nome, QFile::decodeName(r.arquivo->Caminho())))
            erro = MsgBancoInvalido(exibivel(r.nome));
    }
    if (erro) {
        fim = falhar(ampulheta, *erro);
        return std::nullopt;
    }
    return e;
}

// The backup's body, written as it is compressed. `deixados` and `grandes` receive
// the files left out; false when a file cannot be read consistently.
struct Montagem {
    QStringList deixados;
    QStringList grandes;
    bool corpoGrande = false;
};

bool montarCorpo(const QString& diretorio, const QString& temporario, int esperaTravaMs,
                 CompactadorCopia& compactador, Montagem& m)
{
    struct Candidato {
        QString nome;
        qint64 tamanho;
    };
    std::vector<Candidato> candidatos;
    qint64 previsto = 0;
    for (const QString& nome : arquivosDoDiretorio(diretorio)) {
        if (nome.size() < 4 || nome.right(4).compare(QStringLiteral(".mdb"), Qt::CaseInsensitive))
            continue;
        const QString caminho = diretorio + u'/' + nome;
        struct stat st {
        };
        // Only regular files of one name: a symbolic or hard link could bring in any
        // file this user may read. Refused as well: a name the format cannot carry,
        // or one that a restore would not write back (a colon, a backslash).
        if (::lstat(nativo(caminho).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_nlink != 1 || !NomeArquivoSimples(nome) || !CabecalhoRegistro(nome, 0)) {
            m.deixados << exibivel(nome);
            continue;
        }
        if (st.st_size > TamanhoMaximoArquivo) {
            m.grandes << nome;
            continue;
        }
        previsto += TamanhoCabecalhoRegistro + st.st_size;
        candidatos.push_back({nome, st.st_size});
    }
    if (previsto > TamanhoMaximoCorpo) {
        m.corpoGrande = true;
        return false;
    }
    for (const Candidato& c : candidatos) {
        const QString caminho = diretorio + u'/' + c.nome;
        const int fd =
            ::open(nativo(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat st {
        };
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
            if (fd >= 0)
                ::close(fd);
            // Swapped for a link since it was listed.
            if (errno == ELOOP || fd >= 0) {
                m.deixados << c.nome;
                continue;
            }
            return false;
        }
        bool grande = false;
        const auto tamanho = [&](qint64 n) {
            if (n > TamanhoMaximoArquivo) {
                grande = true;
                return false;
            }
            if (n + TamanhoCabecalhoRegistro > TamanhoMaximoCorpo - compactador.TamanhoCorpo()) {
                m.corpoGrande = true;
                return false;
            }
            return compactador.Escrever(*CabecalhoRegistro(c.nome, n));
        };
        const auto saida = [&compactador](const char* d, qint64 n) {
            return compactador.Escrever(d, n);
        };
        const ResultadoLeitura r =
            LerArquivoConsistente(caminho, fd, temporario, esperaTravaMs, tamanho, saida);
        ::close(fd);
        if (r == ResultadoLeitura::Recusado && grande) {
            m.grandes << c.nome;
            continue;
        }
        if (r != ResultadoLeitura::Lido)
            return false;
    }
    return true;
}

// The restore on the server: the records expanded into a private area of the user's
// cache, then, once confirmed, dbClientes.mdb loaded into the customer schema in one
// transaction. The server keeps no other database: any other record is skipped and named.
ResultadoCopia restaurarNoServidor(QFile& copia, Ocupado& ampulheta, const OpcoesCopia& opcoes)
{
    const QString cache = PastaCacheUsuario();
    if (cache.isEmpty())
        return falhar(ampulheta, MsgUnidadeIndisponivel);
    AreaPrivada area;
    ResultadoCopia fim{};
    // The last record of the name is the one a directory would keep.
    std::optional<Expansao> expandida = confirmarEExpandir(
        copia, area, cache,
        [](const QString& nome) {
            return nome.compare(ArquivoClientes, Qt::CaseInsensitive) == 0 ? nome : QString();
        },
        ampulheta, fim);
    if (!expandida)
        return fim;
    Expansao& e = *expandida;

    std::optional<QString> falhou;
    std::optional<QString> mensagemFalha;
    QStringList recusados = e.recusados + e.desconhecidos;
    const Restaurado* clientes = e.prontos.empty() ? nullptr : &e.prontos.back();
    if (clientes) {
        try {
            CarregarClientesNoServidor(QFile::decodeName(clientes->arquivo->Caminho()),
                                       opcoes.esperaTravaMs);
        } catch (const ErroBanco& erro) {
            falhou = exibivel(clientes->nome);
            mensagemFalha = mensagemServidor(erro);
        }
    }
    e.prontos.clear();
    ampulheta.Desligar();
    for (const QString& nome : std::as_const(recusados))
        Mensagem(MsgArquivoNaoEBanco(nome), Icone::Aviso);
    if (falhou) {
        Mensagem(mensagemFalha.value_or(MsgArquivoNaoRestaurado(*falhou)), Icone::Erro);
        return ResultadoCopia::Falha;
    }
    Mensagem(MsgRestauracaoRealizada, Icone::Informacao);
    return ResultadoCopia::Concluida;
}

// A backup saved in a folder that the group shares (group-writable, not everyone's,
// not of the user's own group) is for the group to read; anywhere else for its owner only.
mode_t modoCopia(const QString& pasta, gid_t& grupo)
{
    struct stat st {
    };
    if (::stat(nativo(pasta).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_IWGRP) && !(st.st_mode & S_IWOTH) && st.st_gid != ::getegid()) {
        grupo = st.st_gid;
        return 0640;
    }
    return 0600;
}

} // namespace

QString MsgArquivoDeixado(const QString& nome)
{
    return QStringLiteral("O Arquivo ") + nome +
           QStringLiteral(" Não Foi Incluído na Cópia de Segurança!");
}

QString MsgArquivoGrandeDemais(const QString& nome)
{
    return QStringLiteral("O Arquivo ") + nome +
           QStringLiteral(" Tem Mais de 999.999.999 Bytes e Não Cabe na Cópia de Segurança!");
}

QString MsgArquivoNaoRestaurado(const QString& nome)
{
    return QStringLiteral("Não Foi Possível Restaurar o Arquivo ") + nome + u'!';
}

QString MsgArquivoNaoEBanco(const QString& nome)
{
    return QStringLiteral("O Arquivo ") + nome +
           QStringLiteral(" Não É um Banco de Dados e Não Foi Restaurado!");
}

QString MsgBancoInvalido(const QString& nome)
{
    return QStringLiteral("O Arquivo ") + nome +
           QStringLiteral(" da Cópia de Segurança Não É um Banco de Dados Íntegro: Nenhum "
                          "Arquivo Foi Restaurado!");
}

QString MsgArquivoDesconhecido(const QString& nome)
{
    return QStringLiteral("O Arquivo ") + nome +
           QStringLiteral(" Não É um Banco de Dados do Sistema e Não Foi Restaurado!");
}

QString MsgSemPermissaoLer(const QString& nome)
{
    return QStringLiteral("Sem permissão para ler o arquivo ") + nome;
}

bool CompactarArquivo(const QString& origem, const QString& destino, int nivel)
{
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly))
        return false;
    AreaPrivada area;
    ArquivoNovo saida;
    if (!area.Criar(QFileInfo(destino).absolutePath(), QStringLiteral("copia")) ||
        !saida.Criar(area))
        return false;
    CompactadorCopia compactador(
        nivel, [&saida](const char* d, qint64 n) { return saida.Escrever(d, n); });
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = entrada.read(bloco.data(), bloco.size());
        if (n < 0 || (n > 0 && !compactador.Escrever(bloco.constData(), n)))
            return false;
        if (n == 0)
            break;
    }
    if (!compactador.Concluir() || !saida.Substituir(destino))
        return false;
    SincronizarDiretorio(QFileInfo(destino).absolutePath());
    return true;
}

bool DescompactarArquivo(const QString& origem, const QString& destino)
{
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly))
        return false;
    AreaPrivada area;
    ArquivoNovo saida;
    return area.Criar(QFileInfo(destino).absolutePath(), QStringLiteral("restauracao")) &&
           saida.Criar(area) &&
           DescompactarFluxo(entrada,
                             [&saida](const char* d, qint64 n) { return saida.Escrever(d, n); }) &&
           saida.Substituir(destino);
}

ResultadoCopia FazerCopiaSegurancaEm(const QString& escolhido, const OpcoesCopia& opcoes)
{
    if (escolhido.isEmpty() || !temDiretorio(escolhido))
        return ResultadoCopia::Desistencia;
    // The restore lists only "*.bck": a name typed without extension gets it.
    QString caminho = escolhido;
    if (QFileInfo(caminho).suffix().isEmpty())
        caminho += caminho.endsWith(u'.') ? QStringLiteral("bck") : QStringLiteral(".bck");
    if (QFileInfo::exists(caminho) && !Perguntar(MsgSobreporCopia))
        return ResultadoCopia::Desistencia;

    Ocupado ampulheta;
    removerAreasAntigas();
    // The working files go beside the backup file, in a folder of this run only, so
    // that the finished file is renamed into place on its own file system.
    const QString pastaDestino = QFileInfo(caminho).absolutePath();
    AreaPrivada area;
    if (!area.Criar(pastaDestino, QStringLiteral("copia"))) {
        Mensagem(MsgUnidadeIndisponivel, Icone::Erro);
        return ResultadoCopia::Falha;
    }
    // The backup file holds the system's data: for its owner, or its group's folder.
    gid_t grupo = gid_t(-1);
    const mode_t modo = modoCopia(pastaDestino, grupo);
    ArquivoNovo saida;
    Montagem m;
    bool ok = saida.Criar(area, modo);
    if (ok && grupo != gid_t(-1))
        saida.DefinirGrupo(grupo);
    // On the server, the customer schema becomes the dbClientes.mdb that a backup of a
    // database directory would hold, and that folder is what is saved.
    std::optional<PastaPrivada> privada;
    std::optional<QString> falhaServidor;
    QString origem = SessaoPrograma().diretorioBanco;
    if (ok && ModoServidor()) {
        privada.emplace(area.Caminho());
        ok = privada->valida();
        if (ok) {
            origem = privada->caminho();
            try {
                ExportarClientesDoServidor(origem + u'/' + ArquivoClientes);
            } catch (const ErroBanco& e) {
                ok = false;
                falhaServidor = mensagemServidor(e);
            }
        }
        if (!ok)
            saida.Descartar();
    }
    if (ok) {
        const QString temporario = area.Caminho() + QStringLiteral("/banco.tmp");
        CompactadorCopia compactador(
            9, [&saida](const char* d, qint64 n) { return saida.Escrever(d, n); });
        ok = montarCorpo(origem, temporario, opcoes.esperaTravaMs, compactador, m) &&
             compactador.Concluir() && saida.Substituir(caminho);
        if (ok)
            SincronizarDiretorio(pastaDestino);
        else
            saida.Descartar();
    }
    privada.reset();
    area.Remover();
    for (const QString& nome : std::as_const(m.deixados))
        Mensagem(MsgArquivoDeixado(nome), Icone::Aviso);
    for (const QString& nome : std::as_const(m.grandes))
        Mensagem(MsgArquivoGrandeDemais(nome), Icone::Aviso);
    if (ok)
        Mensagem(MsgCopiaRealizada, Icone::Informacao);
    else if (falhaServidor)
        Mensagem(*falhaServidor, Icone::Erro);
    else if (m.corpoGrande)
        Mensagem(MsgCorpoGrandeDemais, Icone::Erro);
    else if (!m.grandes.isEmpty() || !m.deixados.isEmpty())
        // Everything was left out: the drive is not to blame.
        Mensagem(MsgNenhumBancoIncluido, Icone::Erro);
    else
        Mensagem(MsgUnidadeIndisponivel, Icone::Erro);
    return ok ? ResultadoCopia::Concluida : ResultadoCopia::Falha;
}

ResultadoCopia RestaurarCopiaSegurancaDe(const QString& caminho, const OpcoesCopia& opcoes)
{
    if (caminho.isEmpty() || !temDiretorio(caminho))
        return ResultadoCopia::Desistencia;
    if (!QFileInfo::exists(caminho)) {
        Mensagem(MsgCopiaNaoLocalizada, Icone::Erro);
        return ResultadoCopia::Falha;
    }
    Ocupado ampulheta;
    QFile copia(caminho);
    if (!copia.open(QIODevice::ReadOnly)) {
        // A colleague's backup that this user may not read is not a bad backup.
        const bool semPermissao = copia.error() == QFileDevice::OpenError &&
                                  ::access(nativo(caminho).constData(), R_OK) != 0 &&
                                  errno == EACCES;
        return falhar(ampulheta, semPermissao
                                     ? MsgSemPermissaoLer(QDir::toNativeSeparators(caminho))
                                     : MsgCopiaInvalida);
    }
    removerAreasAntigas();

    if (ModoServidor())
        return restaurarNoServidor(copia, ampulheta, opcoes);

    // Expanded into a private folder of the database directory, so that each file is
    // renamed into place on its own file system; nothing there is replaced until every
    // record is checked.
    const QString diretorio = SessaoPrograma().diretorioBanco;
    const QStringList existentes = arquivosDoDiretorio(diretorio);
    AreaPrivada area;
    ResultadoCopia fim{};
    // A name of the directory in any case, or one the suite makes, is taken; where it
    // goes is known once every record's name is.
    std::optional<Expansao> expandida = confirmarEExpandir(
        copia, area, diretorio,
        [&](const QString& nome) {
            if (nome.compare(ArquivoClientes, Qt::CaseInsensitive) == 0)
                return nome;
            for (const QString& x : existentes)
                if (x.compare(nome, Qt::CaseInsensitive) == 0)
                    return nome;
            return QString();
        },
        ampulheta, fim);
    if (!expandida)
        return fim;
    Expansao& e = *expandida;
    for (auto it = e.prontos.begin(); it != e.prontos.end();) {
        it->destino = destinoRestauracao(diretorio, it->nome, existentes, e.nomes);
        if (!it->destino.isEmpty()) {
            ++it;
            continue;
        }
        e.desconhecidos << exibivel(it->nome);
        it = e.prontos.erase(it);
    }

    // In the order of the backup; the files before a failing one stay replaced.
    std::optional<QString> falhou;
    bool escreveu = false;
    for (Restaurado& r : e.prontos) {
        if (!substituirBanco(*r.arquivo, r.destino, diretorio, opcoes.esperaTravaMs)) {
            falhou = exibivel(r.nome);
            break;
        }
        escreveu = true;
    }
    e.prontos.clear();
    area.Remover();
    // The renames reach the disk, those before a failing record too.
    if (escreveu)
        SincronizarDiretorio(diretorio);
    ampulheta.Desligar();
    for (const QString& nome : std::as_const(e.recusados))
        Mensagem(MsgArquivoNaoEBanco(nome), Icone::Aviso);
    for (const QString& nome : std::as_const(e.desconhecidos))
        Mensagem(MsgArquivoDesconhecido(nome), Icone::Aviso);
    if (falhou) {
        Mensagem(MsgArquivoNaoRestaurado(*falhou), Icone::Erro);
        return ResultadoCopia::Falha;
    }
    Mensagem(MsgRestauracaoRealizada, Icone::Informacao);
    return ResultadoCopia::Concluida;
}

const QString UsoPastaCopia = QStringLiteral("Copia");

void FazerCopiaSeguranca()
{
    // Backup and restore dialogs open in the folder a backup went to last.
    const QString caminho = DialogoSalvar(
        TituloSalvarCopia, UltimaPasta(UsoPastaCopia, SessaoPrograma().diretorioBanco),
        NomePropostoCopia, FiltroCopia);
    GuardarUltimaPasta(UsoPastaCopia, caminho);
    FazerCopiaSegurancaEm(caminho);
}

void RestaurarCopiaSeguranca()
{
    const QString caminho = DialogoAbrir(
        TituloAbrirCopia, UltimaPasta(UsoPastaCopia, SessaoPrograma().diretorioBanco), FiltroCopia);
    GuardarUltimaPasta(UsoPastaCopia, caminho);
    RestaurarCopiaSegurancaDe(caminho);
}
