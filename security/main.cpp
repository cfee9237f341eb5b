#include "mfrmSegPrincipal.h"
#include "modAplicacao.h"

#include <exception>

int main(int argc, char** argv)
{
    AplicacaoNorvelta aplicacao(argc, argv);
    mfrmSegPrincipal janela;
    try {
        if (!janela.Iniciar(aplicacao.arguments().mid(1)))
            return 1;
    } catch (...) {
        // Without its database the program has nothing to show.
        MostrarErroInesperado();
        return 1;
    }
    janela.show();
    return aplicacao.exec();
}
