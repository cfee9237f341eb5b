#include "modCopiaSeguranca.h"

#include "AreaPrivada.h"
#include "ComumCopia.h"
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

using namespace Copia;

namespace
{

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

// The backup's body, written as it is compressed. `deixados` and `grandes` receive
// the files left out; false when a file cannot be read consistently.
struct Montagem {
    QStringList deixados;
    QStringList grandes;
    bool corpoGrande = false;
    QString emUso; // the database another program kept locked past the wait
};

bool montarCorpo(const QString& diretorio, const QString& temporario, PrazoEspera& prazo,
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
            LerArquivoConsistente(caminho, fd, temporario, prazo, tamanho, saida);
        ::close(fd);
        if (r == ResultadoLeitura::Recusado && grande) {
            m.grandes << c.nome;
            continue;
        }
        if (r == ResultadoLeitura::Travado)
            m.emUso = c.nome;
        if (r != ResultadoLeitura::Lido)
            return false;
    }
    return true;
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

QString MsgBancoEmUso(const QString& nome)
{
    return QStringLiteral("O Banco de Dados ") + nome +
           QStringLiteral(" Está em Uso por Outro Programa: Tente Novamente Mais Tarde!");
}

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
    TravaInstalacao instalacao;
    if (!travarInstalacao(instalacao, TravaInstalacao::Tipo::Copia, ampulheta))
        return ResultadoCopia::Falha;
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
        PrazoEspera prazo(esperaTravaMs(opcoes));
        ok = montarCorpo(origem, temporario, prazo, compactador, m) && compactador.Concluir() &&
             saida.Substituir(caminho);
        if (ok)
            SincronizarDiretorio(pastaDestino);
        else
            saida.Descartar();
    }
    privada.reset();
    area.Remover();
    instalacao.Liberar();
    for (const QString& nome : std::as_const(m.deixados))
        Mensagem(MsgArquivoDeixado(nome), Icone::Aviso);
    for (const QString& nome : std::as_const(m.grandes))
        Mensagem(MsgArquivoGrandeDemais(nome), Icone::Aviso);
    if (ok)
        Mensagem(MsgCopiaRealizada, Icone::Informacao);
    else if (falhaServidor)
        Mensagem(*falhaServidor, Icone::Erro);
    else if (!m.emUso.isEmpty())
        Mensagem(MsgBancoEmUso(exibivel(m.emUso)), Icone::Erro);
    else if (m.corpoGrande)
        Mensagem(MsgCorpoGrandeDemais, Icone::Erro);
    else if (!m.grandes.isEmpty() || !m.deixados.isEmpty())
        // Everything was left out: the drive is not to blame.
        Mensagem(MsgNenhumBancoIncluido, Icone::Erro);
    else
        Mensagem(MsgUnidadeIndisponivel, Icone::Erro);
    return ok ? ResultadoCopia::Concluida : ResultadoCopia::Falha;
}

void FazerCopiaSeguranca()
{
    // Backup and restore dialogs open in the folder a backup went to last.
    const QString caminho = DialogoSalvar(
        TituloSalvarCopia, UltimaPasta(UsoPastaCopia, SessaoPrograma().diretorioBanco),
        NomePropostoCopia, FiltroCopia);
    GuardarUltimaPasta(UsoPastaCopia, caminho);
    FazerCopiaSegurancaEm(caminho);
}
