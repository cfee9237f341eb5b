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

// A failing database call; carries the engine's message.
class ErroBanco : public ErroNorvelta
{
public:
    using ErroNorvelta::ErroNorvelta;
};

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
