#pragma once
// How the programs start each other: argument text, launch credential, window titles.

#include "modDados.h"

#include <QString>
#include <QStringList>

enum class Programa { Norvelta, Painel, Clientes, Seguranca };

// The logged-in user's identifier, set by VerificarEntrada.
extern int IdUsuario;

// Separator between the identifier and the tag (Windows-1252 code 160).
inline constexpr QChar SeparadorArgumento = QChar(0x00A0);

// The refusal of a start that the suite did not make (error icon); the program ends.
inline const QString TextoEntradaInvalida =
    QStringLiteral("Entrada Inválida!\r\nEntre pelo programa Norvelta!");

// The three-character launch tag of a target program (not defined for Norvelta).
QString TagPrograma(Programa alvo);

// Identifier digits, separator and the target's tag.
QString MontarArgumento(int idUsuario, Programa alvo);
// The integer before the first separator (0 when there is none).
int LerIdArgumento(const QString& argumento);

// File name of a program on this platform: "Painel.exe" -> "Painel" on Linux.
QString NomeArquivoPrograma(const QString& nomeWindows);
QString NomeArquivoPrograma(Programa programa);
// Full path of a program in this program's own directory.
QString CaminhoPrograma(Programa programa);

// Name of the environment variable that carries the launch credential.
inline const QString VariavelCredencial = QStringLiteral("NORVELTA_CREDENCIAL");

// Credential issued by the login after a correct password: user id, issue time,
// random nonce and an HMAC keyed from the installation secret.
QString EmitirCredencial(int idUsuario);
// True when the credential verifies and belongs to `idUsuario`.
bool VerificarCredencial(const QString& credencial, int idUsuario);
// The credential this process was started with (from its environment).
QString CredencialRecebida();
// How long a credential is accepted after its issue, in seconds (12 hours).
inline constexpr qint64 ValidadeCredencialSegundos = 12 * 60 * 60;
// VerificarCredencial at a given moment (seconds since 1970, UTC).
bool VerificarCredencial(const QString& credencial, int idUsuario, qint64 agoraSegundos);

// The start-up check of Painel, Clientes and Seguranca: the argument text (arguments
// after the program path, joined by blanks) must end with the program's tag and the
// received credential must verify for the identifier. On success sets IdUsuario and
// returns true; otherwise shows TextoEntradaInvalida and returns false: the caller ends
// the program.
bool VerificarEntrada(Programa proprio, const QStringList& argumentos);

// Starts a target program for a user: argument text and the credential in its
// environment (the received one, or `credencial` when given). False when the
// program could not be started.
bool IniciarModulo(Programa alvo, int idUsuario, const QString& credencial = QString());
// Starts the login program with an optional argument ("-system").
bool IniciarLogin(const QString& argumento = QString());

// " Painel > Norvelta - versão 1.01" from a Modulos row (current row of `modulo`).
QString TituloModulo(const RecordSet& modulo);
// The title of a module read from its Modulos row ("Select * from Modulos where ...").
QString TituloModulo(const QString& strModulo);
