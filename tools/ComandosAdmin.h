#pragma once
// Subcommands of norvelta-admin. Each command file registers its commands with a
// static RegistroComando; main.cpp dispatches on the first argument.

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

// Runs a command with the arguments after its name; returns the exit code.
using FuncaoComando = std::function<int(const QStringList& argumentos)>;

struct RegistroComando {
    RegistroComando(const QString& nome, const QString& uso, FuncaoComando funcao);
};

// Standard streams for messages of the commands.
QTextStream& Saida();
QTextStream& Erro();
