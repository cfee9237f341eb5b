#pragma once
// Downloading and installing one module: program file, database or update script.

#include <QByteArray>
#include <QString>
#include <functional>

class Cancelamento;

// Shows a line of progress (the window's status bar).
using AvisoStatus = std::function<void(const QString&)>;

enum class ResultadoInstalacao { Instalado, Falhou, Cancelado };

// What InstalarModulo is asked to install: the catalogue line as the window lists it.
struct PedidoInstalacao {
    QString modulo;
    QString enderecoPrograma;
    QString enderecoBanco;
    int versaoInstalada = 0; // numVersao, or 0 when Modulos has no row for it
    int versaoNova = 0;      // the catalogue's version code
};

// Downloads and installs one module. Every file is fetched and checked before the first
// one replaces anything: the program file must start with the executable signature, the
// program, a new database and the update script must each carry the maker's signature
// for this module, this version, their kind and the module's database (address +
// ".sig"), a new database must be a sound database file, file names must be plain, and
// the version must not be below the installed one. Cancelled or failed, nothing is
// installed. The update script runs the lines above the installed version up to the new
// one, first and in one transaction: in a directory a statement refused only because what
// it makes is there already (RecusaPorJaExistir) is skipped, any other refusal leaves
// everything as it was and fails; on a server any refusal fails,
// and a module that brings a database of its own is refused before anything is fetched;
// `motivo` then tells why. For the panel, the program goes to
// "Painel.new" with its signature beside it ("Painel.new.sig") for the login to check.
ResultadoInstalacao InstalarModulo(const PedidoInstalacao& pedido, const AvisoStatus& status = {},
                                   Cancelamento* cancelamento = nullptr, QString* motivo = nullptr);

// Replaces a file as a whole; `executavel` gives it its run permission. False when it
// could not be written (the old file then stays as it was).
bool GravarArquivoInteiro(const QString& caminho, const QByteArray& conteudo, bool executavel);
