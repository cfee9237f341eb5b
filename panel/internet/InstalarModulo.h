#pragma once
// Downloading and installing one module: program file, database or update script.

#include <QByteArray>
#include <QString>
#include <functional>

// Shows a line of progress (the window's status bar).
using AvisoStatus = std::function<void(const QString&)>;

// Downloads and installs one module; the installed version is its numVersao, or 0
// when Modulos has no row for it. Fails, before anything is written or any statement
// runs, when the program file does not start with the executable signature, when it or
// the update script lacks a valid signature of the maker (address + ".sig"), when a
// file name in an address is not a plain name, or when a new database does not start
// with the database header. A single write or statement that fails is skipped.
bool InstalarModulo(const QString& modulo, const QString& enderecoPrograma,
                    const QString& enderecoBanco, int versaoInstalada,
                    const AvisoStatus& status = {});

// The content of `endereco` when its signature at `endereco` + ".sig" verifies with the
// configured key (`valido` true); otherwise empty with `valido` false.
QByteArray BaixarAssinado(const QString& endereco, bool& valido);

// Replaces a file as a whole; `executavel` gives it its run permission. False when it
// could not be written (the old file then stays as it was).
bool GravarArquivoInteiro(const QString& caminho, const QByteArray& conteudo, bool executavel);
