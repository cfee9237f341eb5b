#pragma once
// The suite's users as the server's own roles: each user logs in to the database as a
// role of its own, and its rights are the server's GRANTs. The roles of one database are
// named from a prefix of that database ("nv<oid>"), never from a user's name:
//   <prefix>_u<id>     one login role per user, the administrator's a member of _admin
//   <prefix>_usuarios  what every user may read (settings, modules, rights, names)
//   <prefix>_admin     the administrator: customers' tables, updates, users and rights
//   <prefix>_entrada   the login window's list: active users' ids and names, nothing else
// Writes to Usuarios and Acessos change the roles and grants through triggers owned by
// the database's owner, in the transaction of the write itself.

#include "servidor/ConexaoServidor.h"

#include <QString>
#include <QVariant>

// The script that adds the roles, grants, policies and triggers to a database holding
// the schemas (run in the creating transaction, as the database's owner, who needs
// CREATEROLE). Users and rights already there get their roles and grants; the suite's
// own password column is emptied, since its hashes cannot become the server's: those
// roles cannot log in until a password is set.
QString ScriptPapeisServidor();

// For a database with the roles made by an earlier version: the grants of the tables
// added since (the tables must exist), applied again to every user.
QString ScriptAtualizarPapeis();

// True when the database was set up with the roles (criar-base and migrar of this
// version, or atualizar-servidor).
bool PapeisInstalados(const ServidorBanco& servidor);

// Adds the roles to a database made before them, in one transaction. Refuses, before
// writing anything, when the database has them already.
void InstalarPapeisServidor(const ServidorBanco& servidor);

// What Usuarios.strSenha is given for a typed password: the suite's hash in a
// directory; on a server the role's SCRAM verifier, made here so that the password
// itself never leaves this process.
QVariant SenhaParaGravar(const QString& senhaDigitada);
// What Usuarios.strSenha is given to leave a user without password (on a server: the
// role's password removed; it cannot log in).
QVariant SemSenhaParaGravar();

// The login role of a user, read from the server (through the login window's role).
QString PapelDoUsuario(int idUsuario);

// The password of the login window's role (the one in norvelta.ini), as a verifier.
void DefinirSenhaEntrada(const ServidorBanco& servidor, const QString& senha);
// The name of that role.
QString PapelEntrada(const ServidorBanco& servidor);
