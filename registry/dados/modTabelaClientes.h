#pragma once
// The customer table Clientes of "dbClientes": one record read, written or deleted.

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

// One customer row. Text is kept as typed (already trimmed by the record window); an
// empty optional text is written as null, an empty CNPJ/CPF as empty text.
struct DadosCliente {
    bool ativo = true;
    QString codigo;
    bool empresa = false;
    QString nome;
    QDate nascimento; // invalid: no birth date (null)
    QString tipo;     // '1' customer, '2' supplier, '3' both
    QString cnpjCpf;
    QString ieRg;
    QString docs;
    QString endereco;
    QString bairro;
    QString cidade;
    QString estado;
    QString cep;
    QString telefones;
    QString contato;
    QString email;
    QString site;
    QString banco;
    QString agencia;
    QString conta;
    QString extras;
};

// The record with this identifier; nothing when it does not exist.
std::optional<DadosCliente> LerCliente(int intID);

// A record as a window read it: its values, and what the engine held column by column
// (in the order of ParametrosCliente), which a change later compares against.
struct LeituraCliente {
    DadosCliente dados;
    QVariantList gravado;
};
std::optional<LeituraCliente> LerClienteGravado(int intID);

// The field of the record window that a column of ParametrosCliente comes from, as the
// user reads it ("Telefones").
QString NomeCampoCliente(int coluna);

// Copies one column of ParametrosCliente from one record to another.
void CopiarColunaCliente(DadosCliente& destino, const DadosCliente& origem, int coluna);

// The columns of ParametrosCliente whose values differ between two records.
QList<int> ColunasDiferentes(const DadosCliente& a, const DadosCliente& b);

struct AlteracaoCliente {
    enum Resultado { Gravada, Excluido, Conflito } resultado = Gravada;
    // Conflict: the record as stored now, and the columns that both this change and
    // another writer changed since `lido`.
    std::optional<LeituraCliente> atual;
    QList<int> conflitos;
};

// Writes only the columns in which `novo` differs from `lido`, and only while the row
// still holds, in those columns, what `lido` read: a change that another workstation
// saved in between is never overwritten. Changes of other columns made meanwhile stay.
// A code already used by another active record throws ErroBanco of type Restricao.
AlteracaoCliente AlterarCliente(int intID, const LeituraCliente& lido, const DadosCliente& novo);

// Code of the most recently inserted active record that has one; null when none.
QString UltimoCodigoCliente();

// Name of the first active record, other than `excetoId` (0: none excepted), whose code
// equals `codigo`; null when there is none.
QString NomeComCodigo(const QString& codigo, int excetoId);

// True when some record, active or not, holds this CNPJ/CPF.
bool CnpjCpfCadastrado(const QString& numero);

// Writes a new row; intID is assigned by the database.
void InserirCliente(const DadosCliente& dados);

// Rewrites every column but intID; false when the row no longer exists.
bool AtualizarCliente(int intID, const DadosCliente& dados);

// Deletes the row; returns the number of rows removed.
int ExcluirCliente(int intID);

// Columns the query grid reads; the index of GarantirIndiceConsulta covers them.
inline const QString ColunasGradeClientes =
    QStringLiteral("intID, strTipo, blnEmpresa, strCodigo, strNome, strTelefones, datNascimento");

// The selections order by strNomeOrdem, the folded name (lower case, no accents) that
// insert and update write beside strNome, so that an index of plain binary order gives
// the order Brazilian users expect and any SQLite tool can still write the file. This
// adds the column and its covering index to an older database, and fills the column of
// rows that other tools wrote. A failure (read-only or busy file) is ignored: the
// selections stay correct without it, only slower.
void GarantirIndiceConsulta();

// Gives an older database file (never a server's) the record of imports and the index of
// CNPJ/CPF. Throws ErroBanco when the file cannot be written.
void GarantirTabelasNovas();

// Gives an older database file the index that keeps a code to one active record. False
// when it cannot: the file holds a code twice among active records, or is read-only.
bool GarantirCodigoUnico();

// Gives rows that other tools wrote their folded name; every search calls it first. On a
// file it looks again only once the file has been written since it last found none.
void CompletarOrdemNomes();

// The record in the current row of a "Select *" of Clientes.
class RecordSet;
DadosCliente DadosClienteDaLinha(const RecordSet& rs);

// The bound values of insert and update, in the column order of both statements.
QVariantList ParametrosCliente(const DadosCliente& dados);
