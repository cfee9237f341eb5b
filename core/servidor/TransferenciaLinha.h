#pragma once
// Internal to the transfer (core/servidor only): the tables, columns and values as both
// engines hand them over, and the canonical text of a row that the checksums hash. The
// canonical text is what stored checksums were computed from: it must not change.

#include "modEsquema.h"
#include "servidor/modTransferencia.h"

#include <QCryptographicHash>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace Transferencia
{

using DefTabela = TabelaEsquema;

inline const QString ArquivoSistema = QStringLiteral("config.nv");
inline const QString ArquivoClientes = QStringLiteral("dbClientes.mdb");

const std::vector<DefTabela>& tabelasSistema();
const std::vector<DefTabela>& tabelasClientes();

// A column and the kind its values are compared as: integer, real or text.
struct Coluna {
    QString nome;
    TipoDado tipo;
};
using Colunas = std::vector<Coluna>;

enum class TipoValor { Nulo, Inteiro, Real, Texto, Bytes };

// Text and bytes point into the engine's buffer, valid while the row is handed on.
struct Valor {
    TipoValor tipo = TipoValor::Nulo;
    qint64 i = 0;
    double r = 0;
    const char* p = nullptr;
    qsizetype n = 0;
};
using Linha = std::vector<Valor>;
using AoLer = std::function<void(const Linha&)>;

// Names come from files and servers: only plain identifiers reach a statement.
bool nomeSimples(const QString& nome);
QString aspas(const QString& nome);

// The tag of a value in the canonical text of a row.
char letra(TipoValor t);
void acrescentarInteiro(std::string& s, qint64 v);
// The shortest text that reads back as the same double, on both engines.
void acrescentarReal(std::string& s, double v);

// The canonical text of each row in key order, hashed as it streams.
class Soma
{
public:
    void linha(const Linha& l);
    ResumoTabela resumo(const DefTabela& t) const;

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    std::string m_texto;
    qint64 m_linhas = 0;
};

} // namespace Transferencia
