/*
 * Looks up one CEP or CNPJ at a time, first among saved JSON answers and then over HTTP, and
 * reports the outcome by signal. Consultar cancels the previous lookup, then either queues the
 * saved answer or sends a request that ends in terminar, in esgotado or in the size check on
 * download progress. m_resposta marks the current request and m_geracao the current queued answer,
 * so late events of an earlier lookup are dropped. Both pending marks are cleared before a signal
 * goes out, so a receiver finds EmAndamento false and may start another lookup.
 */
#include "modConsultaServico.h"

#include "modConfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace
{

QString chaveConfig(TipoConsulta tipo)
{
    return tipo == TipoConsulta::Cep ? QStringLiteral("ServicoCep") : QStringLiteral("ServicoCnpj");
}

QString marcador(TipoConsulta tipo)
{
    return tipo == TipoConsulta::Cep ? QStringLiteral("{cep}") : QStringLiteral("{cnpj}");
}

// Only these keys ever reach an address or a file name.
bool chaveValida(TipoConsulta tipo, const QString& chave)
{
    // Neither form takes punctuation: 01310100 matches as a CEP, 01310-100 does not. A CNPJ may
    // have capital letters in its first twelve places but needs digits in the last two.
    static const QRegularExpression cep(QStringLiteral("^[0-9]{8}$"));
    static const QRegularExpression cnpj(QStringLiteral("^[0-9A-Z]{12}[0-9]{2}$"));
    return (tipo == TipoConsulta::Cep ? cep : cnpj).match(chave).hasMatch();
}

} // namespace

std::optional<QJsonObject> LerJsonObjeto(const QByteArray& corpo)
{
    if (corpo.size() > LimiteRespostaBytes)
        return std::nullopt;
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(corpo, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

ConsultaServico::ConsultaServico(TipoConsulta tipo, std::function<bool(const QJsonObject&)> aceita,
                                 QObject* parent)
    : QObject(parent), m_tipo(tipo), m_aceita(std::move(aceita)),
      m_rede(new QNetworkAccessManager(this)), m_prazo(new QTimer(this))
{
    m_rede->setProxy(QNetworkProxy::NoProxy);
    m_prazo->setSingleShot(true);
    connect(m_prazo, &QTimer::timeout, this, &ConsultaServico::esgotado);
}

ConsultaServico::~ConsultaServico()
{
    // Disconnects and aborts a running request, so its finished signal cannot reach an object
    // being destroyed.
    Cancelar();
}

QString ConsultaServico::Modelo() const
{
    QString modelo;
    // A configuration error counts as the lookup being off.
    try {
        modelo = ConfigInstalacao(chaveConfig(m_tipo)).trimmed();
    } catch (const ErroConfiguracao&) {
        return QString();
    }
    if (!modelo.contains(marcador(m_tipo)))
        return QString();
    // A copy with 0 in place of the marker is tested as an address; the template itself is
    // returned with its marker still there for Consultar to fill.
    const QUrl url(QString(modelo).replace(marcador(m_tipo), QStringLiteral("0")));
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return QString();
    return modelo;
}

QString ConsultaServico::PastaCache() const
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           (m_tipo == TipoConsulta::Cep ? QStringLiteral("/consultas/cep")
                                        : QStringLiteral("/consultas/cnpj"));
}

bool ConsultaServico::Consultar(const QString& chave)
{
    // Comes before the checks, so even a refused key ends the previous lookup.
    Cancelar();
    const QString modelo = Modelo();
    if (modelo.isEmpty() || !chaveValida(m_tipo, chave))
        return false;
    m_chave = chave;
    const int geracao = ++m_geracao;

    if (const auto guardada = lerCache(chave)) {
        // Answered after returning, as the network would.
        m_doCache = true;
        // The zero timer fires from the event loop. If Cancelar ran meanwhile, the generation
        // captured here, say 5, no longer equals m_geracao, now 6, and the answer is dropped.
        QTimer::singleShot(0, this, [this, geracao, resposta = *guardada] {
            if (geracao != m_geracao || !m_doCache)
                return;
            m_doCache = false;
            emit respondida(resposta);
        });
        return true;
    }

    QNetworkRequest pedido(QUrl(QString(modelo).replace(marcador(m_tipo), chave)));
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    pedido.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    pedido.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    pedido.setRawHeader("Accept", "application/json");
    pedido.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Norvelta"));
    m_resposta = m_rede->get(pedido);
    QNetworkReply* resposta = m_resposta;
    // The body is read into memory: a service that announces or sends more is cut off.
    connect(resposta, &QNetworkReply::downloadProgress, this,
            [this, resposta](qint64 recebidos, qint64 total) {
                if (resposta != m_resposta)
                    return;
                // The total is -1 when the service announces no length, so the bytes received are
                // tested too.
                if (recebidos > LimiteRespostaBytes || total > LimiteRespostaBytes) {
                    // Cleared before abort, which can emit finished at once: terminar then sees a
                    // reply that is not the current one and returns, so only this failure is
                    // reported.
                    m_resposta = nullptr;
                    resposta->abort();
                    resposta->deleteLater();
                    m_prazo->stop();
                    falha(QStringLiteral("Consulta ignorada: resposta grande demais."));
                }
            });
    connect(resposta, &QNetworkReply::finished, this, &ConsultaServico::terminar);
    // Covers the whole exchange: after 2000 ms esgotado aborts the request even if part of the
    // body has arrived.
    m_prazo->start(PrazoConsultaMs);
    return true;
}

bool ConsultaServico::EmAndamento() const
{
    return !m_resposta.isNull() || m_doCache;
}

void ConsultaServico::Cancelar()
{
    // Invalidates a queued cache answer, which has no reply object to abort.
    ++m_geracao;
    m_doCache = false;
    m_prazo->stop();
    if (QNetworkReply* r = m_resposta) {
        m_resposta = nullptr;
        // Disconnected before abort, so that no finished signal comes back as a failure.
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void ConsultaServico::esgotado()
{
    if (!m_resposta)
        return;
    QNetworkReply* r = m_resposta;
    m_resposta = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
    falha(QStringLiteral("Consulta sem resposta: tempo esgotado."));
}

void ConsultaServico::terminar()
{
    auto* r = qobject_cast<QNetworkReply*>(sender());
    if (!r || r != m_resposta)
        return;
    m_resposta = nullptr;
    m_prazo->stop();
    r->deleteLater();
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer came. A 404 also sets error(), so the status is tested as well
    // and HTTP refusals go on to the cases below.
    if (r->error() != QNetworkReply::NoError && status == 0) {
        falha(QStringLiteral("Consulta indisponível: sem conexão com o serviço."));
        return;
    }
    if (status == 404) {
        falha(m_tipo == TipoConsulta::Cep ? QStringLiteral("CEP não encontrado no serviço.")
                                          : QStringLiteral("CNPJ não encontrado no serviço."));
        return;
    }
    if (status != 200) {
        falha(QStringLiteral("Consulta recusada pelo serviço (HTTP %1).").arg(status));
        return;
    }
    // One byte past the limit is enough for LerJsonObjeto to refuse a longer body.
    const QByteArray corpo = r->read(LimiteRespostaBytes + 1);
    const auto objeto = LerJsonObjeto(corpo);
    if (!objeto) {
        falha(QStringLiteral("Consulta ignorada: resposta inválida do serviço."));
        return;
    }
    // The flag may be the JSON value true or the text "true"; toBool gives false for text, hence
    // the second test.
    if (objeto->value(QStringLiteral("erro")).toBool() ||
        objeto->value(QStringLiteral("erro")).toString() == QLatin1String("true")) {
        falha(m_tipo == TipoConsulta::Cep ? QStringLiteral("CEP não encontrado no serviço.")
                                          : QStringLiteral("CNPJ não encontrado no serviço."));
        return;
    }
    if (!m_aceita(*objeto)) {
        falha(QStringLiteral("Consulta ignorada: resposta inválida do serviço."));
        return;
    }
    // Saved before the signal, because a receiver may call Consultar and so change m_chave.
    guardar(m_chave, corpo);
    emit respondida(*objeto);
}

void ConsultaServico::falha(const QString& nota)
{
    emit falhou(nota);
}

std::optional<QJsonObject> ConsultaServico::lerCache(const QString& chave) const
{
    QFile arquivo(PastaCache() + u'/' + chave + QStringLiteral(".json"));
    const QFileInfo info(arquivo);
    if (!info.isFile() || info.isSymLink() || info.size() > LimiteRespostaBytes)
        return std::nullopt;
    // An answer 30 days old is still served; at 31 the service is asked again.
    if (info.lastModified().daysTo(QDateTime::currentDateTime()) > ValidadeCacheDias)
        return std::nullopt;
    if (!arquivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto objeto = LerJsonObjeto(arquivo.read(LimiteRespostaBytes + 1));
    // Checked again on reading: a damaged file counts as absent and Consultar goes to the network.
    if (!objeto || !m_aceita(*objeto))
        return std::nullopt;
    return objeto;
}

void ConsultaServico::guardar(const QString& chave, const QByteArray& corpo)
{
    // A cache that cannot be written only costs the next lookup a trip to the service.
    const QString pasta = PastaCache();
    if (!QDir().mkpath(pasta))
        return;
    QFile::setPermissions(pasta,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QSaveFile replaces the old file only on commit, which fails if the write did, so a failed
    // write keeps the previous answer.
    QSaveFile arquivo(pasta + u'/' + chave + QStringLiteral(".json"));
    if (!arquivo.open(QIODevice::WriteOnly))
        return;
    arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    arquivo.write(corpo);
    if (!arquivo.commit())
        return;
    QFile::setPermissions(arquivo.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QDir dir(pasta);
    // QDir::Time lists the newest first: with 1001 files only index 1000, the oldest, is removed.
    // Being read does not renew a file's time.
    const QFileInfoList guardados =
        dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::NoSymLinks, QDir::Time);
    for (qsizetype i = LimiteCacheArquivos; i < guardados.size(); ++i)
        QFile::remove(guardados.at(i).absoluteFilePath());
}
