#pragma once
// The private working folder of one backup, restore or migration run. The working
// files hold every customer in the clear, so they live in a folder of this user only
// (0700), each created 0600 without following a link, and the folder goes with the run.
// A run killed half-way leaves its folder; the next run of this user removes it once no
// live process holds its lock.

#include <QString>

#include <sys/types.h>

struct stat;

// Names of the working folders: `PrefixoAreaPrivada` + kind + "." + random letters.
inline const QString PrefixoAreaPrivada = QStringLiteral(".~norvelta-");

class AreaPrivada
{
public:
    AreaPrivada() = default;
    ~AreaPrivada();
    AreaPrivada(const AreaPrivada&) = delete;
    AreaPrivada& operator=(const AreaPrivada&) = delete;

    // A new folder in `base` (the target's folder, so a rename stays on its file
    // system), after removing this user's leftovers there. False when it cannot be made.
    bool Criar(const QString& base, const QString& tipo);
    bool Valida() const { return !m_caminho.isEmpty(); }
    const QString& Caminho() const { return m_caminho; }

    // A new empty file in the folder, 0600, its name starting with `prefixo`; the
    // descriptor (the caller closes it) or -1. `caminho` receives its path.
    int CriarArquivo(const QString& prefixo, QString& caminho) const;
    // The same, closed: a path for the engine to open.
    QString NovoArquivo(const QString& prefixo) const;

    // Removes the folder and all it holds.
    void Remover();

private:
    QString m_caminho;
    int m_trava = -1;
};

// Removes `base`'s working folders of this user that no live run holds, and the loose
// working files that earlier versions left there and no run has touched for a day.
void RemoverRestosAreas(const QString& base);

// This user's cache folder for the suite (0700); empty when it cannot be made.
QString PastaCacheUsuario();

// Bytes free for this user on the file system of `diretorio`; -1 when unknown.
qint64 EspacoLivre(const QString& diretorio);

// A database file about to be renamed into `diretorio`: 0660 with the folder's group,
// or the old file's mode (never less than 0660 for owner and group) when `antigo`, a
// regular file, is being replaced. The umask plays no part.
void AjustarArquivoBanco(int fd, const QString& diretorio, const struct stat* antigo);
