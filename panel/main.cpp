#include "Sessao.h"
#include "modAplicacao.h"
#include "modCifra.h"
#include "modCripto.h"

#include "modPainel.h"
#include <QScopeGuard>

int main(int argc, char** argv)
{
    ProtegerProcesso();
    // Overlaps the application's and the window's set-up.
    AdiantarBibliotecaCifra();
    const auto esperar = qScopeGuard([] { EsperarBibliotecaCifra(); });
    AplicacaoNorvelta app(argc, argv);
    // The panel windows decide when the program ends (a switch closes one and opens the other).
    app.setQuitOnLastWindowClosed(false);
    try {
        if (!IniciarPainel(SessaoPrograma(), app.arguments().mid(1)))
            return 1;
        return app.exec();
    } catch (...) {
        MostrarErroInesperado();
        return 1;
    }
}
