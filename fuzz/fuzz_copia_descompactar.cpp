// The restore's reading of an untrusted backup file: the size trailer, the zlib
// stream, and the record reader over the body. The input is tried both as a backup
// file and as a bare body, so the record reader is reached without a valid stream.

#include "copia/FormatoCopia.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace
{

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
    const auto corpo = DescompactarDados(entrada);
    // Same answer as zlib's uncompress into the announced length plus one byte
    // (only for claims the fuzzer's memory limit allows).
    const qint64 esperado = TamanhoNoTrailer(entrada);
    if (esperado >= 0 && esperado < (64 << 20)) {
        QByteArray ref(qsizetype(esperado + 1), Qt::Uninitialized);
        uLongf n = uLongf(ref.size());
        const bool ok = uncompress(reinterpret_cast<Bytef*>(ref.data()), &n,
                                   reinterpret_cast<const Bytef*>(entrada.constData()),
                                   uLong(entrada.size() - TamanhoTrailer)) == Z_OK;
        if (ok != bool(corpo) || (ok && ref.left(qsizetype(n)) != *corpo))
            __builtin_trap();
    } else if (corpo && esperado < 0) {
        __builtin_trap();
    }
    if (corpo)
        lerCorpo(*corpo);
    lerCorpo(entrada);
    return 0;
}
