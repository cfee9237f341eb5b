#pragma once
// Customers from a file into the table, with the checks of the record window's save:
// each row is accepted or refused with its line and reason; the accepted ones are
// written in one transaction, or, for a preview, written and undone.

#include "modLerCsv.h"
#include "modRegistroImportacoes.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A source of rows: the heading once, then the records with their line numbers.
class FonteImportacao
{
public:
    virtual ~FonteImportacao() = default;
    virtual QStringList Cabecalho() = 0;
    virtual std::optional<QStringList> Proximo() = 0;
    // Where the record last returned began, for messages ("linha 12", "célula A12").
    virtual qint64 Linha() const = 0;
    virtual QString Nome() const = 0;
};

// A CSV file as a source.
class FonteCsv : public FonteImportacao
{
public:
    explicit FonteCsv(const QString& arquivo,
                      CodificacaoCsv codificacao = CodificacaoCsv::Automatica);
    QStringList Cabecalho() override;
    std::optional<QStringList> Proximo() override { return m_leitor.Proximo(); }
    qint64 Linha() const override { return m_leitor.Linha(); }
    QString Nome() const override { return m_nome; }

private:
    LeitorCsv m_leitor;
    QString m_nome;
};

// The column of Clientes a heading stands for (accent- and case-blind, the names people
// use); empty when none.
QString ColunaDoCabecalho(const QString& cabecalho);

enum class Duplicados { Importar, Pular };

struct OpcoesImportacao {
    // Column of Clientes -> heading of the file; headings not named are matched by name.
    QMap<QString, QString> campos;
    // Headings left out: not matched by their name (absent ones are no error).
    QStringList ignoradas;
    Duplicados duplicados = Duplicados::Importar;
    // Texts longer than their field are cut instead of refused.
    bool cortarLongos = false;
    // Recorded with the import; the source's name when empty.
    AutorImportacao autor;
    QString origem;
};

struct LinhaRecusada {
    qint64 linha = 0;
    QString motivo;
    QStringList valores;
};

struct ResultadoImportacao {
    qint64 lidas = 0;
    qint64 importadas = 0;
    qint64 puladas = 0;    // possible duplicates skipped on request
    qint64 duplicadas = 0; // CNPJ/CPF already registered (imported or skipped)
    QList<LinhaRecusada> recusadas;
    // Rows imported all the same, with what the user may want to check (an IE that
    // fails its state's rule).
    QList<LinhaRecusada> avisos;
    qint64 importacao = 0; // number in the record of imports; 0 when nothing was written
    QStringList cabecalho;
    QMap<QString, QString> mapeamento; // column -> heading used
    bool cancelada = false;
};

// Reads the whole source, checks every row and writes the accepted ones in one
// transaction; `gravar` false undoes them at the end (the preview). Throws ErroNorvelta
// for a source that cannot be read: then nothing is written.
ResultadoImportacao ImportarClientes(FonteImportacao& fonte, const OpcoesImportacao& opcoes,
                                     bool gravar,
                                     const std::function<bool(qint64 lidas)>& progresso = {});

// The refused rows as a CSV file to correct and import again: the file's heading, its
// values, and the reason in a last column.
void GravarRecusadas(const ResultadoImportacao& r, const QString& arquivo);
