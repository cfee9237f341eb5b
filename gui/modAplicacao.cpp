#include "modAplicacao.h"

#include "modConfig.h"
#include "modDados.h"
#include "modErros.h"
#include "modFuncoes.h"
#include "modIdioma.h"
#include "modMensagens.h"
#include "modMensagensQt.h"

AplicacaoNorvelta::AplicacaoNorvelta(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Norvelta"));
    setOrganizationName(QStringLiteral("Norvelta"));
    // One suite on the desktop: every program's windows go with the menu entry
    // norvelta.desktop (its StartupWMClass), not with the program file's name.
    setDesktopFileName(QStringLiteral("norvelta"));
    if (!qEnvironmentVariableIsSet("RESOURCE_NAME"))
        qputenv("RESOURCE_NAME", QByteArrayLiteral("Norvelta"));
    InstalarTraducaoQt(*this);
    InstalarInterfaceQt();
    InstalarColagemEmLinha(*this);
}

void MostrarErroInesperado()
{
    Mensagem(TextoErroAtual(), Icone::Erro);
}

void MostrarErroSlot()
{
    // A body that threw may have left the hourglass on.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    MostrarErroInesperado();
}

bool AplicacaoNorvelta::notify(QObject* receptor, QEvent* evento)
{
    // Only the last resort: slots guard themselves (protegido, ExecutarProtegido), since
    // an exception unwinding through Qt's frames leaks what they hold. One that still
    // gets here is shown, so the program goes on.
    try {
        return QApplication::notify(receptor, evento);
    } catch (...) {
        MostrarErroSlot();
    }
    return false;
}
