// The panel entries that belong to other parts of the panel: backup, restore and the
// update window.

#include "copia/modCopiaSeguranca.h"
#include "internet/frmInternet.h"
#include "modPainel.h"

void AbrirAtualizacao()
{
    frmInternet::Abrir(JanelaPainel());
}

void CopiaSeguranca()
{
    FazerCopiaSeguranca();
}

void RestauracaoCopiaSeguranca()
{
    RestaurarCopiaSeguranca();
}
