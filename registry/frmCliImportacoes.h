#pragma once
// The recorded imports, newest first, and the undo of a whole one.

#include <QWidget>

class QPushButton;
class QTableWidget;
class Sessao;

class frmCliImportacoes : public QWidget
{
    Q_OBJECT
public:
    explicit frmCliImportacoes(const Sessao& sessao, QWidget* parent = nullptr);

    void CarregarLista();
    QTableWidget* Grade() const { return m_grdImportacoes; }

signals:
    // An import was undone: the open query window searches again.
    void cadastrosImportados();

public slots:
    void cmdDesfazer_Click();

private:
    const Sessao& m_sessao;
    QTableWidget* m_grdImportacoes = nullptr;
    QPushButton* m_cmdDesfazer = nullptr;
};
