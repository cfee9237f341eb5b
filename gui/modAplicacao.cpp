/*
 * Sets up the application object with Qt's translation and the dialog handler, and turns
 * exceptions thrown by event handlers into an error message.
 */
#include "modAplicacao.h"

#include "modConfig.h"
#include "modDados.h"
#include "modErros.h"
#include "modIdioma.h"
#include "modMensagens.h"
#include "modMensagensQt.h"

AplicacaoNorvelta::AplicacaoNorvelta(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Norvelta"));
    setOrganizationName(QStringLiteral("Norvelta"));
    InstalarTraducaoQt(*this);
    InstalarInterfaceQt();
}

void MostrarErroInesperado()
{
    Mensagem(TextoErroAtual(), Icone::Erro);
}

bool AplicacaoNorvelta::notify(QObject* receptor, QEvent* evento)
{
    // An exception must not cross Qt's event loop: show it and go on.
    try {
        return QApplication::notify(receptor, evento);
    } catch (...) {
        // Overrides stack, so a single restore could leave the hourglass of the interrupted work
        // on screen.
        while (overrideCursor())
            restoreOverrideCursor();
        MostrarErroInesperado();
    }
    return false;
}
