#pragma once
// The customer selection shared by the query window, the address labels and the listing.

#include <QDate>
#include <QString>
#include <QVariantList>

// Filters of the customer selection, as chosen in the windows' combos and text boxes.
struct FiltroClientes {
    enum class Empresa { Todas, Fisica, Juridica };

    bool ativos = true;               // cmbAtivo: "Ativos" (true) or "Desativos" (false)
    QString tipo;                     // cmbTipo: "1", "2", "3"; empty for "Todos"
    Empresa empresa = Empresa::Todas; // cmbTipoEmp
    QString codigo;                   // txtCodigo, as typed
    QString cnpjCpf;                  // txtCnpj, as typed (display form accepted)
    QString nome;                     // txtNome, as typed
    QString cidade;                   // txtCidade, as typed
    QString estado;                   // cmbEstado; empty for no state
    bool soAniversariantes = false;   // chkNiver: birthday in the current month

    // Combo texts to filter values ("Cliente" -> "1", "Todos" -> "", unknown -> "").
    static QString TipoDoTexto(const QString& textoCombo);
    static Empresa EmpresaDoTexto(const QString& textoCombo);
};

// A statement text with its "?" parameters in order.
struct SelecaoClientes {
    QString sql;
    QVariantList parametros;
};

// Builds "select <colunas> from Clientes where ... order by strNomeOrdem, strNome [limit N]".
// Conditions in this order: blnAtivo, strTipo, blnEmpresa, strCodigo, strCnpjCpf, strNome,
// strCidade, strEstado, birthday. Typed text is trimmed and bound, never spliced; "%" and "_"
// typed by the user act as LIKE wildcards. Dots, slash, dash and blanks are taken out of the
// CNPJ/CPF filter, since stored numbers hold none. A name of one character means "begins
// with", longer means "contains". The birthday condition compares the month of
// datNascimento with the month of hoje and never takes a row without a birth date.
// limite <= 0: no row limit.
SelecaoClientes MontarSelecaoClientes(const FiltroClientes& filtro,
                                      const QString& colunas = QStringLiteral("*"), int limite = 0,
                                      const QDate& hoje = QDate::currentDate());

// "select count(*) as n" over the same conditions.
SelecaoClientes MontarContagemClientes(const FiltroClientes& filtro,
                                       const QDate& hoje = QDate::currentDate());

// The same selection read one page at a time, in the same order with intID breaking
// ties: `tamanho` rows after the row whose key (strNomeOrdem, strNome, intID) is
// `depois`, or, without a key, from row number `inicio`. Each row also carries its key
// as chaveOrdem, chaveNome and chaveId.
SelecaoClientes MontarPaginaClientes(const FiltroClientes& filtro, const QString& colunas,
                                     const QVariantList& depois, int inicio, int tamanho,
                                     const QDate& hoje = QDate::currentDate());
// The same rows from the other end: `tamanho` rows in reverse order, after skipping the
// last `antesDoFim`. A page near the end is found without reading all the rows before it.
SelecaoClientes MontarPaginaClientesDoFim(const FiltroClientes& filtro, const QString& colunas,
                                          int antesDoFim, int tamanho,
                                          const QDate& hoje = QDate::currentDate());
