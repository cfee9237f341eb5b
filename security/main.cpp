#include "mfrmSegPrincipal.h"
#include "modAplicacao.h"

int main(int argc, char** argv)
{
    AplicacaoNorvelta aplicacao(argc, argv);
    mfrmSegPrincipal janela(SessaoPrograma());
    return janela.Executar();
}
