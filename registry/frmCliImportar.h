#pragma once
// The import window: a file's columns matched to the customer fields, a preview of what
// would be added and refused, then the write in one transaction.

#include "troca/modImportarClientes.h"
#include "troca/modMapasImportacao.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Sessao;

class frmCliImportar : public QWidget
{
    Q_OBJECT
public:
    explicit frmCliImportar(const Sessao& sessao, QWidget* parent = nullptr);
    ~frmCliImportar() override;

    // Opens `arquivo` as a source and lists its columns (what "Escolher..." does after
    // the dialog); false, with the message shown, when it cannot be read.
    bool CarregarArquivo(const QString& arquivo);
    // The options the window's choices stand for; nullopt, with the message shown, when
    // one field is chosen for two columns.
    std::optional<OpcoesImportacao> Opcoes() const;
    // The combo box of the field chosen for the file's column `coluna` (by its heading).
    QComboBox* CampoDaColunaArquivo(const QString& coluna) const;
    const std::optional<ResultadoImportacao>& UltimoResultado() const { return m_resultado; }

signals:
    // Rows were written: the open query window searches again.
    void cadastrosImportados();

public slots:
    void cmdEscolher_Click();
    void cmdConferir_Click();
    void cmdImportar_Click();
    void cmdSalvarRecusadas_Click();
    void cmdSalvarMapa_Click();
    void cmbMapa_Activated(int indice);

protected:
    // The first opening puts the focus on "Escolher...", the window's first step, so the
    // keyboard (and the labels' Alt+letter) works in it at once.
    void showEvent(QShowEvent* evento) override;

private:
    std::unique_ptr<FonteImportacao> abrirFonte() const;
    void lerColunas();
    void lerMapas();
    // Sets every column's field from the mapping (nullptr: by the headings alone); the
    // mapping's columns the file lacks.
    QStringList combinar(const MapaImportacao* mapa);
    void mostrarResultado(const ResultadoImportacao& r, bool gravado);
    // Runs the import (or its preview) with the progress window; nullopt when it failed
    // (message shown).
    std::optional<ResultadoImportacao> executar(bool gravar);

    const Sessao& m_sessao;
    QString m_arquivo;
    QLineEdit* m_txtArquivo = nullptr;
    QComboBox* m_cmbCodificacao = nullptr;
    QComboBox* m_cmbFolha = nullptr;
    QGridLayout* m_gradeCampos = nullptr;
    QWidget* m_fraCampos = nullptr;
    QList<QPair<QString, QComboBox*>> m_campos;
    QComboBox* m_cmbMapa = nullptr;
    QPushButton* m_cmdSalvarMapa = nullptr;
    QList<MapaImportacao> m_mapas;
    bool m_avisouMapas = false;
    QComboBox* m_cmbDuplicados = nullptr;
    QCheckBox* m_chkCortar = nullptr;
    QPushButton* m_cmdConferir = nullptr;
    QPushButton* m_cmdImportar = nullptr;
    QPushButton* m_cmdSalvarRecusadas = nullptr;
    QLabel* m_lblResultado = nullptr;
    QTableWidget* m_grdRecusadas = nullptr;
    std::optional<ResultadoImportacao> m_resultado;
    bool m_carregando = false;
    bool m_focoInicial = false;
};
