#pragma once
// The installation's own database password, shared by the commands that set it.

#include <QString>
#include <QStringList>

// Takes "--programa DIR" out of the arguments and points the tool at that program
// directory (where norvelta.ini lies). False, with a message, when DIR is missing.
bool LerOpcaoPrograma(QStringList& argumentos);

// True when norvelta.ini can be replaced (the file and its directory are writable).
bool ConfigInstalacaoGravavel();

// Protected databases this installation is known to use (the program directory and
// the per-user database directory) that still open with the current password, other
// than `exceto`.
QStringList BancosComSenhaAtual(const QString& exceto = QString());
