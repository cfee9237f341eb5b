// The reference for start-up figures: a bare Qt main window with a menu and a status
// text. "--iniciar-outra TITULO" starts a second copy and ends, as the login starts the
// panel. Built twice: with Qt alone (the reference), and linked with the suite's GUI
// library and registered as the suite's windows are (what those add to any start).

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>

#ifdef JANELA_NUA_REGISTRADA
#include "RegistroJanelas.h"
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--iniciar-outra"))
        return QProcess::startDetached(app.applicationFilePath(), {args.at(2)}) ? 0 : 1;
    if (args.size() != 2)
        return 2;
    QMainWindow janela;
    janela.setWindowTitle(args.at(1));
    QMenu* arquivo = janela.menuBar()->addMenu(QStringLiteral("&Arquivo"));
    arquivo->addAction(QStringLiteral("&Sair"), &app, &QApplication::quit);
    janela.menuBar()->addMenu(QStringLiteral("A&juda"))->addAction(QStringLiteral("&Sobre"));
    janela.statusBar()->showMessage(QStringLiteral("Pronto"));
    janela.resize(640, 480);
    janela.show();
#ifdef JANELA_NUA_REGISTRADA
    RegistroJanela registro(&janela, args.at(1));
#endif
    return app.exec();
}
