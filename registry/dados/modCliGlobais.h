#pragma once
// Program-wide values of the registry, set once by the main window's start-up.

#include <QString>

// strEmpresa of Configuracao (status bar, listing header); defined and set by the
// shared main window's start-up (JanelaPrincipal).
extern QString NomeEmpresa;
// The user's rights on the registry module.
extern bool DireitoNovo;
extern bool DireitoLer;
extern bool DireitoAlterar;
