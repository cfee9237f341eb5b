#include "modAplicacao.h"

#include "modConfig.h"
#include "modDados.h"
#include "modIdioma.h"
#include "modMensagens.h"
#include "modMensagensQt.h"

#include <exception>

AplicacaoNorvelta::AplicacaoNorvelta(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Norvelta"));
    setOrganizationName(QStringLiteral("Norvelta"));
    InstalarTraducaoQt(*this);
    InstalarInterfaceQt();
}

void MostrarErroInesperado(const std::exception& erro)
{
    Mensagem(QString::fromUtf8(erro.what()), Icone::Erro);
}

bool AplicacaoNorvelta::notify(QObject* receptor, QEvent* evento)
{
    // An exception must not cross Qt's event loop: show it and go on.
    try {
        return QApplication::notify(receptor, evento);
    } catch (const std::exception& e) {
        while (overrideCursor())
            restoreOverrideCursor();
        MostrarErroInesperado(e);
    } catch (...) {
        while (overrideCursor())
            restoreOverrideCursor();
        Mensagem(QStringLiteral("Erro inesperado."), Icone::Erro);
    }
    return false;
}
