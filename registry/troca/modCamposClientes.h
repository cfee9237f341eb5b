#pragma once
// The customer columns as people see them in spreadsheets: the heading the record window
// labels them with, the width of its field, and how a spreadsheet must hold the value.

#include <QString>
#include <QStringList>
#include <vector>

enum class FormaCampo {
    Texto,   // free text
    Numeral, // digits that must stay text in a spreadsheet (codes, CNPJ/CPF, CEP, account)
    Data,    // ISO date in the table, a date cell in a spreadsheet
    Ativo,   // 0/1: "Ativo" / "Desativado"
    Empresa, // 0/1: "Jurídica" / "Física"
    Tipo,    // '1', '2', '3': "Cliente", "Fornecedor", "Cliente/Fornecedor"
    Estado,  // one of the 27 state codes
    Inteiro, // intID
};

struct CampoCliente {
    QString coluna;  // column of Clientes
    QString titulo;  // heading of exports and of the import window
    int largura = 0; // field width; 0: unlimited
    FormaCampo forma = FormaCampo::Texto;
};

// Every column of Clientes but strNomeOrdem, in the table's order.
const std::vector<CampoCliente>& CamposClientes();
// The field of a column (case-blind); nullptr when it is none of them.
const CampoCliente* CampoDaColuna(const QString& coluna);

// Texts of the words exported for 0/1 and for the kind of record, and back.
QString TextoAtivo(bool ativo);
QString TextoEmpresa(bool empresa);
QString TextoTipo(const QString& tipo);

// The 27 state codes.
const QStringList& SiglasEstados();
