/*
 * Remembers one folder per kind of dialog in the user's settings, under a key built from `uso`,
 * and checks it again when it is read.
 */
#include "modUltimaPasta.h"

#include "modConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{
QString chave(const QString& uso)
{
    return QStringLiteral("Config/UltimaPasta") + uso;
}
} // namespace

QString UltimaPasta(const QString& uso, const QString& padrao)
{
    // The setting is the user's file: anything but an existing folder is ignored.
    const QString pasta = ConfigUsuario()->value(chave(uso)).toString();
    // A relative path would depend on the current directory, so it is refused like a missing
    // folder.
    if (pasta.isEmpty() || !QDir::isAbsolutePath(pasta) || !QFileInfo(pasta).isDir())
        return padrao;
    return QDir::cleanPath(pasta);
}

QString PastaDocumentos()
{
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documentos.isEmpty() && QFileInfo(documentos).isDir())
        return QDir::cleanPath(documentos);
    return QDir::homePath();
}

void GuardarUltimaPasta(const QString& uso, const QString& arquivo)
{
    if (arquivo.isEmpty())
        return;
    const QFileInfo info(arquivo);
    // A file not yet written counts as a file: /home/a/x.pdf keeps /home/a.
    const QString pasta = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const auto cfg = ConfigUsuario();
    cfg->setValue(chave(uso), QDir::cleanPath(pasta));
    // Writes the setting out now instead of leaving it to a later flush.
    cfg->sync();
}
