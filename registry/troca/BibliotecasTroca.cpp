/*
 * Opens three shared libraries at run time and fills one struct of function pointers for each.
 * Each Carregar function keeps its struct in a function-local static: the first call opens the
 * library and looks up its symbols, and later calls only test the stored failure text. The define
 * must come before the include, or the header's redirecting macros would rewrite the member names
 * used while the pointers are filled.
 */
#define NORVELTA_TROCA_CARREGADOR
#include "BibliotecasTroca.h"

#include "modErros.h"

#include <dlfcn.h>

namespace
{

// The sonames the build was linked against (the development links libzip.so and the
// like are not on a workstation).
#ifndef NORVELTA_SONAME_XLSX
#define NORVELTA_SONAME_XLSX "libxlsxwriter.so.4"
#endif
#ifndef NORVELTA_SONAME_ZIP
#define NORVELTA_SONAME_ZIP "libzip.so.4"
#endif
#ifndef NORVELTA_SONAME_MDB
#define NORVELTA_SONAME_MDB "libmdb.so.3"
#endif

// An empty falha means that every pointer in funcoes was found; otherwise it holds the loader's
// message or the name of the first missing symbol.
template <typename Funcoes> struct Carga {
    Funcoes funcoes;
    QString falha;
};

[[noreturn]] void semBiblioteca(const char* soname, const QString& uso, const QString& detalhe)
{
    throw ErroNorvelta(QStringLiteral("A biblioteca %1, usada para %2, não está instalada nesta "
                                      "estação ou está incompleta.\r\nReinstale o Norvelta para "
                                      "que o pacote dela seja instalado.")
                           .arg(QString::fromLatin1(soname), uso) +
                       MarcaDetalheTecnico + detalhe);
}

void* abrir(const char* soname, QString& falha)
{
    // By soname only, from the system's library path, as every linked library is; never
    // unloaded: workbooks, zips and Access handles may live until the program ends.
    void* h = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    // The caller skips the symbol lookup on a null handle, so falha must be set here for the
    // failure to be noticed.
    if (!h)
        falha = QString::fromLocal8Bit(dlerror());
    return h;
}

// Expects c and h in the expanding scope. Only the first missing symbol is recorded, while the
// rest are still looked up.
#define NORVELTA_CARREGAR_TROCA(nome)                                                              \
    c.funcoes.nome = reinterpret_cast<decltype(c.funcoes.nome)>(dlsym(h, #nome));                  \
    if (!c.funcoes.nome && c.falha.isEmpty())                                                      \
        c.falha = QStringLiteral(#nome);

} // namespace

const BibliotecasTroca::Xlsx& BibliotecasTroca::CarregarXlsx()
{
    // The throw stays outside the initialiser, so a failure is stored as well: later calls throw
    // again without another dlopen, and a library installed meanwhile is found only after a
    // restart.
    static const Carga<Xlsx> carga = [] {
        Carga<Xlsx> c;
        if (void* h = abrir(NORVELTA_SONAME_XLSX, c.falha)) {
            NORVELTA_FUNCOES_XLSX(NORVELTA_CARREGAR_TROCA)
        }
        return c;
    }();
    if (!carga.falha.isEmpty())
        semBiblioteca(NORVELTA_SONAME_XLSX, QStringLiteral("gravar planilhas XLSX"), carga.falha);
    return carga.funcoes;
}

const BibliotecasTroca::Zip& BibliotecasTroca::CarregarZip()
{
    static const Carga<Zip> carga = [] {
        Carga<Zip> c;
        if (void* h = abrir(NORVELTA_SONAME_ZIP, c.falha)) {
            NORVELTA_FUNCOES_ZIP(NORVELTA_CARREGAR_TROCA)
        }
        return c;
    }();
    if (!carga.falha.isEmpty())
        semBiblioteca(NORVELTA_SONAME_ZIP, QStringLiteral("ler planilhas XLSX e ODS"), carga.falha);
    return carga.funcoes;
}

const BibliotecasTroca::Mdb& BibliotecasTroca::CarregarMdb()
{
    static const Carga<Mdb> carga = [] {
        Carga<Mdb> c;
        if (void* h = abrir(NORVELTA_SONAME_MDB, c.falha)) {
            NORVELTA_FUNCOES_MDB(NORVELTA_CARREGAR_TROCA)
        }
        return c;
    }();
    if (!carga.falha.isEmpty())
        semBiblioteca(NORVELTA_SONAME_MDB, QStringLiteral("ler bancos de dados do Access"),
                      carga.falha);
    return carga.funcoes;
}
