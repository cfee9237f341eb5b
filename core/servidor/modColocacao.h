#pragma once
// Puts database files written under temporary names into their directory under their
// final names, all of them or, after a crash, none: a journal beside them names what a
// run was placing, and the next run undoes what an interrupted one left.

#include <QList>
#include <QString>

struct Colocacao {
    QString temporario; // complete file, in the directory
    QString final;      // its name to be, absent
};

// Renames each temporary file to its final name, in the order given (the file that makes
// the directory a database last), never replacing a file. Throws ErroBanco with nothing
// of it placed; the temporary files are then still there, for the caller to remove.
void ColocarArquivos(const QString& diretorio, const QList<Colocacao>& arquivos);

// Removes what an interrupted ColocarArquivos left in the directory (the files it named,
// under either name, recognised by their inode), then its journal; true when there was
// one. Throws ErroBanco when the journal cannot be read or a file cannot be removed.
bool DesfazerColocacaoInterrompida(const QString& diretorio);
