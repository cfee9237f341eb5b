/*
 * Flushes a folder's entries through a descriptor of the folder itself, and condenses a stat
 * result into a comparable value.
 */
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

EstadoArquivo EstadoDe(const struct stat& st)
{
    // Filled by position, so the order must match the fields of EstadoArquivo.
    return {st.st_dev,         st.st_ino,         st.st_mode,        st.st_uid,
            st.st_gid,         st.st_size,        st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}
