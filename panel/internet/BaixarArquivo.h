#pragma once
// Fetching one address of the update server: small files whole, module files streamed
// to a temporary file; every download bounded in size, time and rate, and cancellable.

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Largest answer accepted by default (LimiteDownloadMB of norvelta.ini), and the
// largest value that setting may take; anything else gives the default.
inline constexpr int LimiteDownloadPadraoMB = 256;
inline constexpr int LimiteDownloadMaximoMB = 2048;
// The configured limit in bytes.
qint64 LimiteDownload();

// Time bounds of every download. A server that sends less than `minimoPorJanela`
// bytes in any `janelaMs`, or has not finished after `totalMs`, has failed.
struct PrazosDownload {
    int totalMs = 30 * 60 * 1000;
    int janelaMs = 10000;
    qint64 minimoPorJanela = 1024;
};
PrazosDownload PrazosAtuais();
// Tests shorten the bounds; a default-constructed value restores them.
void DefinirPrazosDownload(const PrazosDownload& prazos);

// A request to stop the running download(s) at once, from a button of the window.
class Cancelamento
{
public:
    void cancelar();
    bool pedido() const { return m_pedido; }
    void limpar() { m_pedido = false; }
    // The download in progress (set by BaixarPara while it runs).
    std::function<void()> aoCancelar;

private:
    bool m_pedido = false;
};

enum class ResultadoBaixa {
    Ok,
    Falha, // no connection, broken or short answer, not http(s)
    GrandeDemais,
    Lenta, // below the minimum rate or past the overall deadline
    Cancelada,
    Gravacao // the destination could not be written
};

// Streams the body of an http or https address into `destino`, byte for byte, fetched
// without proxy or cache under the user agent "vb wininet"; the HTTP status is not
// looked at, so an error page comes back like any content. A body shorter than its
// Content-Length fails. `limiteBytes` < 0 is the configured limit. The window keeps
// handling messages meanwhile, except for user input when the address contains "info".
ResultadoBaixa BaixarPara(const QString& endereco, QIODevice& destino, qint64 limiteBytes = -1,
                          Cancelamento* cancelamento = nullptr);

// The whole body in memory (for small files: catalogue, announcement, signatures); empty
// whenever BaixarPara would not give Ok.
QByteArray BaixarArquivo(const QString& endereco, qint64 limiteBytes = -1,
                         Cancelamento* cancelamento = nullptr);
