#pragma once
// What the CNPJ service found, field by field beside the record's current values; the
// user ticks what goes into the record.

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;

struct CampoAchado {
    QString nome;   // the record window's field, "Nome", "Endereco", ...
    QString rotulo; // shown beside the check box
    QString atual;
    QString achado;
};

class frmCliConsultaCnpj : public QDialog
{
    Q_OBJECT
public:
    // Fields that came empty, or equal to the current value, are not offered.
    explicit frmCliConsultaCnpj(const QList<CampoAchado>& campos, QWidget* parent = nullptr);

    // True when at least one field differs from the record.
    bool TemDiferencas() const { return !m_caixas.isEmpty(); }
    // The names of the ticked fields.
    QStringList Aceitos() const;

private:
    QList<QPair<QString, QCheckBox*>> m_caixas;
};
