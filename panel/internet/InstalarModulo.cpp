#include "InstalarModulo.h"

#include "BaixarArquivo.h"
#include "atualizacao/modAtualizacao.h"

#include "Sessao.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modDialeto.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <filesystem>
#include <optional>
#include <system_error>

namespace
{

// Update scripts are a few statements; they are held in memory, so they get a small cap.
constexpr qint64 LimiteScript = 16 * 1024 * 1024;

void avisar(const AvisoStatus& status, const QString& texto)
{
    if (status)
        status(texto);
}

const QFileDevice::Permissions PermissoesPrograma =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Passes the download to its file while taking its SHA-256 and its first bytes.
class GravadorComHash : public QIODevice
{
public:
    explicit GravadorComHash(QIODevice& destino) : m_destino(destino)
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray sha256() const { return m_hash.result(); }
    const QByteArray& inicio() const { return m_inicio; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* dados, qint64 tamanho) override
    {
        const qint64 n = m_destino.write(dados, tamanho);
        if (n != tamanho)
            return -1;
        m_hash.addData(QByteArrayView(dados, tamanho));
        if (m_inicio.size() < 32)
            m_inicio.append(dados, qsizetype(qMin<qint64>(tamanho, 32 - m_inicio.size())));
        return n;
    }

private:
    QIODevice& m_destino;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QByteArray m_inicio;
};

struct Contexto {
    const PedidoInstalacao& pedido;
    QString nomeBanco;
    QByteArray chave;
    Cancelamento* cancelamento;
    ResultadoInstalacao falha = ResultadoInstalacao::Falhou;

    Manifesto esperado(TipoArquivo tipo, const QByteArray& sha256) const
    {
        return Manifesto{pedido.modulo, pedido.versaoNova, tipo, nomeBanco, sha256};
    }
    bool cancelado() const { return cancelamento && cancelamento->pedido(); }
    // Keeps the reason of the first thing that went wrong.
    void motivo(ResultadoBaixa r)
    {
        if (r == ResultadoBaixa::Cancelada || cancelado())
            falha = ResultadoInstalacao::Cancelado;
    }
};

// The signature file of an address, in memory (it is small).
std::optional<QByteArray> baixarAssinatura(Contexto& c, const QString& endereco)
{
    QByteArray sig;
    QBuffer buffer(&sig);
    buffer.open(QIODevice::WriteOnly);
    const ResultadoBaixa r = BaixarPara(endereco + QStringLiteral(".sig"), buffer,
                                        LimiteArquivoAssinatura, c.cancelamento);
    c.motivo(r);
    if (r != ResultadoBaixa::Ok)
        return std::nullopt;
    return sig;
}

// Streams a signed file into `destino`; true when it arrived whole, its signature states
// this module, version, kind and database, and its bytes are the signed ones.
bool baixarAssinado(Contexto& c, const QString& endereco, TipoArquivo tipo, QIODevice& destino,
                    qint64 limite, QByteArray* sig, QByteArray* inicio)
{
    const auto assinatura = baixarAssinatura(c, endereco);
    if (!assinatura)
        return false;
    // Checked before the file itself is fetched: a signature for anything else stops here.
    const auto manifesto = ManifestoAssinado(*assinatura, c.chave);
    if (!manifesto || *manifesto != c.esperado(tipo, manifesto->sha256))
        return false;
    GravadorComHash gravador(destino);
    const ResultadoBaixa r = BaixarPara(endereco, gravador, limite, c.cancelamento);
    c.motivo(r);
    if (r != ResultadoBaixa::Ok || gravador.sha256() != manifesto->sha256)
        return false;
    if (sig)
        *sig = *assinatura;
    if (inicio)
        *inicio = gravador.inicio();
    return true;
}

bool bancoIntegro(const QString& nomeArquivo)
{
    try {
        const RecordSet rs = AbrirRegistros(QStringLiteral("PRAGMA integrity_check"), nomeArquivo);
        if (rs.RecordCount() != 1 || rs.Campo(0).toString() != QLatin1String("ok"))
            return false;
        // The suite keeps every database in rollback-journal mode (shared folders).
        AbrirRegistros(QStringLiteral("PRAGMA journal_mode = DELETE"), nomeArquivo);
        return true;
    } catch (const ErroBanco&) {
        return false;
    }
}

bool renomearSobre(const QString& de, const QString& para)
{
    std::error_code erro;
    std::filesystem::rename(std::filesystem::path(de.toStdU16String()),
                            std::filesystem::path(para.toStdU16String()), erro);
    return !erro;
}

} // namespace

bool GravarArquivoInteiro(const QString& caminho, const QByteArray& conteudo, bool executavel)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    if (executavel)
        arquivo.setPermissions(PermissoesPrograma);
    if (arquivo.write(conteudo) != conteudo.size())
        return false;
    return arquivo.commit();
}

ResultadoInstalacao InstalarModulo(const PedidoInstalacao& pedido, const AvisoStatus& status,
                                   Cancelamento* cancelamento, QString* motivo)
{
    Contexto c{pedido, NomeBancoModulo(pedido.enderecoBanco), ChavePublicaAtualizacao(),
               cancelamento};
    const QString nomePrograma = NomeProgramaModulo(pedido.modulo, pedido.enderecoPrograma);
    // Versions only go up: an older one would run signed script lines a second time.
    if (nomePrograma.isEmpty() || c.nomeBanco.isEmpty() || c.chave.isEmpty() ||
        pedido.versaoNova < pedido.versaoInstalada || pedido.versaoNova <= 0)
        return ResultadoInstalacao::Falhou;
    // A server holds only the suite's own schemas: a module's database file has no place
    // there, and its program without it would not work. Nothing of it is fetched.
    const bool servidor = ModoServidor();
    if (servidor && Dialeto::EsquemaDoBanco(c.nomeBanco).isEmpty()) {
        if (motivo)
            *motivo = QStringLiteral("O módulo traz um banco de dados próprio (") + c.nomeBanco +
                      QStringLiteral("), que não pode ser instalado no servidor de banco de "
                                     "dados. Nada do módulo foi instalado.");
        return ResultadoInstalacao::Falhou;
    }
    const bool painel = nomePrograma == QLatin1String("Painel.new");

    // The program goes to a temporary file beside its place, committed at the end.
    const QString caminhoPrograma = DiretorioPrograma() + QStringLiteral("/") + nomePrograma;
    QSaveFile programa(caminhoPrograma);
    if (!programa.open(QIODevice::WriteOnly))
        return ResultadoInstalacao::Falhou;
    programa.setPermissions(PermissoesPrograma);
    QByteArray sigPrograma;
    QByteArray inicio;
    if (!baixarAssinado(c, pedido.enderecoPrograma, TipoArquivo::Programa, programa,
                        LimiteDownload(), &sigPrograma, &inicio) ||
        !inicio.startsWith(AssinaturaExecutavel()))
        return c.falha;

    const QString caminhoBanco = CaminhoBanco(c.nomeBanco);
    const bool bancoExiste = servidor || QFileInfo::exists(caminhoBanco);
    std::optional<QTemporaryFile> banco;
    QStringList comandos;
    if (!bancoExiste) {
        avisar(status, QStringLiteral("Baixando o Banco de Dados do Módulo: '") + pedido.modulo +
                           QStringLiteral("' da Internet..."));
        banco.emplace(SessaoPrograma().diretorioBanco + QStringLiteral("/.baixando-XXXXXX.mdb"));
        if (!banco->open())
            return ResultadoInstalacao::Falhou;
        if (!baixarAssinado(c, pedido.enderecoBanco, TipoArquivo::Banco, *banco, LimiteDownload(),
                            nullptr, &inicio) ||
            !inicio.startsWith(CabecalhoBanco))
            return c.falha;
        // The other workstations of the group write this database too, whatever the
        // umask of the one that installed it.
        if (!banco->flush() ||
            !CompartilharComGrupo(int(banco->handle()), SessaoPrograma().diretorioBanco)) {
            if (motivo)
                *motivo = QStringLiteral("O banco de dados do módulo não pôde receber o grupo do "
                                         "diretório de dados; nada do módulo foi instalado.");
            return ResultadoInstalacao::Falhou;
        }
        banco->close();
        if (!bancoIntegro(QFileInfo(banco->fileName()).fileName()))
            return ResultadoInstalacao::Falhou;
    } else {
        avisar(status, QStringLiteral("Executando Script de Atualização do Módulo: '") +
                           pedido.modulo + QStringLiteral("'..."));
        QByteArray script;
        QBuffer buffer(&script);
        buffer.open(QIODevice::WriteOnly);
        if (!baixarAssinado(c, EnderecoScript(pedido.enderecoBanco), TipoArquivo::Script, buffer,
                            LimiteScript, nullptr, nullptr))
            return c.falha;
        for (const LinhaScript& l : DividirScript(script))
            if (l.versao > pedido.versaoInstalada && l.versao <= pedido.versaoNova)
                comandos << l.comandos;
    }
    if (c.cancelado())
        return ResultadoInstalacao::Cancelado;

    // Everything is here and checked; from now on nothing asks the network.
    // The script goes first, all or nothing: when it fails, the program stays the old one
    // and the version is not recorded, so the database is as it was and the next update
    // runs the same lines again. In a directory a statement refused only because what it
    // makes is there already is skipped; on the server any refusal fails the script.
    if (!comandos.isEmpty()) {
        try {
            if (servidor) {
                QList<Comando> transacao;
                for (const QString& comando : std::as_const(comandos))
                    transacao.append({comando, {}});
                ExecutarTransacao(transacao, c.nomeBanco);
            } else {
                ExecutarScript(comandos, c.nomeBanco, RecusaPorJaExistir);
            }
        } catch (const ErroBanco& erro) {
            if (motivo)
                *motivo = (servidor ? QStringLiteral("O script de atualização não pôde ser "
                                                     "executado no servidor de banco de dados; "
                                                     "nada dele foi gravado.\r\n")
                                    : QStringLiteral("O script de atualização não pôde ser "
                                                     "executado; nada dele foi gravado.\r\n")) +
                          erro.texto();
            return ResultadoInstalacao::Falhou;
        }
    }
    const bool programaExistia = QFileInfo::exists(caminhoPrograma);
    if (painel &&
        !GravarArquivoInteiro(caminhoPrograma + QStringLiteral(".sig"), sigPrograma, false))
        return ResultadoInstalacao::Falhou;
    if (!programa.commit())
        return ResultadoInstalacao::Falhou;
    if (banco) {
        if (!renomearSobre(banco->fileName(), caminhoBanco)) {
            if (!programaExistia)
                QFile::remove(caminhoPrograma);
            return ResultadoInstalacao::Falhou;
        }
        banco->setAutoRemove(false);
    }
    return ResultadoInstalacao::Instalado;
}
