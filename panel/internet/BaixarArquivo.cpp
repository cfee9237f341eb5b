#include "BaixarArquivo.h"

#include "modConfig.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace
{

// What the network layer holds for us at most, and the largest block written at once.
constexpr qint64 BlocoLeitura = 64 * 1024;

// One set of bounds for the whole program, built with the defaults on first use.
PrazosDownload& prazos()
{
    static PrazosDownload p;
    return p;
}

// Failures of the connection itself, as opposed to an HTTP answer with a body.
bool falhaDeConexao(QNetworkReply::NetworkError erro)
{
    // Qt groups its error numbers: 1 to 199 are network and proxy errors and 301 to 399 protocol
    // errors. A 404 is 203 and falls outside, so its page counts as content.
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
    // mb is 64 bits wide, so even 2048 MB, which is 2^31 bytes, does not overflow.
    return (ok && mb > 0 && mb <= LimiteDownloadMaximoMB ? mb : LimiteDownloadPadraoMB) * 1024 *
           1024;
}

PrazosDownload PrazosAtuais()
{
    return prazos();
}

void DefinirPrazosDownload(const PrazosDownload& p)
{
    prazos() = p;
}

void Cancelamento::cancelar()
{
    // The flag is set before the callback runs and stays set until limpar, so further downloads
    // given the same object return Cancelada at once.
    m_pedido = true;
    if (aoCancelar)
        aoCancelar();
}

ResultadoBaixa BaixarPara(const QString& endereco, QIODevice& destino, qint64 limiteBytes,
                          Cancelamento* cancelamento)
{
    if (cancelamento && cancelamento->pedido())
        return ResultadoBaixa::Cancelada;
    const QUrl url(endereco);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        return ResultadoBaixa::Falha;
    const qint64 limite = limiteBytes < 0 ? LimiteDownload() : limiteBytes;
    const PrazosDownload p = prazos();

    QNetworkAccessManager sessao;
    sessao.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    sessao.setCache(nullptr);
    sessao.setAutoDeleteReplies(false);

    QNetworkRequest pedido(url);
    pedido.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("vb wininet"));
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    pedido.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // An encoded body would not match its Content-Length once decoded.
    pedido.setRawHeader("Accept-Encoding", "identity");

    ResultadoBaixa resultado = ResultadoBaixa::Ok;
    qint64 recebidos = 0;
    qint64 naJanela = 0;
    QNetworkReply* resposta = sessao.get(pedido);
    // Without a bound the network thread keeps reading however slowly the blocks are
    // taken here: the socket would run far past the limit before it is looked at.
    resposta->setReadBufferSize(BlocoLeitura);
    auto interromper = [&](ResultadoBaixa motivo) {
        if (resultado != ResultadoBaixa::Ok)
            return;
        resultado = motivo;
        resposta->abort();
    };
    // Each block goes straight to the destination: memory stays at one block.
    auto ler = [&] {
        if (resultado != ResultadoBaixa::Ok)
            return;
        const QVariant declarado = resposta->header(QNetworkRequest::ContentLengthHeader);
        if (declarado.isValid() && declarado.toLongLong() > limite) {
            interromper(ResultadoBaixa::GrandeDemais);
            return;
        }
        // Counted before anything is written: at most the limit reaches the destination.
        while (resultado == ResultadoBaixa::Ok && resposta->bytesAvailable() > 0) {
            if (recebidos >= limite) {
                interromper(ResultadoBaixa::GrandeDemais);
                return;
            }
            const QByteArray bloco = resposta->read(qMin(BlocoLeitura, limite - recebidos));
            if (bloco.isEmpty())
                return;
            recebidos += bloco.size();
            naJanela += bloco.size();
            if (destino.write(bloco) != bloco.size())
                interromper(ResultadoBaixa::Gravacao);
        }
    };

    QEventLoop espera;
    QTimer prazoTotal;
    prazoTotal.setSingleShot(true);
    QObject::connect(&prazoTotal, &QTimer::timeout, &espera,
                     [&] { interromper(ResultadoBaixa::Lenta); });
    QTimer janela;
    QObject::connect(&janela, &QTimer::timeout, &espera, [&] {
        if (naJanela < p.minimoPorJanela)
            interromper(ResultadoBaixa::Lenta);
        naJanela = 0;
    });
    QObject::connect(resposta, &QNetworkReply::metaDataChanged, &espera, ler);
    QObject::connect(resposta, &QIODevice::readyRead, &espera, ler);
    QObject::connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    if (cancelamento)
        cancelamento->aoCancelar = [&] { interromper(ResultadoBaixa::Cancelada); };
    if (!resposta->isFinished()) {
        prazoTotal.start(p.totalMs);
        janela.start(p.janelaMs);
        espera.exec(endereco.contains(QLatin1String("info")) ? QEventLoop::ExcludeUserInputEvents
                                                             : QEventLoop::AllEvents);
    }
    if (cancelamento)
        cancelamento->aoCancelar = nullptr;
    ler();
    if (resultado == ResultadoBaixa::Ok) {
        const QVariant declarado = resposta->header(QNetworkRequest::ContentLengthHeader);
        // A server that closes early must not pass a short body as the whole file.
        if (falhaDeConexao(resposta->error()) ||
            (declarado.isValid() && declarado.toLongLong() != recebidos))
            resultado = ResultadoBaixa::Falha;
    }
    delete resposta;
    return resultado;
}

QByteArray BaixarArquivo(const QString& endereco, qint64 limiteBytes, Cancelamento* cancelamento)
{
    QByteArray conteudo;
    QBuffer buffer(&conteudo);
    buffer.open(QIODevice::WriteOnly);
    // A failed download drops the part already received. An empty body that arrived correctly
    // gives the same empty result.
    if (BaixarPara(endereco, buffer, limiteBytes, cancelamento) != ResultadoBaixa::Ok)
        return QByteArray();
    buffer.close();
    return conteudo;
}
