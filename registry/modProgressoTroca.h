#pragma once
// The progress window of a long export or import, with "Cancelar".

#include "troca/modExportarClientes.h"

#include <QPointer>
#include <QProgressDialog>
#include <functional>

class ProgressoTrocaJanela
{
public:
    ProgressoTrocaJanela(QWidget* pai, const QString& texto);
    ~ProgressoTrocaJanela();
    ProgressoTrocaJanela(const ProgressoTrocaJanela&) = delete;
    ProgressoTrocaJanela& operator=(const ProgressoTrocaJanela&) = delete;

    // Shows the count and lets the window's messages run; false once cancelled.
    ProgressoTroca funcao();
    // For a run whose total is not known beforehand (an import reads to the end).
    std::function<bool(qint64 lidas)> funcaoLinhas();
    void fechar();

private:
    QPointer<QProgressDialog> m_janela;
};
