// The restore's reading of an untrusted backup file: the size trailer, the streaming
// expansion from a device, and the streaming record reader over the body. The input
// is tried both as a backup file and as a bare body, so the record reader is reached
// without a valid stream.

#include "copia/FormatoCopia.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace
{

// Fed in pieces of a size taken from the input, so piece boundaries fall anywhere.
void lerCorpo(const QByteArray& corpo, qsizetype pedaco)
{
    qint64 devido = 0, recebido = 0, total = 0;
    bool dentro = false;
    LeitorCorpo* eu = nullptr;
    LeitorCorpo leitor([&](LeitorCorpo::Evento e, const char*, qint64 n) {
        switch (e) {
        case LeitorCorpo::Evento::Registro:
            if (dentro)
                __builtin_trap();
            (void)NomeArquivoSimples(eu->Nome());
            (void)NomeBancoCopia(eu->Nome());
            dentro = true;
            devido = eu->Tamanho();
            recebido = 0;
            total += TamanhoCabecalhoRegistro;
            break;
        case LeitorCorpo::Evento::Dados:
            recebido += n;
            total += n;
            if (!dentro || n <= 0 || recebido > devido)
                __builtin_trap();
            break;
        case LeitorCorpo::Evento::FimRegistro:
            if (!dentro || recebido != devido)
                __builtin_trap();
            dentro = false;
            break;
        }
        return true;
    });
    eu = &leitor;
    for (qsizetype p = 0; p < corpo.size(); p += pedaco)
        if (!leitor.Alimentar(corpo.constData() + p, std::min(pedaco, corpo.size() - p)))
            break;
    const bool completo = leitor.Concluir();
    // Never past the body; a complete body ends between records.
    if (total > corpo.size() || (completo && dentro && devido != recebido))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray entrada(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    const qsizetype pedaco = tamanho > 0 ? 1 + dados[0] * 37 : 1;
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
        lerCorpo(*corpo, pedaco);
    lerCorpo(entrada, pedaco);
    return 0;
}
