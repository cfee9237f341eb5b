/*
 * Shows a modal progress dialog and hands the long-running job a callback that updates it and
 * answers whether to go on. The callbacks capture this object, so it must outlive the run. The
 * dialog is held by a QPointer because its parent may destroy it while events are processed; a
 * callback then returns false, as after "Cancelar".
 */
#include "modProgressoTroca.h"

#include <QCoreApplication>

ProgressoTrocaJanela::ProgressoTrocaJanela(QWidget* pai, const QString& texto)
    : m_janela(new QProgressDialog(texto, QStringLiteral("Cancelar"), 0, 100, pai))
{
    m_janela->setObjectName(QStringLiteral("frmProgressoTroca"));
    m_janela->setWindowTitle(QStringLiteral("Norvelta"));
    m_janela->setWindowModality(Qt::WindowModal);
    // A short run never shows the window.
    m_janela->setMinimumDuration(500);
    // Reaching 100 must neither hide nor reset the dialog; fechar() ends it.
    m_janela->setAutoClose(false);
    m_janela->setAutoReset(false);
    m_janela->setValue(0);
}

ProgressoTrocaJanela::~ProgressoTrocaJanela()
{
    fechar();
}

ProgressoTroca ProgressoTrocaJanela::funcao()
{
    return [this](qint64 feitas, qint64 total) {
        if (!m_janela)
            return false;
        m_janela->setLabelText(QStringLiteral("%1 de %2 cadastros...").arg(feitas).arg(total));
        // 250 of 1000 gives 25; a zero total would divide by zero.
        m_janela->setValue(total > 0 ? int(feitas * 100 / total) : 0);
        QCoreApplication::processEvents();
        return m_janela && !m_janela->wasCanceled();
    };
}

std::function<bool(qint64)> ProgressoTrocaJanela::funcaoLinhas()
{
    // A 0 to 0 range makes the bar a busy indicator.
    if (m_janela)
        m_janela->setRange(0, 0);
    return [this](qint64 lidas) {
        if (!m_janela)
            return false;
        m_janela->setLabelText(QStringLiteral("%1 linhas lidas...").arg(lidas));
        m_janela->setValue(0);
        QCoreApplication::processEvents();
        return m_janela && !m_janela->wasCanceled();
    };
}

void ProgressoTrocaJanela::fechar()
{
    // Deleting clears the QPointer, so the destructor may call this again.
    if (m_janela)
        delete m_janela.data();
}
