#pragma once
// One database folder for workstations with SQLCipher 3 and SQLCipher 4. Version 4
// changed the defaults (key derivation, page HMAC, page size); config.nv keeps the
// format of 3.x, so a library of 4.x is told to read and write that format.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct sqlite3;

// Statements that make the SQLCipher of this version (what "PRAGMA cipher_version"
// answers: "3.4.1", "4.6.1 community") work on files of the 3.x format; none for 3.x
// and for a text that names no version.
QStringList AjustesCompatibilidadeCifra(const QString& versao);

// The version of the SQLCipher in this process (asked once).
QString VersaoCifra();

// Keys a fresh connection to a protected file (a passphrase or a raw key "x'...'")
// and applies the settings above, before the first read. Returns an SQLite code.
int ChavearConexao(sqlite3* db, const QByteArray& chave);

// PBKDF2-HMAC-SHA1 of `senha` over `sal` with `rodadas` rounds, `tamanho` bytes: what
// SQLCipher 3 derives from a passphrase. The 20-byte blocks of the result are worked
// out side by side, each on a thread of its own. Empty when `tamanho` or `rodadas` is
// not positive or a thread cannot be started.
QByteArray DerivarChaveCifra(const QByteArray& senha, const QByteArray& sal, int rodadas,
                             int tamanho);

// The cipher library's one-time set-up (its algorithms looked up, its random source
// seeded, the SQLCipher version asked), in a thread of its own, so that the first
// protected connection does not wait for it while the first window is being built. No
// key or file is involved. EsperarBibliotecaCifra before the program ends.
void AdiantarBibliotecaCifra();
void EsperarBibliotecaCifra();
