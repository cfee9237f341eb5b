#pragma once
// Installation settings (norvelta.ini beside the programs) and the per-user store.

#include "modErros.h"

#include <QSettings>
#include <QString>
#include <memory>

// Directory of the running program (where norvelta.ini and logotipo.gif live).
QString DiretorioPrograma();
// Tests and tools point the suite at another program directory.
void DefinirDiretorioPrograma(const QString& diretorio);

// Path of norvelta.ini in the program directory.
QString CaminhoConfigInstalacao();

// A value of norvelta.ini, group [Instalacao]. Throws ErroConfiguracao when the file
// is missing or unreadable; a missing key gives `padrao`.
QString ConfigInstalacao(const QString& chave, const QString& padrao = QString());

// Values are read again when the file on disk changes (another file, size, time of the
// last write to the nanosecond, mode); a value set through QSettings in this process is
// seen at once. Forgets the file as read, so that the next call opens it again.
void DescartarLeituraConfig();

// A required value: throws ErroConfiguracao when the key is absent or empty.
QString ConfigInstalacaoObrigatoria(const QString& chave);

// The database password of protected files.
QString SenhaBanco();

// Seconds a database call waits for a file that another program holds before it gives
// up (EsperaBancoSegundos, 0 to 300; 5 when absent, not a number or norvelta.ini is
// missing, so that a call never waits for long by mistake).
int EsperaBancoSegundos();
inline constexpr int EsperaBancoPadrao = 5;
inline constexpr int EsperaBancoMaxima = 300;

// True while norvelta.ini still holds the password the suite ships with, which every
// copy of the suite knows: the installation has not been given one of its own.
bool SenhaBancoDeFabrica();
// A fresh random database password: 20 characters of [a-z0-9] (about 103 bits).
QString GerarSenhaBanco();

// Sets (or, for a null value, removes) keys of group [Instalacao] in norvelta.ini,
// keeping every other line, comment and the file's permissions. The file is replaced
// whole (written beside it, then renamed): it holds either the old or the new values.
// Values are limited to letters, digits and "._+-". Throws ErroConfiguracao.
void GravarConfigInstalacao(const QList<QPair<QString, QString>>& valores);

// The per-user settings store shared by the four programs (application "Norvelta").
// Keys live in group "Config" (the database directory is "Config/DataBase").
std::unique_ptr<QSettings> ConfigUsuario();
