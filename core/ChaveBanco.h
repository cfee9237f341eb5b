#pragma once
// Internal to the data layer (core only): the raw key of a protected file, derived once
// per file and salt, or handed over by the program's starter.

#include <QByteArray>
#include <QString>

namespace Dados
{

// SQLCipher 3 derives its key with PBKDF2-HMAC-SHA1, 64000 rounds, over the file's
// 16-byte salt. Doing that on every call costs tens of milliseconds, so the raw key
// is kept per file and salt for the life of the process. A program started by the
// suite is handed the key by its starter and derives nothing.
QByteArray chaveBrutaDoArquivo(const QString& caminho, const QByteArray& senha,
                               QByteArray* salLido = nullptr);

} // namespace Dados
