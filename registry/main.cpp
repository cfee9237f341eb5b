/*
 * Builds the application, then the main window, whose Executar gives the exit code.
 */
#include "mfrmCliPrincipal.h"
#include "modAplicacao.h"
#include "modCripto.h"

int main(int argc, char** argv)
{
    ProtegerProcesso();
    AplicacaoNorvelta aplicacao(argc, argv);
    mfrmCliPrincipal janela(SessaoPrograma());
    return janela.Executar();
}
