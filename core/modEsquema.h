#pragma once
// The tables of the suite, described once: the DDL of both engines and the transfer's
// list of tables are made from this description. A column is added here and nowhere
// else.

#include <QString>
#include <QStringList>
#include <vector>

enum class TipoDado { Inteiro, Real, Texto };

struct ColunaEsquema {
    QString nome;
    TipoDado tipo;
    bool obrigatoria = false; // NOT NULL
    QString padrao;           // DEFAULT, as an SQL literal; empty for none
    bool semCaixa = false;    // compared without regard to case (codes, module names)
    // Characters its entry field takes, for imports, exports and the record window; the
    // DDL does not bound it. 0: no width (numbers, dates, long texts).
    int largura = 0;
};

struct IndiceEsquema {
    QString nome;
    QStringList colunas;         // in the directory's files
    QStringList colunasServidor; // on the server; empty: the same
    bool unico = false;
    QString condicao; // partial index: the rows it holds (WHERE), the same on both engines
};

// The statement that makes one index of a table named `tabela` (schema included).
QString DdlIndice(const IndiceEsquema& indice, const QString& tabela, bool servidor,
                  bool seNaoExistir = false);
// The index of TabelasClientes() that keeps a code to one active record.
const IndiceEsquema& IndiceCodigoAtivo();
// The index that finds a CNPJ/CPF already registered.
const IndiceEsquema& IndiceCnpjCpf();

struct TabelaEsquema {
    QString banco;   // file in the database directory: "config.nv", "dbClientes.mdb"
    QString esquema; // schema on the server: "config", "clientes"
    QString nome;
    std::vector<ColunaEsquema> colunas;
    QStringList chave;     // primary key; empty: none, every column orders the rows
    bool contador = false; // the key intID is a counter (AUTOINCREMENT / identity)
    std::vector<IndiceEsquema> indices;
    // Delivered rows: the columns named (empty: all, in order) and SQL literals.
    QStringList colunasEntregues;
    std::vector<QStringList> linhasEntregues;

    bool protegido() const;
    QString nomeServidor() const { return esquema + u'.' + nome.toLower(); }
};

// The tables of one file of the directory, in the order they are made.
const std::vector<TabelaEsquema>& TabelasSistema();  // config.nv
const std::vector<TabelaEsquema>& TabelasClientes(); // dbClientes.mdb

// The table of either file with this name (it must exist).
const TabelaEsquema& TabelaEsquemaDe(const QString& nome);
// The width of a customer field (0: unlimited or no such column).
int LarguraCliente(const QString& coluna);
// The statement that makes one table (schema included on the server), without its
// indexes or rows.
QString DdlTabela(const TabelaEsquema& tabela, bool servidor, bool seNaoExistir = false);

// The script that makes a file's tables, indexes and rows (one transaction).
QString DdlSqlite(const std::vector<TabelaEsquema>& tabelas);
// The tables, indexes, rows and counters of one server schema (CREATE SCHEMA included).
QString DdlServidor(const std::vector<TabelaEsquema>& tabelas);
