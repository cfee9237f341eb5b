#include "Sessao.h"
#include "modAplicacao.h"
#include "modCripto.h"
#include "modPainel.h"

int main(int argc, char** argv)
{
    ProtegerProcesso();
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
