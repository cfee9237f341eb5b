/*
 * Defines three shared rights flags that start out false, as refused.
 */
#include "modCliGlobais.h"

bool DireitoNovo = false;
bool DireitoLer = false;
bool DireitoAlterar = false;
