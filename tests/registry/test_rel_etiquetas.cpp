// The address labels window: measures read and stored, the selection, the label
// text, two labels per row and their placement on the page from the sheet measures.

#include "RegistrosTeste.h"
#include "SuporteJanelas.h"

#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"
#include "modUltimaPasta.h"
#include "relatorio/DesenhoRelatorio.h"
#include "relatorios/frmCliEtiquetas.h"
#include "relatorios/modEtiquetas.h"
#include "relatorios/modFiltrosRelatorio.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUrl>

namespace
{

// The same message serves all nine rows of medidaInvalidaNaoGeraNemGrava. It is compared letter
// for letter, so it must follow the window's wording, spelling included.
const QString Invalido = QStringLiteral("Dados Inválido para configuração da Etiqueta!");

// setText does not emit textEdited, the signal QLineEdit sends for a user's typing. Where the
// typing itself matters, modeloDeFolhaPreencheMedidas sends real keys instead.
void digitar(QWidget* janela, const char* campo, const QString& texto)
{
    Controle<QLineEdit>(janela, QLatin1String(campo))->setText(texto);
}

// Takes 567 twips to the centimetre (1440 / 2,54 is about 566,93) and rounds to the nearest: 2,54
// cm gives 1440,18 and so 1440. Because of the rounding, it matters whether a sum is converted
// once or part by part.
int twips(double cm)
{
    return qRound(cm * 567.0);
}

// The tests read the result by position: 0 is Etq_MargLateral, 1 Etq_DistHorizontal, 3
// Etq_DistVertical and 5 Etq_Altura, so the order of the names must not change. Comparing a list
// taken before a run with one taken after shows whether anything was stored.
QVariantList etiquetaGravada()
{
    RecordSet rs = AbrirRegistros(QStringLiteral("select * from Etiqueta"), BancoSistema);
    QVariantList v;
    for (const char* c : {"Etq_MargLateral", "Etq_DistHorizontal", "Etq_MargSuperior",
                          "Etq_DistVertical", "Etq_Largura", "Etq_Altura", "Etq_Linha"})
        v << rs.Campo(QLatin1String(c));
    return v;
}

} // namespace

// Some tests fill the window, call Pesquisar and examine the preview it leaves; others call
// LerMedida, TextoEtiqueta or MontarRelatorioEtiquetas directly, so a failure can be placed in the
// window, the text or the layout. Measures are typed in centimetres with a decimal comma, stored
// as numbers in the table Etiqueta, and placed on the page in twips. Each test has its own
// installation, so stored measures and customers never pass from one to the next.
class TesteRelEtiquetas : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_inst = std::make_unique<InstalacaoTeste>();
        m_ui = std::make_unique<InterfaceRoteirizada>();
    }
    void cleanup()
    {
        // Forms made with new and previews may still be open, so they are closed while the
        // interface and the installation still exist.
        FecharJanelas();
        m_ui.reset();
        m_inst.reset();
    }

    void aberturaMostraMedidasGravadasEFiltrosIniciais()
    {
        frmCliEtiquetas janela;
        janela.show();
        QCOMPARE(janela.windowTitle(), QStringLiteral("Etiquetas"));
        // These seven values are what a new installation holds in Etiqueta. Other tests count on
        // them, for instance for the 0,40 and 1,27 in ajusteDaImpressoraDeslocaTudoEFicaNoUsuario.
        QCOMPARE(Controle<QLineEdit>(&janela, "txtMgLat")->text(), QStringLiteral("0,40"));
        QCOMPARE(Controle<QLineEdit>(&janela, "txtDstHorz")->text(), QStringLiteral("0,47"));
        QCOMPARE(Controle<QLineEdit>(&janela, "txtMgSup")->text(), QStringLiteral("1,27"));
        QCOMPARE(Controle<QLineEdit>(&janela, "txtDstVert")->text(), QStringLiteral("0,00"));
        QCOMPARE(Controle<QLineEdit>(&janela, "txtLargura")->text(), QStringLiteral("10,16"));
        QCOMPARE(Controle<QLineEdit>(&janela, "txtAltura")->text(), QStringLiteral("2,54"));
        QCOMPARE(Controle<QLineEdit>(&janela, "txtLinhas")->text(), QStringLiteral("10"));
        QVERIFY(Controle<QLineEdit>(&janela, "txtLinhas")->isHidden());
        QCOMPARE(Controle<QComboBox>(&janela, "cmbModelo")->currentText(),
                 QStringLiteral("6181 (Carta)"));
        QCOMPARE(Controle<QComboBox>(&janela, "cmbTipo")->currentText(), QStringLiteral("Todos"));
        QCOMPARE(Controle<QComboBox>(&janela, "cmbTipoEmp")->currentText(),
                 QStringLiteral("Física/Jurídica"));
        QCOMPARE(Controle<QComboBox>(&janela, "cmbAtivo")->currentText(), QStringLiteral("Ativos"));
        // Index -1 means that nothing is chosen, unlike the three combos above, which start on a
        // named entry.
        QCOMPARE(Controle<QComboBox>(&janela, "cmbEstado")->currentIndex(), -1);
        QCOMPARE(Controle<QComboBox>(&janela, "cmbEstado")->count(), 28);
        QVERIFY(!Controle<QCheckBox>(&janela, "chkNiver")->isChecked());
        QCOMPARE(Controle<QPushButton>(&janela, "cmdPesquisar")->toolTip(),
                 QStringLiteral(" Gerar visualização das etiquetas "));
        QCOMPARE(janela.focusWidget(), Controle<QLineEdit>(&janela, "txtCodigo"));
    }

    // Labels are filled left to right in name order. The three customers are inserted out of order
    // and must come out as Ana and Bruno on the first row and Carla on the second, beside an empty
    // label.
    void tresClientesDuasLinhasETerceiroSozinho()
    {
        for (const char* n : {"Carla", "Ana", "Bruno"})
            InserirClienteTeste(ClienteTeste(QLatin1String(n)));
        // Made with new because the window is deleted after a successful Pesquisar, which an
        // object on the stack would not allow. The QPointer then reads null.
        QPointer<frmCliEtiquetas> janela = new frmCliEtiquetas;
        janela->show();
        digitar(janela, "txtMgLat", QStringLiteral("0,47"));
        digitar(janela, "txtLargura", QStringLiteral("10,16"));
        digitar(janela, "txtDstHorz", QStringLiteral("0,32"));
        digitar(janela, "txtAltura", QStringLiteral("2,54"));
        digitar(janela, "txtDstVert", QStringLiteral("0,50"));
        digitar(janela, "txtMgSup", QStringLiteral("1,20"));
        janela->Pesquisar();
        QVERIFY2(m_ui->mensagens().isEmpty(), qPrintable(m_ui->mensagens().join(u'|')));
        // The preview must be fetched before ProcessarExclusoes, since the window that gives
        // access to it is gone afterwards. The test on janela covers a window deleted already
        // during Pesquisar.
        VisualizacaoRelatorio* prev = janela ? janela->Visualizacao() : nullptr;
        ProcessarExclusoes();
        QVERIFY2(!janela, "a janela de etiquetas fecha depois da visualização");
        QVERIFY(prev);
        QCOMPARE(prev->windowTitle(), QStringLiteral("Visualização das Etiquetas"));
        QVERIFY(prev->windowState() & Qt::WindowMaximized);

        const Paginacao& pg = prev->paginacao();
        QCOMPARE(pg.Paginas(), 1);
        const auto esq = pg.Itens(QStringLiteral("txtEtiqueta001"));
        const auto dir = pg.Itens(QStringLiteral("txtEtiqueta002"));
        QCOMPARE(esq.size(), 2);
        QCOMPARE(dir.size(), 2);
        QVERIFY(esq[0].texto.startsWith(QStringLiteral("Ana\r\n")));
        QVERIFY(dir[0].texto.startsWith(QStringLiteral("Bruno\r\n")));
        QVERIFY(esq[1].texto.startsWith(QStringLiteral("Carla\r\n")));
        QCOMPARE(dir[1].texto, QString());
        // Left at ML, right at ML + W + DH, rows H + DV apart, first row under the top margin.
        QCOMPARE(esq[0].retangulo, QRect(twips(0.47), twips(1.20), twips(10.16), twips(2.54)));
        // The sum is converted once: 10,95 cm is 6208,65 twips and gives 6209. Converting the
        // three parts one by one would give 266 + 5761 + 181 = 6208, one twip short.
        QCOMPARE(dir[0].retangulo.left(), twips(0.47 + 10.16 + 0.32));
        QCOMPARE(dir[0].retangulo.left(), twips(10.95));
        QCOMPARE(esq[1].retangulo.top() - esq[0].retangulo.top(), twips(2.54 + 0.50));
        // The top margin of the sheet is the height of the page header, and the side margin is
        // part of each label's position. The report's own margins must therefore be 0, or both
        // would count twice.
        QCOMPARE(prev->relatorio().cabecalhoPagina.altura, twips(1.20));
        QCOMPARE(prev->relatorio().margemEsquerda, 0);
        QCOMPARE(prev->relatorio().margemSuperior, 0);
        // Stored only now, as typed.
        const QVariantList g = etiquetaGravada();
        // The typed 0,47, 0,32 and 0,50 differ from the 0,40, 0,47 and 0,00 of a new installation,
        // so an untouched row cannot pass.
        QCOMPARE(g[0].toDouble(), 0.47);
        QCOMPARE(g[1].toDouble(), 0.32);
        QCOMPARE(g[3].toDouble(), 0.50);
    }

    void exemploDaFolha()
    {
        // 0,47 / 10,16 / 0,32 cm puts the right label at 10,95 cm; 2,54 cm rows are 1440 twips.
        InserirClienteTeste(QStringLiteral("Ana"));
        // The values stand in the same order as in etiquetaGravada: side margin, horizontal
        // distance, top margin, vertical distance, width, height and rows.
        MedidasEtiqueta m{0.47, 0.32, 1.27, 0, 10.16, 2.54, 10};
        const auto r =
            MontarRelatorioEtiquetas(TabelaEtiquetas(AbrirRegistros(
                                         QStringLiteral("select * from Clientes"), BancoClientes)),
                                     m);
        QCOMPARE(r->detalhe.Item(QStringLiteral("txtEtiqueta002")).esquerda, twips(10.95));
        QCOMPARE(r->detalhe.altura, 1440);
        QCOMPARE(r->cabecalhoPagina.altura, twips(1.27));
        // The two columns end at 21,11 cm: wider than A4, so the sheet goes on Letter.
        QCOMPARE(r->TamanhoPapel(), QSize(12240, 15840));
        QVERIFY(r->largura >= 11895);
        // Checked again on the placed item, because a page margin added by Paginar would shift it
        // although its position in the detail band is right.
        QCOMPARE(r->Paginar().Itens(QStringLiteral("txtEtiqueta002"))[0].retangulo.left(),
                 twips(10.95));
    }

    void folhasComunsNaPaginaCerta_data()
    {
        // An index into ModelosFolha, so these rows must be changed when a sheet is put in or
        // moved in that list.
        QTest::addColumn<int>("modelo");
        QTest::addColumn<QSize>("papel");
        QTest::addColumn<int>("linhas");
        // Paper sizes are in twips, 1440 to the inch: 12240 x 15840 is Letter, 8,5 by 11 inches,
        // and 11906 x 16838 is A4.
        QTest::newRow("6181 Carta") << 0 << QSize(12240, 15840) << 10;
        QTest::newRow("6184 Carta") << 3 << QSize(12240, 15840) << 3;
        QTest::newRow("A4254") << 4 << QSize(11906, 16838) << 11;
        QTest::newRow("A4263") << 6 << QSize(11906, 16838) << 7;
        QTest::newRow("A4265") << 8 << QSize(11906, 16838) << 4;
    }
    void folhasComunsNaPaginaCerta()
    {
        // Every sheet's rows fit its paper, and not one row more.
        QFETCH(int, modelo);
        QFETCH(QSize, papel);
        QFETCH(int, linhas);
        // Forty rows are more than the fullest sheet here takes, which is 11, so the first page is
        // filled and its count is the true limit of the sheet.
        QVector<QVector<QVariant>> dados(40, {QStringLiteral("a"), QStringLiteral("b")});
        const auto r = MontarRelatorioEtiquetas(
            RecordSet({QStringLiteral("strDados001"), QStringLiteral("strDados002")}, dados),
            ModelosFolha()[modelo].medidas);
        const Paginacao pg = r->Paginar();
        QCOMPARE(pg.papel, papel);
        QCOMPARE(pg.Itens(QStringLiteral("txtEtiqueta001"), 0).size(), linhas);
        // Only the right column can run over the right edge of the paper, so it is the one
        // measured.
        for (const ItemColocado& c : pg.Itens(QStringLiteral("txtEtiqueta002")))
            QVERIFY(c.retangulo.right() < papel.width());
    }

    void modeloDeFolhaPreencheMedidas()
    {
        frmCliEtiquetas janela;
        auto* modelo = Controle<QComboBox>(&janela, "cmbModelo");
        QCOMPARE(modelo->count(), 10);
        QCOMPARE(modelo->itemText(0), QStringLiteral("Personalizado"));
        const int a4262 = modelo->findText(QStringLiteral("A4262 (A4)"));
        // Index 0 is "Personalizado", which is no sheet, and findText returns -1 for a missing
        // text; both are ruled out here.
        QVERIFY(a4262 > 0);
        modelo->setCurrentIndex(a4262);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        emit modelo->activated(a4262);
        QCOMPARE(Controle<QLineEdit>(&janela, "txtLargura")->text(), QStringLiteral("9,90"));
        QCOMPARE(Controle<QLineEdit>(&janela, "txtAltura")->text(), QStringLiteral("3,39"));
        QCOMPARE(Controle<QLineEdit>(&janela, "txtMgSup")->text(), QStringLiteral("1,29"));
        QCOMPARE(Controle<QLineEdit>(&janela, "txtMgLat")->text(), QStringLiteral("0,47"));
        QCOMPARE(Controle<QLineEdit>(&janela, "txtDstHorz")->text(), QStringLiteral("0,26"));
        // The hidden row count changes with the sheet too. Eight rows of 3,39 cm under a top
        // margin of 1,29 cm end at 28,41 cm, inside the 29,7 cm of A4.
        QCOMPARE(Controle<QLineEdit>(&janela, "txtLinhas")->text(), QStringLiteral("8"));
        // A typed measure makes the sheet one of the user's own.
        auto* altura = Controle<QLineEdit>(&janela, "txtAltura");
        altura->setFocus();
        // With the old text selected the keys replace it; otherwise they would be added to "3,39".
        altura->selectAll();
        QTest::keyClicks(altura, QStringLiteral("3,40"));
        QCOMPARE(modelo->currentText(), QStringLiteral("Personalizado"));
    }

    void medidaInvalidaNaoGeraNemGrava_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        // An empty box is an error and is not read as 0, which would be a valid value for a
        // distance.
        QTest::newRow("vazia") << "txtAltura"
                               << "";
        QTest::newRow("não número") << "txtMgSup"
                                    << "1,,2";
        // With the stored 0,40 and 0,47 this needs 0,40 + 11 + 0,47 + 11 = 22,87 cm, more than the
        // 21,59 cm of Letter, the wider of the two papers.
        QTest::newRow("além da largura") << "txtLargura"
                                         << "11,00";
        // LerMedida accepts a minus sign, as leituraDaMedida shows, and the printer offset needs
        // it. Negative distances and margins must therefore be refused by a check of their own.
        QTest::newRow("distância negativa") << "txtDstVert"
                                            << "-0,5";
        QTest::newRow("distância horizontal negativa") << "txtDstHorz"
                                                       << "-0,5";
        QTest::newRow("margem negativa") << "txtMgLat"
                                         << "-1";
        QTest::newRow("altura zero") << "txtAltura"
                                     << "0";
        // One row of 30 cm is taller than Letter (27,94 cm) and A4 (29,7 cm), even before the top
        // margin is added.
        QTest::newRow("linha maior que a página") << "txtAltura"
                                                  << "30";
        QTest::newRow("ajuste não número") << "txtAjusteHorz"
                                           << "x";
    }
    void medidaInvalidaNaoGeraNemGrava()
    {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        // With an active customer in the base the refusal can only come from the measure, not from
        // an empty selection.
        InserirClienteTeste(QStringLiteral("Ana"));
        const QVariantList antes = etiquetaGravada();
        QPointer<frmCliEtiquetas> janela = new frmCliEtiquetas;
        janela->show();
        digitar(janela, qPrintable(campo), texto);
        janela->Pesquisar();
        ProcessarExclusoes();
        // The opposite of a successful run: the window must stay open, with the wrong text still
        // in its box, so that the user can correct it.
        QVERIFY(janela);
        QVERIFY(janela->isVisible());
        QCOMPARE(m_ui->mensagens(), QStringList{Invalido});
        QCOMPARE(m_ui->eventos[0].icone, Icone::Erro);
        QVERIFY(!janela->Visualizacao());
        QVERIFY(QApplication::topLevelWidgets().count(janela.data()) == 1);
        QCOMPARE(JanelasVisiveis<VisualizacaoRelatorio>(), 0);
        // Not even the valid measures may be stored when one of them is refused.
        QCOMPARE(etiquetaGravada(), antes);
        QCOMPARE(Controle<QLineEdit>(janela, qPrintable(campo))->text(), texto);
    }

    void leituraDaMedida_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::addColumn<bool>("valida");
        QTest::newRow("vírgula") << "2,5" << 2.5 << true;
        QTest::newRow("inteiro") << "3" << 3.0 << true;
        QTest::newRow("negativa") << "-0,25" << -0.25 << true;
        QTest::newRow("brancos") << " 1,75 " << 1.75 << true;
        // The point is the thousands separator, and "1.5" is not a proper group of thousands. It
        // is refused rather than read as 1,5 or 15.
        QTest::newRow("ponto de milhar") << "1.5" << 0.0 << false;
        QTest::newRow("vazia") << "" << 0.0 << false;
        QTest::newRow("letras") << "abc" << 0.0 << false;
    }
    void leituraDaMedida()
    {
        QFETCH(QString, texto);
        QFETCH(double, valor);
        QFETCH(bool, valida);
        const auto v = LerMedida(texto);
        QCOMPARE(v.has_value(), valida);
        // The value of a refused text is never read, as dereferencing an empty optional is
        // undefined; the 0.0 in those rows only fills the column.
        if (valida)
            QCOMPARE(*v, valor);
    }

    void medidaComVirgulaGravadaComPonto()
    {
        InserirClienteTeste(QStringLiteral("Ana"));
        {
            QPointer<frmCliEtiquetas> janela = new frmCliEtiquetas;
            digitar(janela, "txtAltura", QStringLiteral("2,5"));
            janela->Pesquisar();
            ProcessarExclusoes();
            QVERIFY(!janela);
        }
        QCOMPARE(etiquetaGravada()[5].toDouble(), 2.5);
        // The cast makes the database write the number out itself, so the test sees the stored
        // form, "2.5" with a point, while a new window shows it as "2,50".
        QCOMPARE(
            AbrirRegistros(QStringLiteral("select cast(Etq_Altura as text) as t from Etiqueta"),
                           BancoSistema)
                .Campo(QStringLiteral("t"))
                .toString(),
            QStringLiteral("2.5"));
        frmCliEtiquetas outra;
        QCOMPARE(Controle<QLineEdit>(&outra, "txtAltura")->text(), QStringLiteral("2,50"));
    }

    void nenhumClienteAvisaENadaMuda()
    {
        // The window starts with "Ativos" selected, so an inactive customer leaves the selection
        // empty although the table is not.
        InserirClienteTeste(ClienteTeste(QStringLiteral("Ana")).ativo(false));
        const QVariantList antes = etiquetaGravada();
        QPointer<frmCliEtiquetas> janela = new frmCliEtiquetas;
        // A valid height that differs from the stored 2,54. The unchanged row below proves that
        // measures are stored only once customers have been found.
        digitar(janela, "txtAltura", QStringLiteral("3"));
        janela->Pesquisar();
        ProcessarExclusoes();
        QVERIFY(janela);
        QCOMPARE(m_ui->mensagens(),
                 QStringList{QStringLiteral("Nenhum cadastro localizado para esses paramêtros!\r\n"
                                            "Por favor, refaça sua pesquisa!")});
        QCOMPARE(m_ui->eventos[0].icone, Icone::Informacao);
        QCOMPARE(etiquetaGravada(), antes);
    }

    // A missing part takes its separator with it: " - " goes with the bairro, " / " with the cep
    // and "-" with the estado. The rows leave the parts out singly and together, so no stray
    // separator can remain.
    void textoDaEtiqueta_data()
    {
        QTest::addColumn<QString>("bairro");
        QTest::addColumn<QString>("cep");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("esperado");
        const QString cep = QStringLiteral("13000-000");
        const QString sp = QStringLiteral("SP");
        QTest::newRow("com bairro") << QStringLiteral("Centro") << cep << sp
                                    << "Ana\r\nRua Ana, 10 - Centro\r\n13000-000 / Campinas-SP";
        QTest::newRow("sem bairro")
            << QString() << cep << sp << "Ana\r\nRua Ana, 10\r\n13000-000 / Campinas-SP";
        QTest::newRow("sem cep") << QString() << QString() << sp
                                 << "Ana\r\nRua Ana, 10\r\nCampinas-SP";
        // Blanks alone must count as no cep, or the line would begin with blanks and " / " before
        // the city.
        QTest::newRow("cep em branco")
            << QString() << QStringLiteral("  ") << sp << "Ana\r\nRua Ana, 10\r\nCampinas-SP";
        QTest::newRow("sem estado")
            << QString() << cep << QString() << "Ana\r\nRua Ana, 10\r\n13000-000 / Campinas";
        QTest::newRow("sem cep nem estado")
            << QString() << QString() << QString() << "Ana\r\nRua Ana, 10\r\nCampinas";
    }
    void textoDaEtiqueta()
    {
        QFETCH(QString, bairro);
        QFETCH(QString, cep);
        QFETCH(QString, estado);
        QFETCH(QString, esperado);
        InserirClienteTeste(ClienteTeste(QStringLiteral("Ana"))
                                .endereco(QStringLiteral("Rua Ana, 10"))
                                .bairro(bairro)
                                .cep(cep)
                                .estado(estado)
                                .cidade(QStringLiteral("Campinas")));
        const RecordSet rs =
            AbrirRegistros(QStringLiteral("select * from Clientes"), BancoClientes);
        QCOMPARE(TextoEtiqueta(rs), esperado);
    }

    void textoLongeDaBordaDaEtiqueta_data()
    {
        QTest::addColumn<QString>("texto");
        QString cheio;
        for (int i = 0; i < 8; ++i)
            cheio += QStringLiteral("WWWWWW WWWWWWW WWWWWW WWWWWWW WWWWWW\r\n");
        // Wider and taller than the label: cut at its inner margin.
        QTest::newRow("maior que a etiqueta") << cheio;
        // Fits: drawn without a cut, accents and descenders still inside the margin.
        QTest::newRow("cabe, com acentos") << QStringLiteral(
            "ÁGATA ÇÉLIA ÊNIO ÍGOR ÓSCAR ÚRSULA\r\nRua Jequitibá, 1.234 - Jardim Ypê\r\n"
            "13000-000 / Águas de São Pedro-SP");
        // One line of a width near the label's own.
        QTest::newRow("linha justa") << QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    }

    void textoLongeDaBordaDaEtiqueta()
    {
        QFETCH(QString, texto);
        // Both labels get the same text, but only the left one is measured below.
        QVector<QVector<QVariant>> linhas{{texto, texto}};
        const auto r = MontarRelatorioEtiquetas(
            RecordSet({QStringLiteral("strDados001"), QStringLiteral("strDados002")}, linhas),
            ModelosFolha()[0].medidas);
        // Names the font to use, so that the widths do not depend on which fonts the machine would
        // choose by itself.
        r->fonteSubstituta = QStringLiteral("DejaVu Sans");
        const Paginacao pg = r->Paginar();
        const QRect etiqueta = pg.Itens(QStringLiteral("txtEtiqueta001"))[0].retangulo;
        constexpr int dpi = 300;
        const QImage img = RenderizarPagina(*r, pg, 0, dpi);
        // At 300 dots per inch 1440 twips are 300 pixels, so a label 2,54 cm high covers 300 rows
        // of the picture. Inside the lambda the parameter hides the function twips.
        auto px = [&](int twips) { return qRound(twips * dpi / 1440.0); };
        const QRect dentro(px(etiqueta.left()), px(etiqueta.top()), px(etiqueta.width()),
                           px(etiqueta.height()));
        // The label without its inner margin RecuoEtiqueta, widened again by one pixel on each
        // side to allow for rounding to whole pixels.
        const QRect miolo = dentro.adjusted(px(RecuoEtiqueta) - 1, px(RecuoEtiqueta) - 1,
                                            -px(RecuoEtiqueta) + 1, -px(RecuoEtiqueta) + 1);
        int tinta = 0;
        int fora = 0;
        for (int y = dentro.top(); y <= dentro.bottom(); ++y)
            for (int x = dentro.left(); x <= dentro.right(); ++x)
                if (qGray(img.pixel(x, y)) < 200) {
                    ++tinta;
                    if (!miolo.contains(x, y))
                        ++fora;
                }
        // A blank picture would have no ink outside the margin either, so the next check means
        // something only when text was drawn.
        QVERIFY(tinta > 0);
        QCOMPARE(fora, 0);
    }

    void ultimaLinhaInteira_data()
    {
        QTest::addColumn<int>("modelo");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("endereco");
        QTest::addColumn<QString>("bairro");
        // True when the text cannot fit whole and must be shortened with an ellipsis. The two rows
        // with both fields long differ in this only because of the sheet: index 0 has to cut,
        // index 2 does not.
        QTest::addColumn<bool>("encurta");
        const QString nomeLongo = QStringLiteral(
            "Associação dos Produtores Rurais e Cooperados do Vale do Ribeira e do Litoral Sul "
            "Paulista");
        const QString enderecoLongo = QStringLiteral(
            "Rodovia Régis Bittencourt, Quilômetro 449, Galpão 12, Setor de Armazéns Gerais, "
            "Portão 3");
        QTest::newRow("cabe") << 0 << "Ana Souza"
                              << "Rua Ana, 10"
                              << "Centro" << false;
        QTest::newRow("nome longo") << 0 << nomeLongo + " " + nomeLongo << "Rua Ana, 10"
                                    << "Centro" << true;
        QTest::newRow("endereco longo")
            << 0 << "Ana Souza" << enderecoLongo + ", " + enderecoLongo << "Jardim" << true;
        QTest::newRow("nome e endereco longos")
            << 0 << nomeLongo << enderecoLongo << "Jardim Paulista Novo" << true;
        // A taller label holds more before anything is cut.
        QTest::newRow("etiqueta alta, ambos longos")
            << 2 << nomeLongo << enderecoLongo << "Jardim Paulista Novo" << false;
    }

    void ultimaLinhaInteira()
    {
        QFETCH(int, modelo);
        QFETCH(QString, nome);
        QFETCH(QString, endereco);
        QFETCH(QString, bairro);
        QFETCH(bool, encurta);
        InserirClienteTeste(ClienteTeste(nome)
                                .endereco(endereco)
                                .bairro(bairro)
                                .cep(QStringLiteral("11900-000"))
                                .cidade(QStringLiteral("Registro"))
                                .estado(QStringLiteral("SP")));
        const auto r =
            MontarRelatorioEtiquetas(TabelaEtiquetas(AbrirRegistros(
                                         QStringLiteral("select * from Clientes"), BancoClientes)),
                                     ModelosFolha()[modelo].medidas);
        r->fonteSubstituta = QStringLiteral("DejaVu Sans");
        const Paginacao pg = r->Paginar();
        const ItemColocado c = pg.Itens(QStringLiteral("txtEtiqueta001"))[0];
        const QStringList linhas = c.texto.split(QStringLiteral("\r\n"));
        // Whatever is shortened, the line with cep, city and state must stay last and whole.
        QCOMPARE(linhas.last(), QStringLiteral("11900-000 / Registro-SP"));
        // U+2026 is the ellipsis character. It must appear in the rows that have to be cut and be
        // absent from those that fit.
        QCOMPARE(c.texto.contains(QChar(0x2026)), encurta);
        // Nine characters are the whole of "Ana Souza" and the beginning of the long name, so a
        // cut may take the end of the name but not its start.
        QVERIFY(linhas.first().startsWith(nome.left(9)));
        // Where the wrapped text ends: its last line lies inside the label's inner margin.
        const QRect miolo =
            c.retangulo.adjusted(c.item->recuo, c.item->recuo, -c.item->recuo, -c.item->recuo);
        const QFontMetricsF metricas(FonteItem(*c.item, r->fonteSubstituta));
        // Wraps the text with the item's own font and options in a box of the label's inner width
        // and practically endless height. No line is dropped for lack of room, so the bottom of
        // the result is the height the text really needs.
        const QRectF texto = metricas.boundingRect(
            QRectF(miolo.left(), miolo.top(), miolo.width(), 1e9), OpcoesTexto(*c.item),
            QuebrarPalavrasLongas(TextoDesenho(c.texto), metricas, miolo.width()));
        QVERIFY2(texto.bottom() <= miolo.bottom() + 1, qPrintable(QStringLiteral("%1 > %2: %3")
                                                                      .arg(texto.bottom())
                                                                      .arg(miolo.bottom())
                                                                      .arg(c.texto)));
        // And it is drawn there: ink in the last line's band.
        constexpr int dpi = 300;
        const QImage img = RenderizarPagina(*r, pg, 0, dpi);
        auto px = [&](double twips) { return qRound(twips * dpi / 1440.0); };
        // One line height up from the bottom of the wrapped text is the top of its last line. The
        // loop looks for ink only in that band, so ink of higher lines does not count.
        const double topoUltima = texto.bottom() - metricas.height();
        int tinta = 0;
        for (int y = px(topoUltima); y <= px(texto.bottom()); ++y)
            for (int x = px(miolo.left()); x <= px(miolo.right()); ++x)
                tinta += qGray(img.pixel(x, y)) < 128;
        QVERIFY(tinta > 0);
    }

    void aniversariantesNuncaSemData()
    {
        const QDate hoje = QDate::currentDate();
        // December steps back a month and the others step forward, so the result is in another
        // month of the same year. addMonths shortens the day where needed: 31 January gives the
        // end of February, not March.
        const QDate outroMes = hoje.addMonths(hoje.month() == 12 ? -1 : 1);
        // The first day exists in each month, so the date is valid whenever the test runs. The
        // year 1980 shows that only the month is compared.
        InserirClienteTeste(ClienteTeste(QStringLiteral("Ana"))
                                .nascimento(QDate(1980, hoje.month(), 1).toString(Qt::ISODate)));
        // Bia has no date of birth given and must be left out, just like Caio, whose month is
        // another.
        InserirClienteTeste(QStringLiteral("Bia"));
        InserirClienteTeste(
            ClienteTeste(QStringLiteral("Caio"))
                .nascimento(QDate(1990, outroMes.month(), 1).toString(Qt::ISODate)));
        QPointer<frmCliEtiquetas> janela = new frmCliEtiquetas;
        Controle<QCheckBox>(janela, "chkNiver")->setChecked(true);
        janela->Pesquisar();
        VisualizacaoRelatorio* prev = janela ? janela->Visualizacao() : nullptr;
        QVERIFY(prev);
        const auto esq = prev->paginacao().Itens(QStringLiteral("txtEtiqueta001"));
        QCOMPARE(esq.size(), 1);
        QVERIFY(esq[0].texto.startsWith(QStringLiteral("Ana\r\n")));
        QCOMPARE(prev->paginacao().Itens(QStringLiteral("txtEtiqueta002"))[0].texto, QString());
    }

    void ajusteDaImpressoraDeslocaTudoEFicaNoUsuario()
    {
        InserirClienteTeste(QStringLiteral("Ana"));
        InserirClienteTeste(QStringLiteral("Bia"));
        QPointer<frmCliEtiquetas> janela = new frmCliEtiquetas;
        QCOMPARE(Controle<QLineEdit>(janela, "txtAjusteHorz")->text(), QStringLiteral("0,00"));
        digitar(janela, "txtAjusteHorz", QStringLiteral("0,20"));
        digitar(janela, "txtAjusteVert", QStringLiteral("-0,10"));
        janela->Pesquisar();
        VisualizacaoRelatorio* prev = janela ? janela->Visualizacao() : nullptr;
        QVERIFY(prev);
        const Paginacao& pg = prev->paginacao();
        // Here the offset is rounded apart from the measure: 227 + 113 = 340 twips from the left
        // and 720 - 57 = 663 from the top.
        QCOMPARE(pg.Itens(QStringLiteral("txtEtiqueta001"))[0].retangulo.topLeft(),
                 QPoint(twips(0.40) + twips(0.20), twips(1.27) - twips(0.10)));
        QCOMPARE(pg.Itens(QStringLiteral("txtEtiqueta002"))[0].retangulo.left(),
                 twips(0.40 + 10.16 + 0.47) + twips(0.20));
        // Given back in centimetres, horizontal in x and vertical in y, with the sign kept. It is
        // read apart from the Etiqueta row.
        QCOMPARE(LerAjusteImpressora(), QPointF(0.20, -0.10));
        // The sheet measures of the database are not touched by the offset.
        QCOMPARE(etiquetaGravada()[0].toDouble(), 0.40);
        frmCliEtiquetas outra;
        QCOMPARE(Controle<QLineEdit>(&outra, "txtAjusteVert")->text(), QStringLiteral("-0,10"));
    }

    // A second run replaces the preview of the first; a failed one leaves none open.
    void novaExecucaoSubstituiAVisualizacao_data()
    {
        QTest::addColumn<QString>("altura");
        QTest::addColumn<int>("abertas");
        QTest::addColumn<int>("mensagens");
        // The altura is typed only in the second window; the first run uses the stored measures
        // and succeeds in both rows.
        QTest::newRow("válida") << QStringLiteral("2,54") << 1 << 0;
        QTest::newRow("inválida") << QString() << 0 << 1;
    }
    void novaExecucaoSubstituiAVisualizacao()
    {
        QFETCH(QString, altura);
        QFETCH(int, abertas);
        QFETCH(int, mensagens);
        InserirClienteTeste(QStringLiteral("Ana"));
        QPointer<frmCliEtiquetas> primeira = new frmCliEtiquetas;
        primeira->show();
        primeira->Pesquisar();
        ProcessarExclusoes();
        // The first window must be gone here, so that the count of previews at the end depends on
        // the second run alone: one and not two after a valid height, none after a refused one.
        QVERIFY(!primeira);

        QPointer<frmCliEtiquetas> segunda = new frmCliEtiquetas;
        segunda->show();
        digitar(segunda, "txtAltura", altura);
        segunda->Pesquisar();
        ProcessarExclusoes();
        QCOMPARE(m_ui->mensagens().size(), mensagens);
        QCOMPARE(JanelasVisiveis<VisualizacaoRelatorio>(), abertas);
        // After a refused measure the window is still open and is deleted here. After a valid one
        // the pointer is already null, and deleting null does nothing.
        delete segunda.data();
    }

    void salvarPdfDaVisualizacao()
    {
        // Numbers are padded to two digits, from "Cliente 00" to "Cliente 29", so name order is
        // number order.
        for (int i = 0; i < 30; ++i)
            InserirClienteTeste(QStringLiteral("Cliente %1").arg(i, 2, 10, QLatin1Char('0')));
        QPointer<frmCliEtiquetas> janela = new frmCliEtiquetas;
        janela->Pesquisar();
        VisualizacaoRelatorio* prev = janela ? janela->Visualizacao() : nullptr;
        QVERIFY(prev);
        QCOMPARE(prev->paginacao().Paginas(), 2); // 15 rows on a 10-row sheet
        const QString arq = m_inst->raiz() + QStringLiteral("/etiquetas.pdf");
        // The dialogs are answered while trigger runs, so the replies must be queued first: the
        // file name for the save dialog, then Yes for the question.
        m_ui->arquivos.enqueue(arq);
        m_ui->respostas.enqueue(true);
        prev->acaoSalvarPdf()->trigger();
        QFile f(arq);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5).startsWith("%PDF"));
        // The user is told where the file went and may open it at once.
        QCOMPARE(m_ui->eventos.size(), 3);
        QCOMPARE(m_ui->eventos[0].tipo, EventoInterface::DialogoSalvar);
        QCOMPARE(m_ui->eventos[0].argumentos.value(0), PastaDocumentos());
        QCOMPARE(m_ui->eventos[1].tipo, EventoInterface::Pergunta);
        QCOMPARE(m_ui->eventos[1].texto, QStringLiteral("PDF gravado em:\r\n") + arq +
                                             QStringLiteral("\r\n\r\nDeseja abri-lo agora?"));
        QCOMPARE(m_ui->eventos[2].tipo, EventoInterface::Endereco);
        // Both sides are compared as QUrl, so the text recorded for the address need not be
        // written exactly as fromLocalFile writes it.
        QCOMPARE(QUrl(m_ui->eventos[2].texto), QUrl::fromLocalFile(arq));

        // Answered No, nothing is opened.
        m_ui->limpar();
        // Only a file name is queued this time. The question finds no reply waiting and counts as
        // No, so two events are recorded and no address is opened.
        m_ui->arquivos.enqueue(m_inst->raiz() + QStringLiteral("/outro.pdf"));
        prev->acaoSalvarPdf()->trigger();
        QCOMPARE(m_ui->eventos.size(), 2);
        QCOMPARE(m_ui->eventos[1].tipo, EventoInterface::Pergunta);
        // The next dialog opened in the folder used last, for this user.
        QCOMPARE(m_ui->eventos[0].tipo, EventoInterface::DialogoSalvar);
        QCOMPARE(m_ui->eventos[0].argumentos.value(0), QDir::cleanPath(m_inst->raiz()));
    }

    // Starting at label n leaves n - 1 labels empty, counted left to right and row by row. For 6,
    // two full rows and the left of the third stay empty: Ana goes to the right of row three, and
    // Bruno and Carla fill row four.
    void comecarNaEtiqueta_data()
    {
        QTest::addColumn<int>("inicio");
        QTest::addColumn<QStringList>("esquerda");
        QTest::addColumn<QStringList>("direita");
        QTest::newRow("1") << 1 << QStringList{"Ana", "Carla"} << QStringList{"Bruno", ""};
        QTest::newRow("2") << 2 << QStringList{"", "Bruno"} << QStringList{"Ana", "Carla"};
        QTest::newRow("3") << 3 << QStringList{"", "Ana", "Carla"} << QStringList{"", "Bruno", ""};
        QTest::newRow("6") << 6 << QStringList{"", "", "", "Bruno"}
                           << QStringList{"", "", "Ana", "Carla"};
    }
    void comecarNaEtiqueta()
    {
        QFETCH(int, inicio);
        QFETCH(QStringList, esquerda);
        QFETCH(QStringList, direita);
        for (const char* n : {"Carla", "Ana", "Bruno"})
            InserirClienteTeste(ClienteTeste(QLatin1String(n)));
        QPointer<frmCliEtiquetas> janela = new frmCliEtiquetas;
        auto* posicao = Controle<QSpinBox>(janela, "txtEtiquetaInicial");
        QCOMPARE(posicao->value(), 1);
        posicao->setValue(inicio);
        janela->Pesquisar();
        VisualizacaoRelatorio* prev = janela ? janela->Visualizacao() : nullptr;
        QVERIFY(prev);
        // Reduces each label to its first line, the name. Skipped labels give an empty string and
        // stay in the list, so the position of each name is checked too.
        auto nomes = [&](const char* campo) {
            QStringList r;
            for (const ItemColocado& i : prev->paginacao().Itens(QLatin1String(campo)))
                r << i.texto.section(QStringLiteral("\r\n"), 0, 0);
            return r;
        };
        QCOMPARE(nomes("txtEtiqueta001"), esquerda);
        QCOMPARE(nomes("txtEtiqueta002"), direita);
        // Kept for this user: the next window offers it again.
        frmCliEtiquetas outra;
        QCOMPARE(Controle<QSpinBox>(&outra, "txtEtiquetaInicial")->value(), inicio);
    }

    void enterPesquisa_data()
    {
        QTest::addColumn<QString>("campo");
        for (const char* c :
             {"txtCodigo", "txtCnpj", "txtNome", "txtCidade", "cmbTipo", "cmbEstado", "chkNiver",
              "txtMgLat", "txtAltura", "cmbModelo", "txtAjusteHorz", "txtEtiquetaInicial"})
            QTest::newRow(c) << c;
    }
    void enterPesquisa()
    {
        QFETCH(QString, campo);
        frmCliEtiquetas janela;
        // QApplication::focusWidget gives a widget only while a window of the program is active,
        // so the window is activated before the focus is set.
        QVERIFY(Ativar(&janela));
        QVERIFY(Controle<QPushButton>(&janela, "cmdPesquisar")->isDefault());
        QWidget* controle = Controle<QWidget>(&janela, campo);
        controle->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), controle);
        // Only a QLineEdit has a text to compare. For the combo boxes, the check box and the spin
        // box, the message alone shows that the key reached the search.
        const QString antes =
            qobject_cast<QLineEdit*>(controle) ? qobject_cast<QLineEdit*>(controle)->text() : "";
        QTest::keyClick(controle, Qt::Key_Return);
        // No customer: the search ran and said so; the key stays out of the text.
        QCOMPARE(m_ui->mensagens(), QStringList{TextoNenhumCadastro});
        if (auto* caixa = qobject_cast<QLineEdit*>(controle))
            QCOMPARE(caixa->text(), antes);
    }

    void cepComoSeLe()
    {
        InserirClienteTeste(ClienteTeste(QStringLiteral("Ana")).cep(QStringLiteral("01310100")));
        // Seven characters that do not make a full cep. It is printed as stored, while the eight
        // digits of Ana get their hyphen: 01310100 becomes 01310-100.
        InserirClienteTeste(ClienteTeste(QStringLiteral("Bia")).cep(QStringLiteral("1310-10")));
        QPointer<frmCliEtiquetas> janela = new frmCliEtiquetas;
        janela->Pesquisar();
        VisualizacaoRelatorio* prev = janela ? janela->Visualizacao() : nullptr;
        QVERIFY(prev);
        QVERIFY(prev->paginacao().Itens(QStringLiteral("txtEtiqueta001"))[0].texto.contains(
            QStringLiteral("\r\n01310-100 / ")));
        QVERIFY(prev->paginacao().Itens(QStringLiteral("txtEtiqueta002"))[0].texto.contains(
            QStringLiteral("\r\n1310-10 / ")));
        // The hyphen is added for the label only, so the table must still hold both values as they
        // were inserted.
        QCOMPARE(
            Textos(QStringLiteral("select strCep from Clientes order by strNome"), BancoClientes),
            (QStringList{"01310100", "1310-10"}));
    }

private:
    // Held by pointer so that init can build a new one for each row and cleanup can drop it after
    // m_ui.
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_ui;
};

NORVELTA_MAIN_PTBR(TesteRelEtiquetas)
#include "test_rel_etiquetas.moc"
