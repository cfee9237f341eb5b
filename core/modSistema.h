#pragma once
// The system database "config.nv": password rule, version text, fresh databases.

#include <QString>
#include <QStringList>
#include <QVariant>

inline const QString BancoSistema = QStringLiteral("config.nv");
inline const QString BancoClientes = QStringLiteral("dbClientes");

// Stored form of a password: null for no password (empty once trimmed), otherwise an
// Argon2id string over the text in upper case (accents included).
QVariant SenhaArmazenada(const QString& senhaDigitada);

// Checks a typed password (taken exactly as typed) against the stored value:
// null wants empty text; a hash is verified; any other value is a clear value of an
// old database, compared in upper case.
bool ConferirSenha(const QString& senhaDigitada, const QVariant& armazenada);

// True when the stored value is already in hash form.
bool SenhaEmHash(const QVariant& armazenada);

// 101 -> "1.01", 120 -> "1.20".
QString VersaoTexto(int numVersao);

// Creates config.nv (keyed with SenhaBanco) with its tables and delivered rows.
// Throws ErroBanco when the file exists already or cannot be written.
void CriarBancoSistema(const QString& caminhoArquivo);

// Creates dbClientes.mdb with the Clientes table and its indexes.
void CriarBancoClientes(const QString& caminhoArquivo);

// Creates a database directory (the directory itself when missing) with both files.
// Refuses, before writing anything, when either file exists already.
void CriarDiretorioBanco(const QString& diretorio);

// Creates a directory and each missing parent with the database directory's mode;
// `criados` receives those made, the deepest last. False when one cannot be made.
bool CriarDiretoriosBanco(const QString& diretorio, QStringList* criados = nullptr);

// Each folder it creates gets the group of the folder it is created in, so a database
// directory made below a folder of the suite's group stays passable by the group.

// A database file shared by the suite's group: mode 0660 and the group of `diretorio`
// (the folder it lives in), whatever the umask. A member of that group may do this with
// a file of their own. False when either cannot be set.
bool CompartilharComGrupo(int fd, const QString& diretorio);

// The first existing folder on the way to `caminho` that this user cannot pass (no
// search right), or empty text when there is none.
QString DiretorioSemPassagem(const QString& caminho);
// "Sem permissão para abrir o diretório …: verifique o grupo norvelta"
QString TextoSemPassagem(const QString& diretorio);
