#include "mfrmSegPrincipal.h"
#include "modAplicacao.h"
#include "modCripto.h"

int main(int argc, char** argv)
{
    ProtegerProcesso();
    AplicacaoNorvelta aplicacao(argc, argv);
    mfrmSegPrincipal janela(SessaoPrograma());
    return janela.Executar();
}
