// The restore's reading of an untrusted backup file: the size trailer, the zlib
// stream, and the record reader over the body. The input is tried both as a backup
// file and as a bare body, so the record reader is reached without a valid stream.

#include "copia/FormatoCopia.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {

void lerCorpo(const QByteArray& corpo)
{
    QBuffer dispositivo;
    dispositivo.setData(corpo);
    if (!dispositivo.open(QIODevice::ReadOnly))
        return;
    LeitorCorpo leitor(dispositivo);
    for (int alternar = 0;; ++alternar) {
        if (leitor.Proximo() != LeitorCorpo::Passo::Registro)
            return;
        (void)NomeArquivoSimples(leitor.Nome());
        // Both ways of leaving a record must keep within the body.
        if (alternar % 2 == 0) {
            QByteArray dados;
            if (!leitor.LerDados(dados) || dados.size() != leitor.Tamanho())
                __builtin_trap();
        } else if (!leitor.PularDados()) {
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray entrada(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    if (const auto corpo = DescompactarDados(entrada)) {
        if (corpo->size() > TamanhoNoTrailer(entrada) + 1)
            __builtin_trap();
        lerCorpo(*corpo);
    }
    lerCorpo(entrada);
    return 0;
}
