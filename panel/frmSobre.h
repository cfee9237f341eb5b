#pragma once
// The About window: product and company data, the one-time company entry, support
// mail and product page.

#include <QDialog>
#include <memory>

namespace Ui
{
class frmSobre;
}

class frmSobre : public QDialog
{
    Q_OBJECT
public:
    explicit frmSobre(QWidget* parent = nullptr);
    ~frmSobre() override;

public slots:
    void cmdAlterarDados_Click();
    void cmdSalvar_Click();
    void cmdSuporte_Click();
    void cmdInternet_Click();

private:
    void mostrarRegistro();

    std::unique_ptr<Ui::frmSobre> ui;
};

// The display form: CNPJ form when the text passes the CNPJ check, CPF form otherwise.
QString FormaCnpjCpf(const QString& texto);
// The support mail link; every text is percent-encoded, so "&", "#" or "%" in a company
// name reach the mail program whole.
QUrl LinkSuporte(const QString& email, const QString& nome, const QString& cnpjCpf);
