#pragma once
// Who works on which data in this program: the database directory (a server, when
// norvelta.ini names one), the logged-in user, the company and the user's rights on
// the running module. The start-up fills it in and hands it to the windows.

#include <QString>

// The user's rights on a module (all of them for the administrator).
struct DireitosModulo {
    bool novo = false;
    bool ler = false;
    bool alterar = false;
};

class Sessao
{
public:
    Sessao() = default;
    // Windows keep a reference to their session: a copy would silently drift apart.
    Sessao(const Sessao&) = delete;
    Sessao& operator=(const Sessao&) = delete;

    // The database directory (no trailing separator); unused in server mode.
    QString diretorioBanco;
    // The logged-in user's identifier (1 is the administrator); 0 before the start check.
    int idUsuario = 0;
    // strEmpresa of Configuracao (status bar, listing header).
    QString nomeEmpresa;
    // The user's rights on the module this program is.
    DireitosModulo direitos;

    bool Administrador() const { return idUsuario == 1; }
    // True when the data lives on a PostgreSQL server rather than in the directory.
    bool EmServidor() const;

    // The directory from the per-user setting, or the program's directory.
    void LerDiretorioBanco();
    // Full path of a database name inside the directory ("dbClientes" -> ".../dbClientes.mdb").
    QString CaminhoBanco(const QString& banco) const;
};

// The one session of this program: its start-up fills it in, and the data layer finds
// the database directory there. Windows are handed a session; they do not call this.
Sessao& SessaoPrograma();
