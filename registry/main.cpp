#include "mfrmCliPrincipal.h"
#include "modAplicacao.h"

int main(int argc, char** argv)
{
    AplicacaoNorvelta aplicacao(argc, argv);
    mfrmCliPrincipal janela(SessaoPrograma());
    return janela.Executar();
}
