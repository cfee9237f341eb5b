#pragma once
// Spreadsheets as a source of rows: XLSX (Office Open XML) and ODS (OpenDocument), read
// from the zip one row at a time with Qt's XML reader. The first sheet, or the one named.
// Every entry's size is checked before it is inflated; a formula cell gives the value
// the spreadsheet last computed (a formula never computed gives its text, which the
// import refuses).

#include "modImportarClientes.h"

#include <memory>

// The largest sheet and the largest table of shared texts, inflated.
inline constexpr qint64 MaximoFolhaPlanilha = qint64(1) << 30;
inline constexpr qint64 MaximoTextosPlanilha = qint64(64) << 20;
// Columns of a sheet read (the rest ignored): more than any customer list has.
inline constexpr int MaximoColunasPlanilha = 256;

class FontePlanilha : public FonteImportacao
{
public:
    // Throws ErroNorvelta naming the file when it is no spreadsheet, is damaged or
    // lacks the sheet.
    explicit FontePlanilha(const QString& arquivo, const QString& folha = {});
    ~FontePlanilha() override;
    QStringList Cabecalho() override;
    std::optional<QStringList> Proximo() override;
    qint64 Linha() const override;
    QString Nome() const override;
    // The sheets' names, in order.
    QStringList Folhas() const;

    struct Dados;

private:
    std::unique_ptr<Dados> d;
};

// True for a name ending in .xlsx or .ods.
bool EhPlanilha(const QString& arquivo);
