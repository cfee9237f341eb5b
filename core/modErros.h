#pragma once
// The suite's one exception family. Every message is in the user's language and is
// shown as it stands; the kinds exist only where a caller handles them apart.

#include <QString>
#include <stdexcept>

class ErroNorvelta : public std::runtime_error
{
public:
    explicit ErroNorvelta(const QString& mensagem);
    QString mensagem() const { return QString::fromUtf8(what()); }
};

// What went wrong with a database, as far as the user can act on it.
enum class TipoErroBanco {
    Geral,          // anything else (a statement the file does not fit, for instance)
    Ocupado,        // another workstation holds the file longer than the wait allows
    NaoEncontrado,  // the file is not there
    SemAcesso,      // the file cannot be opened (permissions, a directory, ...)
    ChaveErrada,    // a protected file does not open with SenhaBanco
    Corrompido,     // the file is not a database or is damaged
    SomenteLeitura, // the file or its directory is not writable
    DiscoCheio,     // no room left on the disk
    FalhaDisco,     // the disk failed to read or write
    Restricao,      // a write refused by a rule of the database
    SemServidor,    // the server cannot be reached, refuses the login or lacks the tables
};

// Begins the line of a message that carries the engine's own text, for support; the
// message boxes keep that line out of sight, behind their details button.
inline const QString MarcaDetalheTecnico = QStringLiteral("\r\nDetalhe técnico: ");

// A failing database call. The message is the Portuguese text for the user; the
// engine's own text, when there is one, follows on a line of its own for support.
class ErroBanco : public ErroNorvelta
{
public:
    explicit ErroBanco(const QString& mensagem);
    ErroBanco(TipoErroBanco tipo, const QString& texto, const QString& detalhe = QString());
    TipoErroBanco tipo() const { return m_tipo; }
    // The user's text without the engine's line.
    QString texto() const { return m_texto; }
    QString detalhe() const { return m_detalhe; }

private:
    TipoErroBanco m_tipo = TipoErroBanco::Geral;
    QString m_texto;
    QString m_detalhe;
};

// What a user is told when a database stays busy longer than the wait allows.
inline const QString TextoBancoOcupado =
    QStringLiteral("O banco de dados está em uso por outra estação de trabalho.\r\n"
                   "Aguarde alguns instantes e tente novamente.");

// norvelta.ini is missing, unreadable or lacks a required key: no other database
// directory can help, so the login does not offer one.
class ErroConfiguracao : public ErroNorvelta
{
public:
    using ErroNorvelta::ErroNorvelta;
};

// A report that cannot be laid out or written as designed (an item past the report's
// width, a section taller than the page, an unknown column, a file not written...).
class ErroRelatorio : public ErroNorvelta
{
public:
    using ErroNorvelta::ErroNorvelta;
};

// The text a program's top level shows for the exception being handled; call it only
// inside a catch block. Exceptions from outside the family are named unexpected.
QString TextoErroAtual();
