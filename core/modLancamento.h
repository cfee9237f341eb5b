#pragma once
// How the programs start each other: argument text, launch credential, window titles.

#include "Sessao.h"
#include "modDados.h"

#include <QString>
#include <QStringList>

enum class Programa { Norvelta, Painel, Clientes, Seguranca };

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
// Name of the environment variable that carries the raw key of config.nv (hex), so a
// started program need not derive it again.
inline const QString VariavelChaveBanco = QStringLiteral("NORVELTA_CHAVE_BANCO");

// Names of the variables that carry, in server mode, the user's role and the password
// typed at the login (hex of its UTF-8), so that the started program works as that role.
inline const QString VariavelPapelServidor = QStringLiteral("NORVELTA_PAPEL");
inline const QString VariavelSenhaPapel = QStringLiteral("NORVELTA_SENHA_PAPEL");

// Credential issued by the login after a correct password, and by a verified panel for
// the modules it starts: target program, user id, issue time, random nonce and an HMAC
// keyed from the installation secret. Valid for one target and a short time only.
QString EmitirCredencial(int idUsuario, Programa alvo);
// True when the credential verifies, names `alvo` and belongs to `idUsuario`.
bool VerificarCredencial(const QString& credencial, int idUsuario, Programa alvo);
// The credential this process was started with (from its environment).
QString CredencialRecebida();
// How long a credential is accepted after its issue, in seconds: enough to start a
// program, too short for a copy taken from a running one to be of use.
inline constexpr qint64 ValidadeCredencialSegundos = 60;
// VerificarCredencial at a given moment (seconds since 1970, UTC).
bool VerificarCredencial(const QString& credencial, int idUsuario, Programa alvo,
                         qint64 agoraSegundos);

// The start-up check of Painel, Clientes and Seguranca: the argument text (arguments
// after the program path, joined by blanks) must end with the program's tag and the
// received credential must verify for the identifier and this program, and must not have
// started a program before: its nonce is recorded, as a 0600 file in a folder of the
// user's runtime folder that only this user may enter, and a start without such a record
// is refused. The credential
// and the handed-over key are taken out of the environment first, so that programs
// not started by the suite never inherit them; a key that came with a valid entry is
// offered to the data layer, which checks it against the file before use. On success
// sets the session's user and returns true; otherwise shows TextoEntradaInvalida and
// returns false, the session untouched: the caller ends the program.
bool VerificarEntrada(Programa proprio, const QStringList& argumentos, Sessao& sessao);

// Starts a target program for a user: argument text, and in its environment the
// credential (`credencial` when given, else a fresh one for the target when this
// process verified its own start for that user, else none) and, with a credential,
// the raw key of config.nv. False when the program could not be started.
bool IniciarModulo(Programa alvo, int idUsuario, const QString& credencial = QString());
// Starts the login program with an optional argument ("-system").
bool IniciarLogin(const QString& argumento = QString());

// " Painel > Norvelta - versão 1.01" from a Modulos row (current row of `modulo`).
QString TituloModulo(const RecordSet& modulo);
// The title of a module read from its Modulos row ("Select * from Modulos where ...").
QString TituloModulo(const QString& strModulo);
