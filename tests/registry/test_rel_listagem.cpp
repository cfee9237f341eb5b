// The customer listing window: its query with the three descriptions, the blocks
// laid out per record, growing notes, whole blocks per page and the footer.

#include "RegistrosTeste.h"
#include "SuporteJanelas.h"

#include "Sessao.h"
#include "dados/modTabelaClientes.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"
#include "relatorios/frmCliListagem.h"
#include "relatorios/modFiltrosRelatorio.h"
#include "relatorios/modListagem.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// Drives the listing window and checks what its preview lays out, item by item: text, rectangle,
// page and record number. Many cases insert customers, call listar() and search the returned
// layout by item name; others handle the window themselves to look at messages, focus or the
// preview object. One case goes below the window and reads the record source directly. Qt Test
// runs init() and cleanup() around each function and each data row, so every case starts from its
// own installation and scripted interface, and checks that expect a single stored record depend on
// that.
class TesteRelListagem : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_inst = std::make_unique<InstalacaoTeste>();
        m_ui = std::make_unique<InterfaceRoteirizada>();
        // The session outlives each test, so the company name is set again here;
        // nomeDaEmpresaComPorcentoFicaComoEsta overwrites it and would otherwise change the header
        // the next case sees.
        SessaoPrograma().nomeEmpresa = QStringLiteral("Padaria Pão Quente Ltda");
    }
    void cleanup()
    {
        // Windows go first, while the interface and the installation they were opened with still
        // exist; the two are then released in the reverse of the order init() made them.
        FecharJanelas();
        m_ui.reset();
        m_inst.reset();
    }

    void aberturaComFiltrosIniciais()
    {
        // A window on the stack is possible here because no search is run: after a successful
        // search the window deletes itself, which would be a double deletion for a local object.
        frmCliListagem janela(SessaoPrograma());
        janela.show();
        QCOMPARE(janela.windowTitle(), QStringLiteral("Listagem"));
        QCOMPARE(Controle<QComboBox>(&janela, "cmbTipo")->currentText(), QStringLiteral("Todos"));
        QCOMPARE(Controle<QComboBox>(&janela, "cmbAtivo")->currentText(), QStringLiteral("Ativos"));
        // The spaces around the tooltip texts belong to the expected value. QCOMPARE is exact, so
        // trimming them in the window fails this test.
        QCOMPARE(Controle<QLineEdit>(&janela, "txtNome")->toolTip(),
                 QStringLiteral("  Parte ou total do nome "));
        QCOMPARE(Controle<QPushButton>(&janela, "cmdPesquisar")->toolTip(),
                 QStringLiteral(" Gerar visualização da listagem "));
        // QWidget::focusWidget() gives the child that has or would get the focus, so this check
        // does not need the window to be active.
        QCOMPARE(janela.focusWidget(), Controle<QLineEdit>(&janela, "txtCodigo"));
    }

    void descricoesCalculadas_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("empresa");
        QTest::addColumn<QString>("tipoDesc");
        QTest::addColumn<QString>("empresaDesc");
        QTest::newRow("cliente") << "1" << false << "Cliente"
                                 << "Física";
        QTest::newRow("fornecedor") << "2" << true << "Fornecedor"
                                    << "Jurídica";
        QTest::newRow("ambos") << "3" << true << "Cliente/Fornecedor"
                               << "Jurídica";
        // A type that is neither 1 nor 2 falls into the combined description: "9" reads the same
        // as "3" instead of giving an empty text.
        QTest::newRow("outro valor") << "9" << false << "Cliente/Fornecedor"
                                     << "Física";
    }
    void descricoesCalculadas()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, empresa);
        QFETCH(QString, tipoDesc);
        QFETCH(QString, empresaDesc);
        // The active state is left at the builder's default. The "Ativo" description checked
        // below, and the "Ativos" filter listar() uses, both count on that default.
        InserirClienteTeste(ClienteTeste(QStringLiteral("Ana")).tipo(tipo).empresa(empresa));
        const Paginacao pg = listar();
        QCOMPARE(pg.Itens(QStringLiteral("strTipoDesc"))[0].texto, tipoDesc);
        QCOMPARE(pg.Itens(QStringLiteral("strEmpresaDesc"))[0].texto, empresaDesc);
        QCOMPARE(pg.Itens(QStringLiteral("strAtivoDesc"))[0].texto, QStringLiteral("Ativo"));
    }

    void leituraEmPaginasNaOrdemDaSelecao()
    {
        // Read a few rows at a time, after the key of the last: every record once, in
        // name order, equal names kept apart by their identifiers.
        for (const char* n : {"Bia", "ana", "Ana", "Ângela", "Caio", "Ana", "bia"})
            InserirClienteTeste(ClienteTeste(QString::fromUtf8(n)));
        CompletarOrdemNomes();
        const FiltroClientes todos;
        const SelecaoClientes s = MontarSelecaoClientes(todos, QStringLiteral("intID, strNome"));
        QStringList esperados;
        // The expected order comes from one pass over the selection's own SQL, so the test
        // compares reading in pieces with reading at once and does not fix a hand-written
        // collation of "ana", "Ana" and "Ângela".
        for (RecordSet rs = AbrirRegistros(s.sql, BancoClientes); !rs.Eof(); rs.MoveNext())
            esperados << rs.Campo(QStringLiteral("strNome")).toString();
        // The last argument keeps the reads small: with 2 rows at a time, seven records need
        // several reads, and the position kept after the third record falls between records 3 and
        // 4, inside a pair.
        const FonteRelatorio f =
            FonteSelecaoClientes(todos, QStringLiteral("strNome"), QDate::currentDate(), 2);
        QCOMPARE(f.contar(), 7);
        auto leitor = f.abrir();
        QStringList lidos;
        QVariant meio;
        QVector<QVariant> campos;
        while (leitor->Proximo(campos)) {
            lidos << campos[0].toString();
            // The position is taken after the third record has been read, and it means "continue
            // after this one": resuming from it must give lidos[3], the fourth name, not the third
            // again.
            if (lidos.size() == 3)
                meio = leitor->Posicao();
        }
        QCOMPARE(lidos, esperados);
        // Back to a position given, and to a record number.
        leitor->Retomar(meio);
        QVERIFY(leitor->Proximo(campos));
        QCOMPARE(campos[0].toString(), lidos[3]);
        // From every record number, and past the end: the rest in order (the second half
        // is found from the end of the selection).
        for (int k = 0; k <= 8; ++k) {
            // A plain integer is a record number counted from zero. Retomar(2) must leave the five
            // names of lidos.mid(2); 7 and 8 are at and past the end and must leave none, without
            // an error.
            leitor->Retomar(QVariant(k));
            QStringList resto;
            while (leitor->Proximo(campos))
                resto << campos[0].toString();
            QCOMPARE(resto, lidos.mid(k));
        }

        // A seek from the end uses the count the source made (the pages were laid out
        // from it): a row written since is not counted again, so the last pages hold
        // what the count promised. A reader opened anew shares the count.
        InserirClienteTeste(QStringLiteral("Zeca"));
        CompletarOrdemNomes();
        auto outro = f.abrir();
        for (int k = 4; k <= 8; ++k) {
            outro->Retomar(QVariant(k));
            int lidosDoFim = 0;
            while (outro->Proximo(campos))
                ++lidosDoFim;
            // Eight records are stored by now, but the count is still 7: from 4 the reader gives 3
            // records, not 4. For k = 8 the difference is -1, and qMax turns it into the expected
            // zero.
            QCOMPARE(lidosDoFim, qMax(0, 7 - k));
        }
        QCOMPARE(f.contar(), 7);
    }

    void dataDeNascimento()
    {
        // Day and month are both below 13, so a swapped order would show: 1980-03-07 must come out
        // as 07/03/1980. Bia has no date, yet her item must still be laid out, with empty text,
        // which is why two items are expected.
        InserirClienteTeste(
            ClienteTeste(QStringLiteral("Ana")).nascimento(QStringLiteral("1980-03-07")));
        InserirClienteTeste(QStringLiteral("Bia"));
        const auto datas = listar().Itens(QStringLiteral("datNascimento"));
        QCOMPARE(datas.size(), 2);
        QCOMPARE(datas[0].texto, QStringLiteral("07/03/1980"));
        QCOMPARE(datas[1].texto, QString());
    }

    void posicoesDoBlocoECabecalho()
    {
        InserirClienteTeste(QStringLiteral("Ana"));
        InserirClienteTeste(QStringLiteral("Bia"));
        // Visualizacao() is asked right after Pesquisar(), before ProcessarExclusoes() runs at the
        // end. The window's deletion is only pending until then, so the raw pointer is still good
        // at that point.
        frmCliListagem* janela = new frmCliListagem(SessaoPrograma());
        janela->Pesquisar();
        VisualizacaoRelatorio* prev = janela->Visualizacao();
        QVERIFY(prev);
        QCOMPARE(prev->windowTitle(), QStringLiteral("Visualização da Listagem"));
        QVERIFY(prev->windowState() & Qt::WindowMaximized);
        const Relatorio& r = prev->relatorio();
        const Paginacao& pg = prev->paginacao();
        // The 11580 of the layout's width plus both margins must fit the paper; otherwise the
        // right edge of every block would fall outside the printable page.
        QVERIFY(r.margemEsquerda + 11580 + r.margemDireita <= pg.papel.width());
        const int x0 = r.margemEsquerda;
        // The first block starts 465 below the top margin, under the page header. Item positions
        // inside a block are added to this origin, and each further ungrown block adds 2835: the
        // second name is at 2835 + 340 = 3175 below y0.
        const int y0 = r.margemSuperior + 465;
        const auto nomes = pg.Itens(QStringLiteral("strNome"));
        QCOMPARE(nomes[0].retangulo.topLeft(), QPoint(x0 + 1191, y0 + 340));
        QCOMPARE(nomes[0].retangulo.width(), 9014);
        QCOMPARE(nomes[1].retangulo.top(), y0 + 2835 + 340);
        QCOMPARE(pg.Itens(QStringLiteral("strCep"))[0].retangulo.topLeft(),
                 QPoint(x0 + 9923, y0 + 1133));
        // The rule closes the block: it starts at 2777 and is 15 high, so it ends at 2792, inside
        // the 2835 that a block takes.
        QCOMPARE(pg.Itens(QStringLiteral("linDetalhe"))[0].retangulo,
                 QRect(x0 + 170, y0 + 2777, 11300, 15));
        const auto empresa = pg.Itens(QStringLiteral("lblEmpresa"));
        QCOMPARE(empresa[0].texto, SessaoPrograma().nomeEmpresa);
        // Header items are measured from the top margin and not from y0: 140 down lies within the
        // 465 band above the first block.
        QCOMPARE(empresa[0].retangulo.topLeft(), QPoint(x0 + 5329, r.margemSuperior + 140));
        QCOMPARE(pg.Itens(QStringLiteral("lblTitulo"))[0].texto,
                 QStringLiteral("Listagem de Clientes/Fornecedores"));
        QCOMPARE(pg.Itens(QStringLiteral("lblIdentificacao"))[0].texto,
                 QStringLiteral("Norvelta - versão 1.01"));
        QCOMPARE(pg.Itens(QStringLiteral("lblData"))[0].texto,
                 QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        ProcessarExclusoes();
    }

    void camposLongosMostramTudo()
    {
        // A 100-character e-mail and a 3-line address wrap; what lies under each moves
        // down by as much, and the block grows by both.
        const QString email = QString(88, u'm') + QStringLiteral("@exemplo.com");
        // 88 letters and the 12 characters of the domain part make 100. The run has no spaces, so
        // the text can only fit by breaking inside a word.
        QCOMPARE(email.size(), 100);
        InserirClienteTeste(
            ClienteTeste(QStringLiteral("Ana"))
                .endereco(QStringLiteral("Rua Um, 10\r\nBloco B, apto. 3\r\nFundos"))
                .email(email));
        InserirClienteTeste(QStringLiteral("Bia"));
        const Paginacao pg = listar();
        const auto enderecos = pg.Itens(QStringLiteral("strEndereco"));
        const auto emails = pg.Itens(QStringLiteral("strEmail"));
        QCOMPARE(emails[0].texto, email);
        // 225 is the height of a one-line field, as Bia's address confirms below. What exceeds it
        // is the growth that everything underneath has to move by.
        const int cresceuEndereco = enderecos[0].retangulo.height() - 225;
        const int cresceuEmail = emails[0].retangulo.height() - 225;
        // A lower bound, because the real line height depends on the font: three lines of at least
        // 165 make 495, a growth of 270 or more. The distances checked afterwards use the measured
        // growth and are exact.
        QVERIFY2(enderecos[0].retangulo.height() >= 3 * 165,
                 qPrintable(QString::number(cresceuEndereco)));
        QVERIFY2(emails[0].retangulo.height() >= 2 * 165,
                 qPrintable(QString::number(cresceuEmail)));
        QCOMPARE(enderecos[1].retangulo.height(), 225);
        // Rows keep their distances below each grown field.
        const auto bairros = pg.Itens(QStringLiteral("strBairro"));
        // 906 and 1133 are the ungrown tops of the address and the row below it, 227 apart. With a
        // growth of 270 the distance becomes 497. The e-mail lies lower, so its growth must not
        // appear here.
        QCOMPARE(bairros[0].retangulo.top() - enderecos[0].retangulo.top(),
                 1133 - 906 + cresceuEndereco);
        const auto sites = pg.Itens(QStringLiteral("strSite"));
        // Only the e-mail's growth counts between these two rows, since the address has already
        // pushed both of them down equally. The next block, further below, must receive the sum of
        // both growths.
        QCOMPARE(sites[0].retangulo.top() - emails[0].retangulo.top(), 1927 - 1700 + cresceuEmail);
        QCOMPARE(emails[0].retangulo.top() - enderecos[0].retangulo.top(),
                 1700 - 906 + cresceuEndereco);
        const auto nomes = pg.Itens(QStringLiteral("strNome"));
        QCOMPARE(nomes[1].retangulo.top() - nomes[0].retangulo.top(),
                 2835 + cresceuEndereco + cresceuEmail);
        // Nothing drawn over the grown text: the field beside stays in its row.
        QCOMPARE(pg.Itens(QStringLiteral("lblBairro"))[0].retangulo.top(),
                 bairros[0].retangulo.top());
    }

    void extrasLongosAlongamOBloco()
    {
        InserirClienteTeste(
            ClienteTeste(QStringLiteral("Ana"))
                .extras(QStringLiteral("linha um\r\nlinha dois\r\nlinha três\r\nlinha quatro")));
        InserirClienteTeste(QStringLiteral("Bia"));
        const Paginacao pg = listar();
        const auto extras = pg.Itens(QStringLiteral("strExtras"));
        const int cresceu = extras[0].retangulo.height() - 225;
        QVERIFY2(cresceu >= 3 * 165, qPrintable(QString::number(cresceu)));
        QCOMPARE(extras[1].retangulo.height(), 225);
        const auto reguas = pg.Itens(QStringLiteral("linDetalhe"));
        // The closing rule keeps its 284 below the start of the notes plus the growth. Four lines
        // grow the field by at least 495, so the rule is then at least 779 below the top of the
        // notes.
        QCOMPARE(reguas[0].retangulo.top() - extras[0].retangulo.top(), 2777 - 2493 + cresceu);
        const auto nomes = pg.Itens(QStringLiteral("strNome"));
        QCOMPARE(nomes[1].retangulo.top() - nomes[0].retangulo.top(), 2835 + cresceu);
    }

    void blocoMaiorQueAPaginaComecaOndeEstaEContinuaComONome()
    {
        QStringList notas;
        // Each line carries its own number, from 0 to 119, so a line lost, repeated or moved at a
        // page break changes the joined text compared at the end.
        for (int i = 0; i < 120; ++i)
            notas << QStringLiteral("nota %1").arg(i);
        InserirClienteTeste(QStringLiteral("Ana"));
        InserirClienteTeste(ClienteTeste(QStringLiteral("Bia")).extras(notas.join("\r\n")));
        InserirClienteTeste(QStringLiteral("Cris"));
        const Paginacao pg = listar();
        QVERIFY(pg.Paginas() >= 3);
        // Bia's block is taller than a page: it starts under Ana's, not on a page of its own.
        QCOMPARE(pg.PaginaDoRegistro(QStringLiteral("strNome"), 1), 0);
        QCOMPARE(pg.PaginaDoRegistro(QStringLiteral("strCodigo"), 1), 0);
        QString junto;
        for (int p = 0; p < pg.Paginas(); ++p) {
            QVector<ItemColocado> pedacos, nomes, rotulos;
            for (const ItemColocado& c : pg.Itens(QStringLiteral("strExtras"), p))
                if (c.registro == 1)
                    pedacos << c;
            for (const ItemColocado& c : pg.Itens(QStringLiteral("strNome"), p))
                if (c.registro == 1)
                    nomes << c;
            for (const ItemColocado& c : pg.Itens(QStringLiteral("lblNome"), p))
                if (c.registro == 1)
                    rotulos << c;
            // Pages without any of Bia's notes carry no obligation to show her name, so the checks
            // on the heading apply only where a piece was found.
            if (pedacos.isEmpty())
                continue;
            QCOMPARE(pedacos.size(), 1);
            // The notes were stored with CR LF, while the pieces are joined and compared with
            // plain line feeds. One line feed is added for each piece, standing for the break
            // between pages, and the last one is trimmed off.
            junto += TextoDesenho(pedacos[0].texto) + QLatin1Char('\n');
            // Each piece of her notes is headed by her name, above it.
            QCOMPARE(nomes.size(), 1);
            QCOMPARE(rotulos.size(), 1);
            QCOMPARE(nomes[0].texto, QStringLiteral("Bia"));
            QCOMPARE(rotulos[0].texto, QStringLiteral("Nome:"));
            QVERIFY(nomes[0].retangulo.bottom() < pedacos[0].retangulo.top());
            // On the first page her code and address are laid out normally, so their absence can
            // be required only from the second page on.
            if (p > 0) {
                // Only the name comes along: no code or address over the continued notes.
                for (const char* item : {"strCodigo", "strEndereco", "lblCodigo"})
                    for (const ItemColocado& c : pg.Itens(QLatin1String(item), p))
                        QVERIFY(c.registro != 1);
            }
        }
        QCOMPARE(junto.trimmed(), notas.join(QLatin1Char('\n')));
        // The next block follows the continued one.
        QVERIFY(pg.PaginaDoRegistro(QStringLiteral("strNome"), 2) >= 1);
    }

    void blocoInteiroNaMesmaPaginaERodapeNumerado()
    {
        // Blocks of varying height over several pages: none is ever cut.
        for (int i = 0; i < 25; ++i) {
            // Two digits with a leading zero make the name order equal the insertion order:
            // "Cliente 02" comes before "Cliente 10".
            ClienteTeste c(QStringLiteral("Cliente %1").arg(i, 2, 10, QLatin1Char('0')));
            // Every third customer gets notes of i % 7 + 1 lines: 1 for i = 0, 4 for 3, 7 for 6, 3
            // for 9. The varied heights make the page breaks fall at different points of a block.
            if (i % 3 == 0)
                c.extras(QStringLiteral("nota\n").repeated(i % 7 + 1).trimmed());
            InserirClienteTeste(c);
        }
        const Paginacao pg = listar();
        QVERIFY(pg.Paginas() >= 5);
        for (int p = 0; p < pg.Paginas(); ++p) {
            QSet<int> registros;
            // Header and footer items belong to no record and have a negative number, so they are
            // left out of the set.
            for (const ItemColocado& c : pg.paginas[p].itens)
                if (c.registro >= 0)
                    registros.insert(c.registro);
            for (int reg : registros) {
                // The items run from the top of the block to its closing rule. A block cut in two
                // would put its record in the sets of two pages, and one of the comparisons with p
                // would fail. Records without notes must still have a strExtras item for this to
                // hold.
                for (const char* item : {"strCodigo", "strNome", "strExtras", "linDetalhe"})
                    QCOMPARE(pg.PaginaDoRegistro(QLatin1String(item), reg), p);
            }
        }
        const auto paginas = pg.Itens(QStringLiteral("lblPaginas"));
        QCOMPARE(paginas.size(), pg.Paginas());
        QCOMPARE(paginas.first().texto, QStringLiteral("1 / %1").arg(pg.Paginas()));
        // Both %1 marks are replaced by the single arg() call, so five pages give "5 / 5".
        QCOMPARE(paginas.last().texto, QStringLiteral("%1 / %1").arg(pg.Paginas()));
        // Every block stays above the footer.
        const int rodape = pg.Itens(QStringLiteral("lblPaginas"))[0].retangulo.top() - 57;
        // The page number sits 57 below the top of the footer, which gives the limit. The rule is
        // the lowest item of a block, so checking it covers the whole block, and the limit from
        // the first page is used for all pages.
        for (const ItemColocado& c : pg.Itens(QStringLiteral("linDetalhe")))
            QVERIFY(c.retangulo.bottom() < rodape);
    }

    void desativosListaSoDesativados()
    {
        InserirClienteTeste(QStringLiteral("Ana"));
        InserirClienteTeste(ClienteTeste(QStringLiteral("Beto")).ativo(false));
        // Caio differs from Beto in type and in being a company, so the result shows that the
        // state filter does not narrow either of them.
        InserirClienteTeste(ClienteTeste(QStringLiteral("Caio"))
                                .tipo(QStringLiteral("2"))
                                .empresa(true)
                                .ativo(false));
        const Paginacao pg = listar(QStringLiteral("Desativos"));
        const auto nomes = pg.Itens(QStringLiteral("strNome"));
        QCOMPARE(nomes.size(), 2);
        QCOMPARE(nomes[0].texto, QStringLiteral("Beto"));
        QCOMPARE(nomes[1].texto, QStringLiteral("Caio"));
        for (const ItemColocado& c : pg.Itens(QStringLiteral("strAtivoDesc")))
            QCOMPARE(c.texto, QStringLiteral("Desativado"));
    }

    void nenhumRegistroAvisaEFicaAberta()
    {
        InserirClienteTeste(QStringLiteral("Ana"));
        QPointer<frmCliListagem> janela = new frmCliListagem(SessaoPrograma());
        Controle<QLineEdit>(janela, "txtNome")->setText(QStringLiteral("Zé"));
        janela->Pesquisar();
        // Pending deletions run before the pointer is checked; without this, a window that had
        // wrongly asked to be deleted would still look open.
        ProcessarExclusoes();
        QVERIFY(janela);
        QVERIFY(!janela->Visualizacao());
        QCOMPARE(m_ui->mensagens(),
                 QStringList{QStringLiteral("Nenhum cadastro localizado para esses paramêtros!\r\n"
                                            "Por favor, refaça sua pesquisa!")});
        QCOMPARE(m_ui->eventos[0].icone, Icone::Informacao);
        // With no result the window stays, so the test has to delete it. In the cases with a
        // result the window goes by itself.
        delete janela.data();
    }

    void novaExecucaoSubstituiAVisualizacao()
    {
        InserirClienteTeste(QStringLiteral("Ana"));
        // The second round runs while the first preview is still open. Each search must close its
        // own listing window, and one visible preview at the end means the second replaced the
        // first.
        for (int vez = 0; vez < 2; ++vez) {
            QPointer<frmCliListagem> janela = new frmCliListagem(SessaoPrograma());
            janela->show();
            janela->Pesquisar();
            ProcessarExclusoes();
            QVERIFY(!janela);
        }
        QCOMPARE(JanelasVisiveis<VisualizacaoRelatorio>(), 1);
    }

    void nomeDaEmpresaComPorcentoFicaComoEsta()
    {
        InserirClienteTeste(QStringLiteral("Ana"));
        // Percent signs that a printf-style or placeholder expansion could consume: the header
        // must carry the name as plain text.
        SessaoPrograma().nomeEmpresa = QStringLiteral("Tintas 100%d %p");
        QCOMPARE(listar().Itens(QStringLiteral("lblEmpresa"))[0].texto,
                 SessaoPrograma().nomeEmpresa);
    }

    void numerosComoSeLeem_data()
    {
        QTest::addColumn<QString>("cnpjCpf");
        QTest::addColumn<QString>("cep");
        QTest::addColumn<QString>("cnpjMostrado");
        QTest::addColumn<QString>("cepMostrado");
        // Fifteen characters with a leading zero are shown as the fourteen that follow it:
        // 011222333000181 becomes 11.222.333/0001-81. The next row shows that letters pass through
        // the same mask.
        QTest::newRow("cnpj 15") << "011222333000181"
                                 << "01310100"
                                 << "11.222.333/0001-81"
                                 << "01310-100";
        QTest::newRow("cnpj alfanumérico") << "012ABC34501DE35"
                                           << "01310-100"
                                           << "12.ABC.345/01DE-35"
                                           << "01310-100";
        // "1234" is too short for the postal code mask and is shown as stored. The last row does
        // the same for a short number and for an empty code.
        QTest::newRow("cpf") << "11144477735"
                             << "1234"
                             << "111.444.777-35"
                             << "1234";
        QTest::newRow("outro") << "123"
                               << ""
                               << "123"
                               << "";
    }
    void numerosComoSeLeem()
    {
        QFETCH(QString, cnpjCpf);
        QFETCH(QString, cep);
        QFETCH(QString, cnpjMostrado);
        QFETCH(QString, cepMostrado);
        InserirClienteTeste(ClienteTeste(QStringLiteral("Ana")).cnpjCpf(cnpjCpf).cep(cep));
        const Paginacao pg = listar();
        QCOMPARE(pg.Itens(QStringLiteral("strCnpjCpf"))[0].texto, cnpjMostrado);
        QCOMPARE(pg.Itens(QStringLiteral("strCep"))[0].texto, cepMostrado);
        // The mask is applied for display only; the column must still hold exactly what was
        // inserted.
        QCOMPARE(Textos(QStringLiteral("select strCnpjCpf from Clientes"), BancoClientes),
                 QStringList{cnpjCpf});
    }

    void ieComoSeLe_data()
    {
        QTest::addColumn<bool>("empresa");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("ieRg");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("IE SP") << true << "SP"
                               << "110042490114"
                               << "110.042.490.114";
        // The separators typed are dropped before the mask is applied, so the hyphen before 114
        // comes out as a point.
        QTest::newRow("IE SP pontuada de outro jeito") << true << "SP"
                                                       << "110.042.490-114"
                                                       << "110.042.490.114";
        QTest::newRow("IE MG") << true << "MG"
                               << "0623079040081"
                               << "062.307.904/0081";
        // The first row's number with its last digit changed from 4 to 5. It no longer validates,
        // so no mask is put on it.
        QTest::newRow("IE inválida") << true << "SP"
                                     << "110042490115"
                                     << "110042490115";
        // The same digits that are valid for SP stay unformatted under MG: the state decides which
        // rule and mask apply.
        QTest::newRow("IE de outra UF") << true << "MG"
                                        << "110042490114"
                                        << "110042490114";
        // A person's RG is never read as an IE, even when it would be a valid one.
        QTest::newRow("RG") << false << "SP"
                            << "12.345.678-9"
                            << "12.345.678-9";
        QTest::newRow("RG com algarismos de IE") << false << "SP"
                                                 << "110042490114"
                                                 << "110042490114";
    }
    void ieComoSeLe()
    {
        QFETCH(bool, empresa);
        QFETCH(QString, uf);
        QFETCH(QString, ieRg);
        QFETCH(QString, mostrado);
        InserirClienteTeste(
            ClienteTeste(QStringLiteral("Ana")).empresa(empresa).estado(uf).ieRg(ieRg));
        QCOMPARE(listar().Itens(QStringLiteral("strIeRg"))[0].texto, mostrado);
        // Stored as typed.
        QCOMPARE(Textos(QStringLiteral("select strIeRg from Clientes"), BancoClientes),
                 QStringList{ieRg});
    }

    void enterPesquisa_data()
    {
        QTest::addColumn<QString>("campo");
        for (const char* c : {"txtCodigo", "txtCnpj", "txtNome", "txtCidade", "cmbTipo",
                              "cmbTipoEmp", "cmbAtivo", "cmbEstado", "chkNiver"})
            QTest::newRow(c) << c;
    }
    void enterPesquisa()
    {
        QFETCH(QString, campo);
        frmCliListagem janela(SessaoPrograma());
        // Qt gives keyboard focus only to a widget of the active window, so activation has to
        // succeed before setFocus() can be checked.
        QVERIFY(Ativar(&janela));
        QVERIFY(Controle<QPushButton>(&janela, "cmdPesquisar")->isDefault());
        QWidget* controle = Controle<QWidget>(&janela, campo);
        controle->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), controle);
        // The keypad's Enter is a key of its own, apart from Return. From any of these controls,
        // combo boxes and the check box included, it must reach the default button. With no
        // customers stored, the search answers with the message and the window stays open.
        QTest::keyClick(controle, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_ui->mensagens(), QStringList{TextoNenhumCadastro});
        // Combo boxes and the check box give a null cast and skip this; a text field must not have
        // taken the key as input.
        if (auto* caixa = qobject_cast<QLineEdit*>(controle))
            QCOMPARE(caixa->text(), QString());
    }

private:
    // Runs the window with the given active state and returns the preview's layout.
    Paginacao listar(const QString& ativo = QStringLiteral("Ativos"))
    {
        QPointer<frmCliListagem> janela = new frmCliListagem(SessaoPrograma());
        janela->show();
        auto* cmb = Controle<QComboBox>(janela, "cmbAtivo");
        // findText() gives -1 for a text not in the list, and that index clears the selection, so
        // callers must pass the entry exactly as shown.
        cmb->setCurrentIndex(cmb->findText(ativo));
        janela->Pesquisar();
        // QVERIFY2 leaves its function with a bare return, which does not compile in one that
        // returns a Paginacao. The lambda absorbs it: the failure is recorded, but listar()
        // carries on.
        [&] { QVERIFY2(m_ui->mensagens().isEmpty(), qPrintable(m_ui->mensagens().join(u'|'))); }();
        // The preview is fetched before pending deletions run, because janela becomes null with
        // them and could no longer be asked.
        VisualizacaoRelatorio* prev = janela ? janela->Visualizacao() : nullptr;
        ProcessarExclusoes();
        [&] { QVERIFY2(!janela, "a janela de listagem fecha depois da visualização"); }();
        if (!prev)
            throw std::runtime_error("sem visualização");
        // The layout is returned by value, so the caller's copy stays good even after the preview
        // is closed.
        return prev->paginacao();
    }

    // Members are destroyed in reverse order, so the interface would go before the installation
    // here too, as in cleanup().
    std::unique_ptr<InstalacaoTeste> m_inst;
    std::unique_ptr<InterfaceRoteirizada> m_ui;
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included below for
// the slots to be found and linked.
NORVELTA_MAIN_PTBR(TesteRelListagem)
#include "test_rel_listagem.moc"
