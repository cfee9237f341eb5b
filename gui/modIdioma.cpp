#include "modIdioma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QString DiretorioTraducoesQt()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

std::unique_ptr<QTranslator> CarregarTraducaoQt(const QLocale& local)
{
    const QString pasta = DiretorioTraducoesQt();
    auto tradutor = std::make_unique<QTranslator>();
    // The C locale (no LANG, as under cron or a bare session) is no language of its own.
    if (local.language() != QLocale::C &&
        tradutor->load(local, QStringLiteral("qtbase"), QStringLiteral("_"), pasta))
        return tradutor;
    if (tradutor->load(QStringLiteral("qtbase_pt_BR"), pasta))
        return tradutor;
    return nullptr;
}

void InstalarTraducaoQt(QCoreApplication& app, const QLocale& local)
{
    std::unique_ptr<QTranslator> tradutor = CarregarTraducaoQt(local);
    if (!tradutor)
        return;
    tradutor->setParent(&app);
    app.installTranslator(tradutor.release());
}
