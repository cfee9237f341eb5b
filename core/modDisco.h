#pragma once
// Durable changes to a folder's entries, and what tells one state of a file from another.

#include <QString>

#include <sys/stat.h>

// Flushes the entries of `diretorio` (a file renamed or made in it) to the disk.
// False when the folder cannot be opened or the flush fails.
bool SincronizarDiretorio(const QString& diretorio);

// What stat says of a file that tells one state of it from another: another file renamed
// in (device, inode), bytes written (size, last write to the nanosecond), a change of
// mode or owner (and the change time, which any of these moves).
struct EstadoArquivo {
    dev_t dispositivo = 0;
    ino_t inode = 0;
    mode_t modo = 0;
    uid_t dono = 0;
    gid_t grupo = 0;
    off_t tamanho = 0;
    time_t gravadoS = 0;
    long gravadoNs = 0;
    time_t mudadoS = 0;
    long mudadoNs = 0;
    bool operator==(const EstadoArquivo&) const = default;
};
EstadoArquivo EstadoDe(const struct stat& st);
