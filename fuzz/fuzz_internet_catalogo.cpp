// Catalogue parser over arbitrary server answers.
#include "atualizacao/modAtualizacao.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray entrada(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    const auto itens = LerCatalogo(entrada);
    if (!itens)
        return 0;
    int anterior = 0;
    for (const ItemCatalogo& item : *itens) {
        // Each item comes from a later line than the one before, under a usable name.
        if (item.indice <= anterior || !NomeModuloValido(item.modulo))
            std::abort();
        anterior = item.indice;
        CodigoVersao(VersaoCatalogo(item.versao));
        const QString nome = NomeArquivoEndereco(item.enderecoPrograma);
        if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')))
            std::abort();
        EnderecoScript(item.enderecoBanco);
    }
    return 0;
}
