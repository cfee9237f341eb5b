#pragma once
// Access databases (.mdb of Jet 3 and Jet 4, .accdb) as a source of rows, read with
// mdbtools' libmdb, never written: one user table, its column names as the heading and
// each record's values as text (dates in ISO, numbers without thousands separator, texts
// in UTF-8). Binary and OLE columns hold no customer data and are left out.

#include "modImportarClientes.h"

#include <memory>

class FonteAccess : public FonteImportacao
{
public:
    // Throws ErroNorvelta naming the file when it is no Access database, is incomplete,
    // of a version not known, or the table is missing (or, with several and none
    // chosen, listing them).
    explicit FonteAccess(const QString& arquivo, const QString& tabela = {});
    ~FonteAccess() override;
    QStringList Cabecalho() override;
    std::optional<QStringList> Proximo() override;
    // The number of the record last returned (1 is the first), as Access shows it.
    qint64 Linha() const override;
    QString Nome() const override;
    // The table read.
    QString Tabela() const;
    // The user tables, in the order of the catalog.
    QStringList Tabelas() const;
    // The user tables of `arquivo`, none opened; throws as the constructor does on a
    // file that is not a sound Access database.
    static QStringList TabelasDe(const QString& arquivo);
    // Columns left out, each with why ("Foto (OLE)").
    QStringList ColunasIgnoradas() const;

    struct Dados;

private:
    std::unique_ptr<Dados> d;
};

// True for a name ending in .mdb or .accdb, or a file that begins as one does.
bool EhAccess(const QString& arquivo);
