/*
 * Runs the security window; the guard that waits for the cipher library is declared first, so it
 * acts after window and application are destroyed.
 */
#include "mfrmSegPrincipal.h"
#include "modAplicacao.h"
#include "modCifra.h"
#include "modCripto.h"

#include <QScopeGuard>

int main(int argc, char** argv)
{
    ProtegerProcesso();
    // Overlaps the application's and the window's set-up.
    AdiantarBibliotecaCifra();
    const auto esperar = qScopeGuard([] { EsperarBibliotecaCifra(); });
    AplicacaoNorvelta aplicacao(argc, argv);
    mfrmSegPrincipal janela(SessaoPrograma());
    return janela.Executar();
}
