#pragma once
// Fetching one address of the update server, whole.

#include <QByteArray>
#include <QString>

// Largest answer accepted by default (LimiteDownloadMB of norvelta.ini).
inline constexpr int LimiteDownloadPadraoMB = 256;
// The configured limit in bytes.
qint64 LimiteDownload();

// The whole body of an http or https address, byte for byte, fetched without proxy
// or cache under the user agent "vb wininet"; the HTTP status is not looked at, so an
// error page comes back like any content. Empty when the address is not http(s), the
// connection fails or breaks, or the answer grows beyond `limiteBytes` (the configured
// limit when negative). The window keeps handling messages meanwhile, except for user
// input when the address contains "info".
QByteArray BaixarArquivo(const QString& endereco, qint64 limiteBytes = -1);
