// CSV reader over arbitrary files: every input ends in records or in a message naming
// the file; no record holds more characters than the file has bytes.
#include "modErros.h"
#include "troca/modLerCsv.h"

#include <QTemporaryFile>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    static QTemporaryFile arquivo;
    if (!arquivo.isOpen() && !arquivo.open())
        std::abort();
    arquivo.resize(0);
    arquivo.seek(0);
    arquivo.write(reinterpret_cast<const char*>(dados), qint64(tamanho));
    arquivo.flush();
    for (auto codificacao :
         {CodificacaoCsv::Automatica, CodificacaoCsv::Utf8, CodificacaoCsv::Windows1252}) {
        try {
            LeitorCsv leitor(arquivo.fileName(), codificacao);
            qint64 caracteres = 0;
            qint64 linha = 0;
            while (const auto registro = leitor.Proximo()) {
                if (registro->isEmpty() || leitor.Linha() <= linha)
                    std::abort();
                linha = leitor.Linha();
                for (const QString& campo : *registro)
                    caracteres += campo.size();
                if (caracteres > qint64(tamanho))
                    std::abort();
            }
        } catch (const ErroNorvelta& e) {
            if (!e.mensagem().contains(arquivo.fileName()))
                std::abort();
        }
    }
    return 0;
}
