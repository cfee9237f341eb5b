// Update-script splitter over arbitrary server answers.
#include "atualizacao/modAtualizacao.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray entrada(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    const QList<LinhaScript> linhas = DividirScript(entrada);
    qsizetype total = 0;
    for (const LinhaScript& l : linhas) {
        if (l.versao < 0 || l.versao > 999)
            std::abort();
        for (const QString& c : l.comandos)
            if (c.isEmpty() || c.contains(QLatin1Char(';')) || c != c.trimmed())
                std::abort();
        total += l.comandos.size();
    }
    // Nothing applies beyond the highest version; everything applies from version -1.
    if (!ComandosScript(entrada, 999).isEmpty() || ComandosScript(entrada, -1).size() != total)
        std::abort();
    return 0;
}
