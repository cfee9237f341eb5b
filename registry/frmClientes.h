#pragma once
// The record window: one customer or supplier typed, shown, changed or deleted.

#include "dados/modTabelaClientes.h"

#include <QWidget>
#include <memory>

namespace Ui
{
class frmClientes;
}
class JanelaPrincipal;
class ExibicaoCampo;
class ConsultasCadastro;

class frmClientes : public QWidget
{
    Q_OBJECT
public:
    // `principal` is the registry main window, which shows this window as its child.
    explicit frmClientes(JanelaPrincipal* principal = nullptr, QWidget* parent = nullptr);
    ~frmClientes() override;

    // Mode 0: new record; any other: edit the record intID. Runs the opening and shows
    // the window as a maximised child of the main window.
    void AbrirJanela(unsigned char bytTipo, int intID);

    void LimparCampos();
    void CarregarCliente();

    bool ModoNovo() const { return m_bytTipo == 0; }
    // Closes the window (and its frame in the main window); nothing is saved or asked.
    void Fechar();
    int IdCliente() const { return m_intID; }
    // The state registration check and the CEP and CNPJ lookups of this window.
    ConsultasCadastro* Consultas() const { return m_consultas; }

signals:
    // A change of the record intID was saved with these values.
    void clienteGravado(int intID, const DadosCliente& dados);
    // The record intID was deleted.
    void clienteExcluido(int intID);

public slots:
    void cmdSalvar_Click();
    void cmdExcluir_Click();
    void cmdBuscar_Click();
    void cmdCancelar_Click();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void configurarCampos();
    void optPessoa_Click();
    void filtrarCnpj();
    void validarCnpj();
    DadosCliente dadosDosCampos() const;
    bool testarCampos();
    bool gravar(DadosCliente& dados);
    bool alterar(DadosCliente& dados);
    void mostrarDados(const DadosCliente& d);
    bool codigoEmUso(const QString& codigo);

    std::unique_ptr<Ui::frmClientes> ui;
    JanelaPrincipal* m_principal;
    unsigned char m_bytTipo = 0;
    int m_intID = 0;
    // The record as it was read (edit mode): a save writes what changed since.
    std::optional<LeituraCliente> m_lido;
    ExibicaoCampo* m_exibeCnpj = nullptr;
    ExibicaoCampo* m_exibeCep = nullptr;
    ConsultasCadastro* m_consultas = nullptr;
    void configurarConsultas();
    void mostrarNota(const QString& texto);
};
