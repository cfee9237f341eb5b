#include "frmLogin.h"
#include "modAplicacao.h"
#include "modConfig.h"
#include "modDados.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

int main(int argc, char** argv)
{
    // The key of config.nv is derived while the window toolkit starts.
    DefinirDiretorioPrograma(
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath());
    AdiantarChaveSistema();
    const auto esperar = qScopeGuard([] { EsperarChaveSistema(); });
    AplicacaoNorvelta app(argc, argv);
    try {
        frmLogin janela;
        if (!janela.Carregar(app.arguments().mid(1).join(QLatin1Char(' '))))
            return 0;
        janela.show();
        return app.exec();
    } catch (...) {
        MostrarErroInesperado();
        return 1;
    }
}
