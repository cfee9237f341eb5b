// The reference for start-up figures: a bare Qt window that registers its title as the
// suite's windows do. "--iniciar-outra TITULO" starts a second copy and ends, as the
// login starts the panel.

#include "RegistroJanelas.h"

#include <QApplication>
#include <QProcess>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--iniciar-outra"))
        return QProcess::startDetached(app.applicationFilePath(), {args.at(2)}) ? 0 : 1;
    if (args.size() != 2)
        return 2;
    QWidget janela;
    janela.setWindowTitle(args.at(1));
    janela.resize(640, 480);
    janela.show();
    RegistroJanela registro(&janela, args.at(1));
    return app.exec();
}
