#include "modDisco.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

bool SincronizarDiretorio(const QString& diretorio)
{
    const int fd =
        ::open(QFile::encodeName(diretorio).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
