#include "Sessao.h"
#include "frmLogin.h"
#include "modAplicacao.h"
#include "modCripto.h"
#include "modDados.h"

#include <QScopeGuard>

int main(int argc, char** argv)
{
    ProtegerProcesso();
    AplicacaoNorvelta app(argc, argv);
    // The key of config.nv is derived while the login window is built. Only once the
    // application exists: the first thread that touches Qt's objects counts as the main.
    AdiantarChaveSistema();
    const auto esperar = qScopeGuard([] { EsperarChaveSistema(); });
    try {
        frmLogin janela(SessaoPrograma());
        if (!janela.Carregar(app.arguments().mid(1).join(QLatin1Char(' '))))
            return 0;
        janela.show();
        return app.exec();
    } catch (...) {
        MostrarErroInesperado();
        return 1;
    }
}
