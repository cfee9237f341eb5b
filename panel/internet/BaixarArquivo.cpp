#include "BaixarArquivo.h"

#include "modConfig.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace
{

// A server that stops sending altogether must not hold the window forever.
constexpr int EsperaSemDadosMs = 60000;

// Failures of the connection itself, as opposed to an HTTP answer with a body.
bool falhaDeConexao(QNetworkReply::NetworkError erro)
{
    const int codigo = int(erro);
    return (codigo >= 1 && codigo <= 199) || (codigo >= 301 && codigo <= 399);
}

} // namespace

qint64 LimiteDownload()
{
    bool ok = false;
    const qint64 mb = ConfigInstalacao(QStringLiteral("LimiteDownloadMB"),
                                       QString::number(LimiteDownloadPadraoMB))
                          .trimmed()
                          .toLongLong(&ok);
    return (ok && mb > 0 && mb <= 1024 * 1024 ? mb : LimiteDownloadPadraoMB) * 1024 * 1024;
}

QByteArray BaixarArquivo(const QString& endereco, qint64 limiteBytes)
{
    const QUrl url(endereco);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        return QByteArray();
    const qint64 limite = limiteBytes < 0 ? LimiteDownload() : limiteBytes;

    QNetworkAccessManager sessao;
    sessao.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    sessao.setCache(nullptr);
    sessao.setAutoDeleteReplies(false);

    QNetworkRequest pedido(url);
    pedido.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("vb wininet"));
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    pedido.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    pedido.setTransferTimeout(EsperaSemDadosMs);

    QByteArray resultado;
    bool excedeu = false;
    QNetworkReply* resposta = sessao.get(pedido);
    QEventLoop espera;
    auto ler = [&] {
        if (excedeu)
            return;
        const QVariant declarado = resposta->header(QNetworkRequest::ContentLengthHeader);
        if ((declarado.isValid() && declarado.toLongLong() > limite) ||
            resultado.size() + resposta->bytesAvailable() > limite) {
            excedeu = true;
            resposta->abort();
            return;
        }
        resultado.append(resposta->readAll());
    };
    QObject::connect(resposta, &QNetworkReply::metaDataChanged, &espera, ler);
    QObject::connect(resposta, &QIODevice::readyRead, &espera, ler);
    QObject::connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    if (!resposta->isFinished())
        espera.exec(endereco.contains(QLatin1String("info")) ? QEventLoop::ExcludeUserInputEvents
                                                             : QEventLoop::AllEvents);
    ler();
    const bool falhou = excedeu || falhaDeConexao(resposta->error());
    delete resposta;
    return falhou ? QByteArray() : resultado;
}
