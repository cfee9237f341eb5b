#include "modCripto.h"

#include "modErros.h"

#include <sodium.h>

void IniciarSodium()
{
    // sodium_init is thread-safe and so is the static: later calls cost one check.
    static const bool pronto = sodium_init() >= 0;
    if (!pronto)
        throw ErroNorvelta(QStringLiteral("Falha ao iniciar a biblioteca de criptografia."));
}
