#pragma once
// Qt's own texts (file and print dialogs, standard buttons, print preview) in the
// user's language when Qt ships it, and in Brazilian Portuguese otherwise, since every
// text of the suite is Portuguese.

#include <QLocale>
#include <QString>
#include <memory>

class QCoreApplication;
class QTranslator;

// Folder of Qt's translation files.
QString DiretorioTraducoesQt();

// Qt's translation for `local`, Brazilian Portuguese when Qt has none for it;
// null when not even that one can be read.
std::unique_ptr<QTranslator> CarregarTraducaoQt(const QLocale& local);

// Installs that translation into the application (every window program does at start).
void InstalarTraducaoQt(QCoreApplication& app, const QLocale& local = QLocale());
