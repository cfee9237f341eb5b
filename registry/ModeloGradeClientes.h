#pragma once
// The rows of the query window's grid: a read-only model over the customers a search
// returned, read once per search. The record's identifier travels as a data role, so
// the grid shows (and a screen reader reads) only what the user sees.

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QVector>

class RecordSet;

struct LinhaGradeCliente {
    qint64 id = 0;
    QString tipo; // "C", "F" or "A"
    bool empresa = false;
    QString codigo;
    QString nome;
    QString telefones;
    QDate nascimento;
};

class ModeloGradeClientes : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Coluna { ColTipo, ColEmpresa, ColCodigo, ColNome, ColTelefones, ColNascimento, Colunas };
    // The record's intID, as a qlonglong.
    static constexpr int PapelId = Qt::UserRole + 1;

    explicit ModeloGradeClientes(QObject* parent = nullptr);

    // The rows of a result with the grid's columns, at most `maximo`, in its order.
    void Carregar(RecordSet& rs, int maximo);
    void Limpar();
    // The letter shown for a strTipo value.
    static QString LetraTipo(const QString& tipo);

    qint64 Id(int linha) const;
    // Row of a record, -1 when not listed.
    int LinhaDoId(qint64 id) const;
    // New values in the row's place: no new sort.
    void Substituir(int linha, const LinhaGradeCliente& dados);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao,
                        int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    // Stable: equal values keep the search's order. A birth date sorts by date, rows
    // without one first; the other columns as GradeNorvelta sorts texts and numbers.
    void sort(int coluna, Qt::SortOrder ordem = Qt::AscendingOrder) override;

private:
    QString texto(const LinhaGradeCliente& l, int coluna) const;
    QVector<LinhaGradeCliente> m_linhas;
};
