#include "modCliGlobais.h"

QString NomeEmpresa;
bool DireitoNovo = false;
bool DireitoLer = false;
bool DireitoAlterar = false;
