#include "frmLogin.h"
#include "modAplicacao.h"

int main(int argc, char** argv)
{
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
