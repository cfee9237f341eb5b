#pragma once
// The record window's help with Brazilian data: the state registration checked and
// shown in its state's punctuation, the address filled from a typed CEP, the company's
// data fetched by its CNPJ. The window keeps its own slots; this object only watches
// the fields it is given.

#include "modRespostasConsulta.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class ConsultaServico;
class Ocupado;

struct CamposConsulta {
    QWidget* janela = nullptr;
    QRadioButton* optJuridica = nullptr;
    QLineEdit* txtNome = nullptr;
    QLineEdit* txtCnpj = nullptr;
    QLineEdit* txtIe = nullptr;
    QLineEdit* txtEndereco = nullptr;
    QLineEdit* txtBairro = nullptr;
    QLineEdit* txtCidade = nullptr;
    QComboBox* cmbEstado = nullptr;
    QLineEdit* txtCEP = nullptr;
    QLineEdit* txtTelefones = nullptr;
    QLineEdit* txtEmail = nullptr;
    QPushButton* cmdConsultarCnpj = nullptr;
    // The CNPJ/CPF and the CEP as typed (the boxes may show their display forms).
    std::function<QString()> lerCnpj;
    std::function<QString()> lerCep;
    std::function<void(const QString&)> definirCep;
};

class ConsultasCadastro : public QObject
{
    Q_OBJECT
public:
    explicit ConsultasCadastro(const CamposConsulta& campos, QObject* parent = nullptr);
    ~ConsultasCadastro() override;

    // The state registration as typed, whichever form the box shows.
    QString ValorIe() const;
    void DefinirIe(const QString& valor);

    // The last status-bar note (empty when none).
    QString UltimaNota() const { return m_ultimaNota; }
    bool ConsultandoCep() const;
    bool ConsultandoCnpj() const;

    // Checks the registration of a company against the chosen state; the text stays.
    void ValidarIe();

signals:
    // A short note for the status bar of the main window.
    void nota(const QString& texto);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void exibirIe();
    void cepEditado(const QString& texto);
    void cepRespondido(const QJsonObject& resposta);
    void cnpjRespondido(const QJsonObject& resposta);
    void consultaFalhou(const QString& texto);
    void consultarCnpj();
    void atualizarBotaoCnpj();
    void terminarEspera();
    void anotar(const QString& texto);
    QString cnpjConsultavel() const;

    CamposConsulta m_campos;
    ConsultaServico* m_cep = nullptr;
    ConsultaServico* m_cnpj = nullptr;
    std::unique_ptr<Ocupado> m_ocupado;
    // The registration as typed and the form the box shows while it is not edited.
    QString m_ieBruto;
    QString m_ieExibido;
    QString m_cepConsultado;
    QString m_cepPerguntado;
    int m_maximoIe = 15;
    bool m_cnpjLigada = false;
    QString m_ultimaNota;
};
