#include "modCripto.h"

#include "modErros.h"

#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>

void IniciarSodium()
{
    // sodium_init is thread-safe and so is the static: later calls cost one check.
    static const bool pronto = sodium_init() >= 0;
    if (!pronto)
        throw ErroNorvelta(QStringLiteral("Falha ao iniciar a biblioteca de criptografia."));
}

bool ProtegerProcesso()
{
    const rlimit semCore{0, 0};
    const bool core = ::setrlimit(RLIMIT_CORE, &semCore) == 0;
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && core;
}
