// Signature files (".sig": canonical text plus Ed25519 signature) over arbitrary answers.
#include "atualizacao/modAtualizacao.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray entrada(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    // A text has one reading: what parses writes back to exactly the same bytes.
    if (const auto m = LerManifesto(entrada)) {
        if (TextoManifesto(*m) != entrada || m->sha256.size() != 32 || m->versao < 0)
            std::abort();
    }
    // No key of ours signed the input, so nothing verifies.
    static const QByteArray chave(TamanhoChavePublica, '\x42');
    if (ManifestoAssinado(entrada, chave) || ManifestoAssinado(entrada, QByteArray()))
        std::abort();
    return 0;
}
