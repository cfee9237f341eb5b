// XLSX and ODS reader over arbitrary zips: every input, read as either kind, ends in
// rows or in a message naming the file; no row holds more columns than the limit.
#include "modErros.h"
#include "troca/modLerPlanilha.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace
{

void ler(const QString& arquivo, const QString& folha)
{
    FontePlanilha fonte(arquivo, folha);
    if (fonte.Cabecalho().size() > MaximoColunasPlanilha)
        std::abort();
    // Enough rows to reach every kind of cell; a sheet of a million rows is not slower
    // to get wrong than one of a thousand.
    for (int i = 0; i < 5000; ++i) {
        const std::optional<QStringList> linha = fonte.Proximo();
        if (!linha)
            break;
        if (linha->size() > MaximoColunasPlanilha)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    const QByteArray bytes(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    for (const char* nome : {"entrada.xlsx", "entrada.ods"}) {
        const QString arquivo = dir.filePath(QString::fromLatin1(nome));
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::abort();
        f.close();
        try {
            const QStringList folhas = FontePlanilha(arquivo).Folhas();
            ler(arquivo, QString());
            if (folhas.size() > 1)
                ler(arquivo, folhas.last());
        } catch (const ErroNorvelta& e) {
            if (!e.mensagem().contains(QString::fromLatin1(nome)))
                std::abort();
        }
    }
    return 0;
}
