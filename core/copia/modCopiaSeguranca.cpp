#include "modCopiaSeguranca.h"

#include "FormatoCopia.h"
#include "Sessao.h"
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
#include <QStandardPaths>

#include <memory>
#include <optional>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString PastaCopia = QStringLiteral("Backup");
const QString TemporarioCopia = QStringLiteral("~temp.bck");
const QString PastaRestauracao = QStringLiteral("Restore");
const QString TemporarioRestauracao = QStringLiteral("~temp.rst");

// A path chosen in a dialog always names a folder; a bare name does not.
bool temDiretorio(const QString& caminho)
{
    return caminho.contains(u'/') || caminho.contains(u'\\');
}

QByteArray nativo(const QString& caminho)
{
    return QFile::encodeName(caminho);
}

// The working folder and its temporary file. Two runs of one installation (the
// panel and a nightly "norvelta-admin copia") would write the same temporary file,
// so a run holds a lock file beside the folder while it works.
struct AreaTrabalho {
    AreaTrabalho(const QString& nomePasta, const QString& nomeArquivo)
        : pasta(BaseAreaTrabalho(DiretorioPrograma()) + u'/' + nomePasta),
          arquivo(pasta + u'/' + nomeArquivo), trava(pasta + QStringLiteral(".lck"))
    {
        trava.setStaleLockTime(0);
    }
    const QString pasta;
    const QString arquivo;
    QLockFile trava;
};

// Creates the folder under the lock; false when another run keeps it past the wait.
bool reservarArea(AreaTrabalho& area, int esperaMs)
{
    // Where no lock file can be made, no working folder can either: the run then
    // fails on its temporary file as it would without the lock.
    if (!area.trava.tryLock(esperaMs) && area.trava.error() == QLockFile::LockFailedError)
        return false;
    QDir().mkdir(area.pasta);
    return true;
}

// Each of the two is left alone when it cannot be removed.
void removerArea(const AreaTrabalho& area)
{
    QFile::remove(area.arquivo);
    QDir().rmdir(area.pasta);
}

// The server's rows pass through a database file of this folder: this user's only, in
// the working folder, gone when the run ends.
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

mode_t modoPadrao()
{
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return 0666 & ~mascara;
}

// A new file written beside the one it replaces and renamed over it once whole and
// on disk, so that a crash leaves the old file or the new one. The rename replaces a
// link at the target name instead of writing through it.
class ArquivoNovo
{
public:
    ArquivoNovo() = default;
    ~ArquivoNovo() { Descartar(); }
    ArquivoNovo(const ArquivoNovo&) = delete;
    ArquivoNovo& operator=(const ArquivoNovo&) = delete;

    bool Criar(const QString& diretorio, mode_t modo)
    {
        QByteArray modelo = nativo(diretorio + QStringLiteral("/.~norvelta.XXXXXX"));
        m_fd = ::mkostemp(modelo.data(), O_CLOEXEC);
        if (m_fd < 0)
            return false;
        m_caminho = modelo;
        return ::fchmod(m_fd, modo) == 0;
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
    // The old file's owner and rights go to the new one, where the system allows it.
    void CopiarDono(const struct stat& antigo)
    {
        const int fd =
            m_fd >= 0 ? m_fd : ::open(m_caminho.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        if (::fchmod(fd, antigo.st_mode & 07777) == 0) {
            [[maybe_unused]] const int r = ::fchown(fd, antigo.st_uid, antigo.st_gid);
        }
        if (fd != m_fd)
            ::close(fd);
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

// Backups from case-blind file systems name "DBCLIENTES.MDB" the file that is here
// "dbClientes.mdb": such a record replaces that one rather than writing a twin, as
// long as the pairing is unambiguous (one file here, one record in the backup).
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
    if (!existentes.contains(nome)) {
        const QStringList aqui = iguais(existentes, nome);
        if (aqui.size() == 1 && iguais(noCorpo, nome).size() == 1)
            return diretorio + u'/' + aqui.first();
    }
    return diretorio + u'/' + nome;
}

// A name read from a file is shown without its control characters.
QString exibivel(QString nome)
{
    for (QChar& c : nome)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    return nome;
}

// Replaces `caminho` with `novo` under the engine's exclusive lock when the old file
// is a database of ours. Journal, log and log index left beside the old file would be
// played into the new one by the next reader, so they go first, under the lock.
bool substituirBanco(ArquivoNovo& novo, const QString& caminho, int esperaTravaMs)
{
    struct stat antigo {
    };
    if (::lstat(nativo(caminho).constData(), &antigo) == 0 && S_ISREG(antigo.st_mode))
        novo.CopiarDono(antigo);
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

// A record of the backup expanded into a temporary file beside its target.
struct Restaurado {
    QString nome;
    std::unique_ptr<ArquivoNovo> arquivo;
};

// The body of a backup file expanded record by record: the databases into temporary
// files beside their targets, every other record skipped and named.
struct Expansao {
    std::vector<Restaurado> prontos;
    QStringList nomes;     // of every record, for the pairing of names
    QStringList recusados; // records that are not databases
    QString defeituoso;    // the record whose header or length is wrong
    QString falhaEscrita;  // the record whose temporary file could not be written
    bool valida = false;   // the whole stream expanded and checked
    bool defeito = false;
};

Expansao expandir(QFile& copia, const QString& diretorio)
{
    Expansao e;
    std::unique_ptr<ArquivoNovo> atual;
    bool escrevendo = false;
    const mode_t modo = modoPadrao();
    LeitorCorpo leitor([&](LeitorCorpo::Evento evento, const char* dados, qint64 n) {
        switch (evento) {
        case LeitorCorpo::Evento::Registro:
            e.nomes << leitor.Nome();
            escrevendo = NomeBancoCopia(leitor.Nome());
            if (!escrevendo) {
                if (!leitor.Nome().isEmpty())
                    e.recusados << exibivel(leitor.Nome());
                return true;
            }
            atual = std::make_unique<ArquivoNovo>();
            if (!atual->Criar(diretorio, modo)) {
                e.falhaEscrita = leitor.Nome();
                return false;
            }
            return true;
        case LeitorCorpo::Evento::Dados:
            if (escrevendo && !atual->Escrever(dados, n)) {
                e.falhaEscrita = leitor.Nome();
                return false;
            }
            return true;
        case LeitorCorpo::Evento::FimRegistro:
            if (!escrevendo)
                return true;
            escrevendo = false;
            // Closed now, so that a backup of many files keeps few descriptors.
            if (!atual->Fechar()) {
                e.falhaEscrita = leitor.Nome();
                return false;
            }
            e.prontos.push_back({leitor.Nome(), std::move(atual)});
            return true;
        }
        return false;
    });
    // After a defective record the rest of the stream is still checked.
    e.valida = DescompactarFluxo(copia, [&](const char* dados, qint64 n) {
        if (!leitor.Defeito())
            leitor.Alimentar(dados, n);
        return e.falhaEscrita.isEmpty();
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

// The records expanded into `destino`, then the question. Empty, with `fim` set, when
// the restore ends there (a bad file, or No).
std::optional<Expansao> expandirEConfirmar(QFile& copia, const QString& destino, Ocupado& ampulheta,
                                           ResultadoCopia& fim)
{
    Expansao e = expandir(copia, destino);
    if (!e.falhaEscrita.isEmpty())
        fim = falhar(ampulheta, MsgArquivoNaoRestaurado(exibivel(e.falhaEscrita)));
    else if (!e.valida)
        fim = falhar(ampulheta, MsgCopiaInvalida);
    else if (!PerguntarNaoPadrao(MsgConfirmaRestauracao))
        fim = ResultadoCopia::Desistencia;
    else
        return e;
    return std::nullopt;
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
        // Only regular files: a link could bring in any file this user may read.
        // Refused as well: a name the format cannot carry, or one that a restore
        // would not write back (a colon, a backslash).
        if (::lstat(nativo(caminho).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !NomeArquivoSimples(nome) || !CabecalhoRegistro(nome, 0)) {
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
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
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

// The restore on the server: the records expanded into a private folder, then, once
// confirmed, dbClientes.mdb loaded into the customer schema in one transaction. The
// server keeps no other database: any other record is skipped and named.
ResultadoCopia restaurarNoServidor(QFile& copia, const AreaTrabalho& area, Ocupado& ampulheta,
                                   const OpcoesCopia& opcoes)
{
    PastaPrivada privada(area.pasta);
    if (!privada.valida())
        return falhar(ampulheta, MsgUnidadeIndisponivel);
    ResultadoCopia fim{};
    std::optional<Expansao> expandida =
        expandirEConfirmar(copia, privada.caminho(), ampulheta, fim);
    if (!expandida)
        return fim;
    Expansao& e = *expandida;

    const QString nomeClientes = QStringLiteral("dbClientes.mdb");
    std::optional<QString> falhou;
    std::optional<QString> mensagemFalha;
    QStringList recusados = e.recusados;
    // Records in the order of the backup; the last record of a name is the one a
    // directory would keep.
    const Restaurado* clientes = nullptr;
    for (const Restaurado& r : e.prontos) {
        if (r.nome.compare(nomeClientes, Qt::CaseInsensitive) == 0)
            clientes = &r;
        else
            recusados << exibivel(r.nome);
    }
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
    if (!falhou && e.defeito)
        falhou = e.defeituoso;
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

QString BaseAreaTrabalho(const QString& diretorioPrograma)
{
    if (::access(nativo(diretorioPrograma).constData(), W_OK | X_OK) == 0)
        return diretorioPrograma;
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString pasta = cache + QStringLiteral("/norvelta");
    // Only this user's: the working files hold the system's data.
    if (!QDir().mkpath(pasta) || ::chmod(nativo(pasta).constData(), 0700) != 0)
        return diretorioPrograma;
    return pasta;
}

bool CompactarArquivo(const QString& origem, const QString& destino, int nivel)
{
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly))
        return false;
    ArquivoNovo saida;
    if (!saida.Criar(QFileInfo(destino).absolutePath(), 0600))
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
    ArquivoNovo saida;
    return saida.Criar(QFileInfo(destino).absolutePath(), 0600) &&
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
    AreaTrabalho area(PastaCopia, TemporarioCopia);
    if (!reservarArea(area, opcoes.esperaTravaMs)) {
        Mensagem(MsgUnidadeIndisponivel, Icone::Erro);
        return ResultadoCopia::Falha;
    }
    const auto limpeza = qScopeGuard([&area] { removerArea(area); });
    // The backup file holds the system's data: for its owner only.
    const QString pastaDestino = QFileInfo(caminho).absolutePath();
    ArquivoNovo saida;
    Montagem m;
    bool ok = saida.Criar(pastaDestino, 0600);
    // On the server, the customer schema becomes the dbClientes.mdb that a backup of a
    // database directory would hold, and that folder is what is saved.
    std::optional<PastaPrivada> privada;
    std::optional<QString> falhaServidor;
    QString origem = SessaoPrograma().diretorioBanco;
    if (ok && ModoServidor()) {
        privada.emplace(area.pasta);
        ok = privada->valida();
        if (ok) {
            origem = privada->caminho();
            try {
                ExportarClientesDoServidor(origem + QStringLiteral("/dbClientes.mdb"));
            } catch (const ErroBanco& e) {
                ok = false;
                falhaServidor = mensagemServidor(e);
            }
        }
        if (!ok)
            saida.Descartar();
    }
    if (ok) {
        CompactadorCopia compactador(
            9, [&saida](const char* d, qint64 n) { return saida.Escrever(d, n); });
        ok = montarCorpo(origem, area.arquivo, opcoes.esperaTravaMs, compactador, m) &&
             compactador.Concluir() && saida.Substituir(caminho);
        if (ok)
            SincronizarDiretorio(pastaDestino);
        else
            saida.Descartar();
    }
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
    AreaTrabalho area(PastaRestauracao, TemporarioRestauracao);
    if (!reservarArea(area, opcoes.esperaTravaMs))
        return falhar(ampulheta, MsgUnidadeIndisponivel);
    const auto limpeza = qScopeGuard([&area] { removerArea(area); });
    QFile copia(caminho);
    if (!copia.open(QIODevice::ReadOnly))
        return falhar(ampulheta, MsgCopiaInvalida);

    if (ModoServidor())
        return restaurarNoServidor(copia, area, ampulheta, opcoes);

    // Expanded whole before the question: the database directory then holds only
    // temporary files, which go away on every path below.
    const QString diretorio = SessaoPrograma().diretorioBanco;
    ResultadoCopia fim{};
    std::optional<Expansao> expandida = expandirEConfirmar(copia, diretorio, ampulheta, fim);
    if (!expandida)
        return fim;
    Expansao& e = *expandida;

    // In the order of the backup; the files before a failing one stay replaced.
    const QStringList existentes = arquivosDoDiretorio(diretorio);
    std::optional<QString> falhou;
    bool escreveu = false;
    for (Restaurado& r : e.prontos) {
        if (!substituirBanco(*r.arquivo, destinoRestauracao(diretorio, r.nome, existentes, e.nomes),
                             opcoes.esperaTravaMs)) {
            falhou = exibivel(r.nome);
            break;
        }
        escreveu = true;
    }
    e.prontos.clear();
    // The renames reach the disk, those before a failing record too.
    if (escreveu)
        SincronizarDiretorio(diretorio);
    if (!falhou && e.defeito)
        falhou = e.defeituoso;
    ampulheta.Desligar();
    for (const QString& nome : std::as_const(e.recusados))
        Mensagem(MsgArquivoNaoEBanco(nome), Icone::Aviso);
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
