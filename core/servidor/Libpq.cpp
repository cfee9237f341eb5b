/*
 * Opens the PostgreSQL client library by its soname, looks up each listed call by name and hands
 * out the filled table, or throws an ErroBanco that says what to install.
 */
#define NORVELTA_LIBPQ_CARREGADOR
#include "servidor/Libpq.h"

#include "modErros.h"

#include <dlfcn.h>

namespace
{

// The soname of Debian's libpq5; the development link libpq.so is not on a workstation.
constexpr const char* NomeBiblioteca = "libpq.so.5";

ErroBanco semBiblioteca(const QString& detalhe)
{
    return ErroBanco(TipoErroBanco::SemServidor,
                     QStringLiteral("A biblioteca de acesso ao servidor PostgreSQL (libpq5) não "
                                    "está instalada nesta estação.\r\nInstale o pacote libpq5 "
                                    "para usar o modo servidor."),
                     detalhe);
}

struct Carga {
    Libpq::Funcoes funcoes;
    QString falha;

    Carga()
    {
        // Never unloaded: connections live until the program ends.
        void* h = dlopen(NomeBiblioteca, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            falha = QString::fromLocal8Bit(dlerror());
            return;
        }
// For PQclear this looks up the symbol "PQclear". Only the first missing name is kept as the
// error's detail; the lookups after it still run.
#define NORVELTA_CARREGAR_LIBPQ(nome)                                                              \
    funcoes.nome = reinterpret_cast<decltype(funcoes.nome)>(dlsym(h, #nome));                      \
    if (!funcoes.nome && falha.isEmpty())                                                          \
        falha = QStringLiteral(#nome);
        NORVELTA_FUNCOES_LIBPQ(NORVELTA_CARREGAR_LIBPQ)
#undef NORVELTA_CARREGAR_LIBPQ
    }
};

} // namespace

const Libpq::Funcoes& Libpq::Carregar()
{
    // Built once, even when threads arrive together. The constructor stores a failure instead of
    // throwing it, so later calls throw the same error without trying dlopen again.
    static const Carga carga;
    if (!carga.falha.isEmpty())
        throw semBiblioteca(carga.falha);
    return carga.funcoes;
}
