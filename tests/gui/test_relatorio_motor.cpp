// The banded report engine: placement, page codes, growing fields, keeping blocks
// together, rejection of impossible designs, PDF output, and the preview that counts
// the pages of a long report while its first page shows.

#include "SuporteJanelas.h"
#include "relatorio/DesenhoRelatorio.h"
#include "relatorio/Relatorio.h"
#include "relatorio/VisualizacaoRelatorio.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtMath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

RecordSet dados(const QStringList& colunas, const QVector<QVector<QVariant>>& linhas)
{
    return RecordSet(colunas, linhas);
}

// A page header, a detail with a name and a growing note, a page footer with codes.
Relatorio relatorioBase(int registros, const QString& nota = QString())
{
    // Measures are in twips, 1440 to the inch. The header starts at 600 and takes 400, so the
    // first detail block begins at 1000 and its name field at 1100. Across, 500 + 10000 + 500 =
    // 11000 fits the 11906 of the paper. Many tests below compute their expected positions from
    // these numbers.
    Relatorio r;
    r.titulo = QStringLiteral("Teste");
    r.margemEsquerda = 500;
    r.margemSuperior = 600;
    r.margemDireita = 500;
    r.margemInferior = 700;
    r.largura = 10000;
    r.dataEmissao = QDate(2024, 3, 9);
    r.fonteSubstituta = QStringLiteral("DejaVu Sans");
    r.cabecalhoPagina.altura = 400;
    r.cabecalhoPagina.itens << ItemRelatorio::Rotulo(QStringLiteral("titulo"), QStringLiteral("T"),
                                                     100, 50, 3000, 250);
    r.detalhe.altura = 1000;
    r.detalhe.itens << ItemRelatorio::Campo(QStringLiteral("nome"), QStringLiteral("strNome"), 200,
                                            100, 4000, 225);
    ItemRelatorio nota_ = ItemRelatorio::Campo(QStringLiteral("nota"), QStringLiteral("strNota"),
                                               200, 400, 4000, 225);
    // Set before the item is appended, because the list stores a copy.
    nota_.cresce = true;
    r.detalhe.itens << nota_;
    // The rule lies 900 down in a block of 1000, below the growing note, so it must move by as
    // much as the note grows. The 100 from its top to the end of the block is used again in
    // paginasNosLimites().
    r.detalhe.itens << ItemRelatorio::Linha(QStringLiteral("regua"), 0, 900, 10000, 15);
    r.rodapePagina.altura = 300;
    // %p becomes the page number and %P the number of pages, so a footer cannot be completed
    // before the report has been counted.
    r.rodapePagina.itens << ItemRelatorio::Rotulo(QStringLiteral("paginas"),
                                                  QStringLiteral("%p / %P"), 8000, 50, 1500, 225);
    r.rodapePagina.itens << ItemRelatorio::Rotulo(QStringLiteral("data"), QStringLiteral("%d"),
                                                  5000, 50, 1500, 225);
    QVector<QVector<QVariant>> linhas;
    // Names count from 0, so the last of n records is "Nome n-1". An empty `nota` is stored as
    // null, which leaves the note field at its designed height.
    for (int i = 0; i < registros; ++i)
        linhas.append(
            {QStringLiteral("Nome %1").arg(i), nota.isEmpty() ? QVariant() : QVariant(nota)});
    r.DefinirDados(dados({QStringLiteral("strNome"), QStringLiteral("strNota")}, linhas));
    return r;
}

// Holds back the readers of worker threads (the preview's count) until opened; the
// GUI thread reads at once. Opened with `falhar`, the held readers fail instead; with
// `semFim`, they never run out of records.
struct Portao {
    std::mutex trava;
    std::condition_variable aberto;
    bool abertoJa = false;
    bool falhar = false;
    // Unlike the other two flags it is not set through abrir(), so it must be set before a preview
    // starts its count.
    bool semFim = false;

    void abrir(bool falha = false)
    {
        {
            std::lock_guard<std::mutex> l(trava);
            abertoJa = true;
            falhar = falha;
        }
        // Notified after the lock is released, so that a reader that wakes up does not at once
        // wait for the mutex again.
        aberto.notify_all();
    }
    void esperar()
    {
        std::unique_lock<std::mutex> l(trava);
        // The condition makes the order of events irrelevant: a reader that arrives after the gate
        // was opened passes straight through, and a spurious wake-up goes back to waiting.
        aberto.wait(l, [this] { return abertoJa; });
        if (falhar)
            throw ErroBanco(QStringLiteral("Falha simulada na leitura."));
    }
};

class LeitorComPortao : public LeitorRelatorio
{
public:
    // Whether the gate applies is settled by the thread that creates the reader, so a reader has
    // to be used on the thread that opened it.
    LeitorComPortao(std::unique_ptr<LeitorRelatorio> leitor, std::shared_ptr<Portao> portao)
        : m_leitor(std::move(leitor)), m_portao(std::move(portao)),
          m_fundo(QThread::currentThread() != qApp->thread())
    {
    }
    QVariant Posicao() const override { return m_leitor->Posicao(); }
    void Retomar(const QVariant& posicao) override { m_leitor->Retomar(posicao); }
    bool Proximo(QVector<QVariant>& campos) override
    {
        if (!m_fundo)
            return m_leitor->Proximo(campos);
        m_portao->esperar();
        if (m_portao->semFim) {
            // The pause slows the endless count down. The made-up record has the two columns of
            // relatorioBase(), a name and a null note.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            campos = {QStringLiteral("Sem fim"), QVariant()};
            return true;
        }
        return m_leitor->Proximo(campos);
    }

private:
    std::unique_ptr<LeitorRelatorio> m_leitor;
    std::shared_ptr<Portao> m_portao;
    bool m_fundo;
};

std::shared_ptr<Relatorio> relatorioComPortao(int registros, std::shared_ptr<Portao> portao)
{
    auto r = std::make_shared<Relatorio>(relatorioBase(registros));
    FonteRelatorio f = r->Fonte();
    // The original function is copied out first; a lambda that called f.abrir would end up calling
    // itself. The gate is captured by value, so it lives as long as any reader that may still wait
    // on it.
    const auto abrir = f.abrir;
    f.abrir = [abrir, portao] { return std::make_unique<LeitorComPortao>(abrir(), portao); };
    r->DefinirFonte(f);
    return r;
}

// Records of the page-count boundaries: fixed height (the count comes from the number
// of records), growing fields left empty (a layout pass counts) and growing fields
// that grow (the pass counts taller blocks).
enum class Altura { Fixa, Crescente, Crescida };

// A report whose blocks fill its pages exactly: `porPagina` blocks end on the footer.
Relatorio relatorioQueEnche(Altura altura, int registros, int& porPagina)
{
    // Two lines of text make the note taller than its designed height. In the other two cases the
    // note is empty and the block stays at 1000.
    const QString nota = altura == Altura::Crescida ? QStringLiteral("um\ndois") : QString();
    Relatorio r = relatorioBase(registros, nota);
    r.detalhe.Item(QStringLiteral("nota")).cresce = altura != Altura::Fixa;
    int blocoTwips = r.detalhe.altura;
    // The bottom margin is chosen so that nothing is left over: 16838 - 600 - 400 - 300 = 15538,
    // less 15 blocks of 1000, leaves a margin of 538. In the grown case 10 taller blocks take the
    // place of the 15.
    porPagina = 15;
    if (altura == Altura::Crescida) {
        // The growth depends on the font's metrics, so it is measured on a report of one record.
        // Then it is added to the block height before the margin is computed.
        const Relatorio um = relatorioBase(1, nota);
        const int cresceuTwips = um.Paginar().Itens(QStringLiteral("nota"))[0].retangulo.height() -
                                 um.detalhe.Item(QStringLiteral("nota")).altura;
        Q_ASSERT(cresceuTwips > 0);
        blocoTwips += cresceuTwips;
        porPagina = 10;
    }
    // Paper minus top margin, page header and footer, minus the blocks.
    r.margemInferior = 16838 - 600 - 400 - 300 - porPagina * blocoTwips;
    return r;
}

int paginasDoPdf(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray c = f.readAll();
    // The character after "/Page" keeps the "/Type /Pages" nodes of the page tree out of the
    // count. A file that cannot be opened gives -1, which no expected count equals.
    return int(c.count("/Type /Page\n") + c.count("/Type /Page\r") + c.count("/Type /Page "));
}

} // namespace

// Paginar() lays out a whole report at once, while PaginadorRelatorio gives single pages by index
// and can count apart from them; several tests hold the second against the first. The preview
// tests add a Portao, which freezes the background count so that the states before and after it
// can both be examined.
class TesteRelatorioMotor : public QObject
{
    Q_OBJECT
private slots:
    void posicoesComMargensEDeslocamento()
    {
        Relatorio r = relatorioBase(2);
        // One value is negative, the other positive, and their sizes differ, so a lost sign or
        // swapped axes would show. The offset applies to header, detail and footer alike.
        r.deslocamento = QPoint(-30, 45);
        const Paginacao pg = r.Paginar();
        QCOMPARE(pg.Paginas(), 1);
        QCOMPARE(pg.papel, QSize(11906, 16838)); // A4
        const auto titulo = pg.Itens(QStringLiteral("titulo"));
        QCOMPARE(titulo.size(), 1);
        QCOMPARE(titulo[0].retangulo, QRect(500 + 100 - 30, 600 + 50 + 45, 3000, 250));
        const auto nomes = pg.Itens(QStringLiteral("nome"));
        QCOMPARE(nomes.size(), 2);
        QCOMPARE(nomes[0].texto, QStringLiteral("Nome 0"));
        QCOMPARE(nomes[0].retangulo.top(), 600 + 400 + 100 + 45);
        QCOMPARE(nomes[1].retangulo.top(), 600 + 400 + 1000 + 100 + 45);
        QCOMPARE(nomes[1].registro, 1);
        // The footer sits on the bottom margin.
        const auto pags = pg.Itens(QStringLiteral("paginas"));
        // The footer begins at 16838 - 700 - 300 = 15838. Its item lies 50 down and the offset
        // adds 45, which gives 15933.
        QCOMPARE(pags[0].retangulo.top(), 16838 - 700 - 300 + 50 + 45);
    }

    void codigosDePaginaEData()
    {
        // Usable height: 16838 - 600 - 700 - 400 - 300 = 14838 -> 14 blocks per page.
        Relatorio r = relatorioBase(30);
        const Paginacao pg = r.Paginar();
        QCOMPARE(pg.Paginas(), 3);
        // 30 records at 14 per page give 14, 14 and 2. Pages are indexed from 0, so index 2 is the
        // third one.
        QCOMPARE(pg.Itens(QStringLiteral("nome"), 0).size(), 14);
        QCOMPARE(pg.Itens(QStringLiteral("nome"), 2).size(), 2);
        const auto pags = pg.Itens(QStringLiteral("paginas"));
        QCOMPARE(pags.size(), 3);
        QCOMPARE(pags[0].texto, QStringLiteral("1 / 3"));
        QCOMPARE(pags[2].texto, QStringLiteral("3 / 3"));
        QCOMPARE(pg.Itens(QStringLiteral("data"))[1].texto,
                 QLocale::system().toString(QDate(2024, 3, 9), QLocale::ShortFormat));
        QCOMPARE(pg.Itens(QStringLiteral("titulo")).size(), 3);
    }

    void campoQueCresceEmpurraOsDeBaixo()
    {
        // trimmed() takes off the last line break, which would otherwise leave an empty eleventh
        // line.
        const QString longa = QStringLiteral("linha\r\n").repeated(10).trimmed();
        Relatorio r = relatorioBase(2, longa);
        const Paginacao pg = r.Paginar();
        const auto notas = pg.Itens(QStringLiteral("nota"));
        const int altura = notas[0].retangulo.height();
        QVERIFY2(altura > 9 * 165, qPrintable(QString::number(altura)));
        // The growth is measured, not assumed, as it depends on the font. A note of 2250, for
        // instance, would have grown by 2025: the rule would go from 1900 to 3925 and the next
        // name from 2100 to 4125.
        const int cresceu = altura - 225;
        const auto reguas = pg.Itens(QStringLiteral("regua"));
        QCOMPARE(reguas[0].retangulo.top(), 600 + 400 + 900 + cresceu);
        // The next block starts where the grown one ends; items above the grower stay.
        const auto nomes = pg.Itens(QStringLiteral("nome"));
        QCOMPARE(nomes[1].retangulo.top(), 600 + 400 + 1000 + cresceu + 100);
        // An empty note keeps the designed height.
        const Relatorio rCurto = relatorioBase(1);
        const Paginacao curto = rCurto.Paginar();
        QCOMPARE(curto.Itens(QStringLiteral("nota"))[0].retangulo.height(), 225);
    }

    void blocoNuncaPartidoEntrePaginas()
    {
        // 13 short blocks, then a tall one that does not fit in what is left.
        Relatorio r = relatorioBase(0);
        QVector<QVector<QVariant>> linhas;
        // The short blocks end at 1000 + 13 * 1000 = 14000 and the footer begins at 15838. That
        // leaves 1838, too little for a note of 20 lines, so the whole block must go to the second
        // page, index 1.
        for (int i = 0; i < 13; ++i)
            linhas.append({QStringLiteral("N%1").arg(i), QVariant()});
        linhas.append({QStringLiteral("Alto"), QStringLiteral("x\n").repeated(20).trimmed()});
        r.DefinirDados(dados({QStringLiteral("strNome"), QStringLiteral("strNota")}, linhas));
        const Paginacao pg = r.Paginar();
        QCOMPARE(pg.Paginas(), 2);
        QCOMPARE(pg.PaginaDoRegistro(QStringLiteral("nome"), 13), 1);
        QCOMPARE(pg.PaginaDoRegistro(QStringLiteral("nota"), 13), 1);
        QCOMPARE(pg.PaginaDoRegistro(QStringLiteral("regua"), 13), 1);
        const int limite = 16838 - 700 - 300;
        // The footer's own items lie below the limit, so the check is confined to the detail. The
        // section is compared by address, which works because r is the very report that was laid
        // out.
        for (const ItemColocado& c : pg.paginas[0].itens)
            if (c.secao == &r.detalhe)
                QVERIFY(c.retangulo.bottom() < limite);
    }

    void blocoMaiorQueAPaginaContinuaSemPerderTexto()
    {
        QStringList linhas;
        for (int i = 0; i < 150; ++i)
            linhas << QStringLiteral("linha %1").arg(i);
        Relatorio r = relatorioBase(1, linhas.join(QLatin1Char('\n')));
        const Paginacao pg = r.Paginar();
        QVERIFY(pg.Paginas() >= 2);
        const auto pedacos = pg.Itens(QStringLiteral("nota"));
        QVERIFY(pedacos.size() >= 2);
        // The pieces are joined again with one line break each. Equality with the original then
        // shows that no line was lost, repeated or cut in the middle.
        QString junto;
        for (const auto& p : pedacos)
            junto += p.texto + QLatin1Char('\n');
        QCOMPARE(junto.trimmed(), linhas.join(QLatin1Char('\n')));
        const int limite = 16838 - 700 - 300;
        for (const auto& p : pedacos)
            QVERIFY(p.retangulo.bottom() < limite);
        // The rule that closes the block follows the last line.
        const auto regua = pg.Itens(QStringLiteral("regua"));
        QCOMPARE(regua.size(), 1);
        QCOMPARE(pg.PaginaDoRegistro(QStringLiteral("regua"), 0), pg.Paginas() - 1);
        // If the note ends just at the foot of a page, the last page holds the rule without any
        // text. The rule then keeps its designed distance from the end of the note, 900 - 625 =
        // 275, below the header: 1000 + 275 = 1275.
        if (!pg.Itens(QStringLiteral("nota"), pg.Paginas() - 1).isEmpty())
            QVERIFY(regua[0].retangulo.top() > pedacos.last().retangulo.bottom());
        else
            QCOMPARE(regua[0].retangulo.top(), 600 + 400 + (900 - (400 + 225)));
    }

    void formatoDeData_data()
    {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("esperado");
        // Day and month differ, so swapping them would show. A null value prints nothing, and text
        // that is not a date is printed as it stands.
        QTest::newRow("iso") << QVariant(QStringLiteral("1980-03-07"))
                             << QStringLiteral("07/03/1980");
        QTest::newRow("nulo") << QVariant() << QString();
        QTest::newRow("texto") << QVariant(QStringLiteral("abc")) << QStringLiteral("abc");
    }
    void formatoDeData()
    {
        QFETCH(QVariant, valor);
        QFETCH(QString, esperado);
        Relatorio r = relatorioBase(0);
        r.detalhe.Item(QStringLiteral("nome")).formato = QStringLiteral("dd/MM/yyyy");
        r.DefinirDados(
            dados({QStringLiteral("strNome"), QStringLiteral("strNota")}, {{valor, QVariant()}}));
        QCOMPARE(r.Paginar().Itens(QStringLiteral("nome"))[0].texto, esperado);
    }

    void desenhoImpossivelRecusado_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("item além da largura") << 0;
        QTest::newRow("largura além do papel") << 1;
        QTest::newRow("coluna inexistente") << 2;
        QTest::newRow("detalhe mais alto que a página") << 3;
        QTest::newRow("item além da seção") << 4;
    }
    void desenhoImpossivelRecusado()
    {
        QFETCH(int, caso);
        Relatorio r = relatorioBase(1);
        // The base design can be laid out, so the exception comes from the one change made here.
        // Case 0: 200 + 9900 passes the width of 10000. Case 1: 500 + 11000 + 500 passes the
        // paper's 11906. Case 2: the data have no such column. Case 3: 15000 passes the 14838
        // available. Case 4: 100 + 2000 passes the section's 1000.
        switch (caso) {
        case 0:
            r.detalhe.Item(QStringLiteral("nome")).largura = 9900;
            break;
        case 1:
            r.largura = 11000;
            break;
        case 2:
            r.detalhe.Item(QStringLiteral("nome")).texto = QStringLiteral("strOutro");
            break;
        case 3:
            r.detalhe.altura = 15000;
            break;
        case 4:
            r.detalhe.Item(QStringLiteral("nome")).altura = 2000;
            break;
        }
        QVERIFY_THROWS_EXCEPTION(ErroRelatorio, r.Paginar());
    }

    void pdfInteiroOuNenhum()
    {
        QTemporaryDir dir;
        const QString arq = dir.filePath(QStringLiteral("saida.pdf"));
        Relatorio r = relatorioBase(40);
        EscreverPdf(r, arq);
        QFile f(arq);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray conteudo = f.readAll();
        QVERIFY(conteudo.startsWith("%PDF"));
        // 40 records at 14 per page give 14, 14 and 12, hence three page objects. The trailing
        // character in each pattern leaves out the "/Pages" nodes.
        QCOMPARE(conteudo.count("/Type /Page\n") + conteudo.count("/Type /Page\r") +
                     conteudo.count("/Type /Page "),
                 3);
        // A design that cannot be laid out leaves no file behind.
        const QString ruim = dir.filePath(QStringLiteral("ruim.pdf"));
        r.largura = 20000;
        QVERIFY_THROWS_EXCEPTION(ErroRelatorio, EscreverPdf(r, ruim));
        QVERIFY(!QFile::exists(ruim));
        // The directory "nao" does not exist. A target that cannot be written is reported with the
        // same exception type as a bad design.
        QVERIFY_THROWS_EXCEPTION(
            ErroRelatorio,
            EscreverPdf(relatorioBase(1), dir.filePath(QStringLiteral("nao/existe.pdf"))));
    }

    void paginasAntesDaContagemIguaisAsDeDepois()
    {
        // Growing notes: the count needs a layout pass.
        Relatorio r = relatorioBase(40, QStringLiteral("uma nota"));
        const Paginacao todas = r.Paginar();
        QVERIFY(todas.Paginas() >= 3);
        PaginadorRelatorio contado(r);
        QVERIFY(!contado.ContagemImediata());
        PaginadorRelatorio p(r);
        // Must come before the first page is asked for; otherwise Pagina() settles the total as
        // well, as `direto` shows in paginasNosLimites().
        p.AdiarContagem();
        PaginaRelatorio pg;
        QVERIFY(p.Pagina(1, pg));
        QCOMPARE(p.Total(), -1);
        auto rodape = [](const PaginaRelatorio& pagina) {
            for (const ItemColocado& c : pagina.itens)
                if (c.item->nome == QStringLiteral("paginas"))
                    return c.texto;
            return QString();
        };
        // The total is not guessed while unknown.
        QCOMPARE(rodape(pg), QStringLiteral("2 / …"));
        QVERIFY(p.Pagina(0, pg));
        QCOMPARE(rodape(pg), QStringLiteral("1 / …"));

        std::shared_ptr<const PaginadorRelatorio::Contagem> resultado;
        std::thread t([&] {
            contado.Contar();
            resultado = contado.ResultadoContagem();
        });
        // The result is written by the other thread, so it may be read only after the join.
        t.join();
        // A count of another report is not taken.
        Relatorio outro = relatorioBase(40, QStringLiteral("uma nota"));
        PaginadorRelatorio p2(outro);
        p2.AdiarContagem();
        // `outro` has the same content as r but is another object, and the count is still refused:
        // what matters is which report was counted, not whether the two look alike.
        p2.AdotarContagem(resultado);
        QCOMPARE(p2.Total(), -1);
        p.AdotarContagem(resultado);
        QCOMPARE(p.Total(), todas.Paginas());
        // Every page, in any order, as the whole layout gives it.
        for (int n : {todas.Paginas() - 1, 0, 1, todas.Paginas() - 1}) {
            QVERIFY(p.Pagina(n, pg));
            const PaginaRelatorio& esperada = todas.paginas[n];
            QCOMPARE(pg.itens.size(), esperada.itens.size());
            for (int k = 0; k < pg.itens.size(); ++k) {
                // Items are compared by address. Both layouts come from r, so equal pointers mean
                // the same designed item.
                QCOMPARE(pg.itens[k].item, esperada.itens[k].item);
                QCOMPARE(pg.itens[k].retangulo, esperada.itens[k].retangulo);
                QCOMPARE(pg.itens[k].texto, esperada.itens[k].texto);
            }
        }
        QVERIFY(!p.Pagina(todas.Paginas(), pg));
    }

    void contagemDesistida()
    {
        Relatorio r = relatorioBase(40, QStringLiteral("uma nota"));
        PaginadorRelatorio p(r);
        std::stop_source parar;
        // Stopped before the count begins, so the result does not depend on timing. Giving up is
        // told by -1 and leaves the total unknown.
        parar.request_stop();
        QCOMPARE(p.Contar(parar.get_token()), -1);
        QCOMPARE(p.Total(), -1);
        // Given up, not broken: a later count is whole.
        QCOMPARE(p.Contar(), r.Paginar().Paginas());
    }

    void visualizacaoContaNoFundo()
    {
        InterfaceRoteirizada ui;
        auto portao = std::make_shared<Portao>();
        auto r = relatorioComPortao(40, portao);
        // Runs on the GUI thread, where the reader ignores the gate. Were it to wait here, nothing
        // could open the gate and the test would hang.
        const int esperado = r->Paginar().Paginas();
        auto* v = new VisualizacaoRelatorio(r);
        // The first page shows before the count, its total honestly unknown.
        QVERIFY(v->Contando());
        QCOMPARE(v->Paginas(), -1);
        auto* total = v->findChild<QLabel*>(QStringLiteral("totalPaginas"));
        QVERIFY(total);
        QCOMPARE(total->text(), QStringLiteral(" / contando… "));
        QVERIFY(!v->acaoImprimir()->isEnabled());
        QVERIFY(!v->acaoSalvarPdf()->isEnabled());
        v->show();
        QTRY_VERIFY(v->Vista()->PaginasDesenhadas() > 0);
        QCOMPARE(v->Vista()->Paginas(), 1);

        // Both the number of drawn pages and the signal spy must be in place before the gate is
        // opened; taken later, they could miss the redraw or the signal.
        const int desenhadas = v->Vista()->PaginasDesenhadas();
        QSignalSpy contadas(v, &VisualizacaoRelatorio::PaginasContadas);
        portao->abrir();
        QTRY_COMPARE(contadas.count(), 1);
        QCOMPARE(contadas[0][0].toInt(), esperado);
        QCOMPARE(v->Paginas(), esperado);
        QCOMPARE(v->Vista()->Paginas(), esperado);
        QCOMPARE(total->text(), QStringLiteral(" / %1 ").arg(esperado));
        QVERIFY(v->acaoImprimir()->isEnabled());
        QVERIFY(v->acaoSalvarPdf()->isEnabled());
        // The page shown before the count is drawn again with its total.
        QTRY_VERIFY(v->Vista()->PaginasDesenhadas() > desenhadas);
        delete v;
    }

    void visualizacaoRestauradaCabeNaTela_data()
    {
        QTest::addColumn<bool>("comDono");
        QTest::addColumn<QPoint>("deslocamento"); // of the owner from the screen's centre
        QTest::newRow("sem dono") << false << QPoint();
        QTest::newRow("dono no centro") << true << QPoint();
        QTest::newRow("dono fora do centro") << true << QPoint(60, -40);
        QTest::newRow("dono no canto") << true << QPoint(-2000, -2000);
    }

    void visualizacaoRestauradaCabeNaTela()
    {
        // Maximised, and restored into the screen's free area over the window that opened it.
        QFETCH(bool, comDono);
        QFETCH(QPoint, deslocamento);
        InterfaceRoteirizada ui;
        QScreen* tela = QGuiApplication::primaryScreen();
        const QRect area = tela->availableGeometry();
        QWidget dono;
        dono.resize(640, 450);
        QRect lugarDono(QPoint(), dono.size());
        lugarDono.moveCenter(area.center() + deslocamento);
        // Keeps the owner's top left corner on the screen. With an offset of (-2000, -2000) the
        // owner ends up in the upper left corner of the free area.
        lugarDono.moveTopLeft(
            QPoint(qMax(lugarDono.left(), area.left()), qMax(lugarDono.top(), area.top())));
        dono.move(lugarDono.topLeft());
        if (comDono) {
            dono.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dono));
        }
        auto* v = new VisualizacaoRelatorio(std::make_shared<Relatorio>(relatorioBase(3)),
                                            comDono ? &dono : nullptr);
        v->Mostrar();
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QVERIFY(v->windowState() & Qt::WindowMaximized);
        QVERIFY(v->windowFlags() & Qt::WindowMaximizeButtonHint);
        // The rectangle the window returns to when it leaves the maximised state. It is checked
        // while the window is still maximised.
        const QRect normal = v->normalGeometry();
        QVERIFY2(area.contains(normal), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(normal.x())
                                                       .arg(normal.y())
                                                       .arg(normal.width())
                                                       .arg(normal.height())));
        // Smaller than the free area in both directions, so that restoring makes a visible
        // difference, but at least half of it, so that the preview stays readable.
        QVERIFY(normal.width() < area.width() && normal.height() < area.height());
        QVERIFY(normal.width() >= area.width() / 2 && normal.height() >= area.height() / 2);
        const QPoint centro = comDono ? dono.frameGeometry().center() : area.center();
        // An owner in the corner would pull a centred preview off the screen, so for that row just
        // the containment above is required. (60, -40) has a length of 100 and is checked; (-2000,
        // -2000) has 4000 and is not.
        if (deslocamento.manhattanLength() < 1000) {
            QVERIFY(qAbs(normal.center().x() - centro.x()) <= 1);
            QVERIFY(qAbs(normal.center().y() - centro.y()) <= 1);
        }
        delete v;
    }

    void pdfDaVisualizacaoEsperaAContagem()
    {
        InterfaceRoteirizada ui;
        QTemporaryDir dir;
        const QString arq = dir.filePath(QStringLiteral("listagem.pdf"));
        auto portao = std::make_shared<Portao>();
        auto r = relatorioComPortao(40, portao);
        const int esperado = r->Paginar().Paginas();
        auto* v = new VisualizacaoRelatorio(r);
        QVERIFY(v->Contando());
        // Queued before SalvarPdf(), which gets its file name from the scripted interface without
        // a dialog being shown.
        ui.arquivos.enqueue(arq);
        // The count ends while the save waits for it.
        std::thread abre([portao] {
            // SalvarPdf() holds the main thread until the count is over, so the gate has to be
            // opened from another one. The delay gives the save time to start waiting, which is
            // the case under test.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            portao->abrir();
        });
        v->SalvarPdf();
        abre.join();
        QCOMPARE(v->Paginas(), esperado);
        QCOMPARE(paginasDoPdf(arq), esperado);
        delete v;
    }

    void contagemQueFalhaAvisaEFecha()
    {
        InterfaceRoteirizada ui;
        auto portao = std::make_shared<Portao>();
        QPointer<VisualizacaoRelatorio> v =
            new VisualizacaoRelatorio(relatorioComPortao(40, portao));
        v->show();
        QVERIFY(v->Contando());
        portao->abrir(true);
        QTRY_COMPARE(ui.mensagens().size(), 1);
        QVERIFY(ui.mensagens()[0].contains(QStringLiteral("Falha simulada na leitura.")));
        QCOMPARE(ui.eventos[0].icone, Icone::Erro);
        // A closing preview may destroy itself, hence the QPointer: a null pointer and a hidden
        // window both count as closed. The delete below does nothing on null.
        QTRY_VERIFY(!v || !v->isVisible());
        delete v.data();
    }

    void fecharDuranteAContagem()
    {
        InterfaceRoteirizada ui;
        auto portao = std::make_shared<Portao>();
        portao->semFim = true; // only a stop ends this count
        auto* v = new VisualizacaoRelatorio(relatorioComPortao(40, portao));
        // Opened at once, so that the count is reading when the preview is deleted. A reader still
        // held in esperar() could not notice a request to stop and would block the deletion.
        portao->abrir();
        v->show();
        QTRY_VERIFY(v->Vista()->PaginasDesenhadas() > 0);
        delete v; // returns: the count gives up
        QVERIFY(ui.mensagens().isEmpty());
    }

    // On the boundary of a page: none, one record, a page filled exactly, one more,
    // two pages exactly, one more.
    void paginasNosLimites_data()
    {
        QTest::addColumn<Altura>("altura");
        QTest::addColumn<int>("paginasCheias");
        QTest::addColumn<int>("alem");
        QTest::addColumn<int>("esperado");
        const std::pair<const char*, Altura> alturas[] = {{"fixa", Altura::Fixa},
                                                          {"crescente", Altura::Crescente},
                                                          {"crescida", Altura::Crescida}};
        for (const auto& [nome, altura] : alturas) {
            // The rows are written in multiples of p, the blocks per page, which
            // paginasNosLimites() learns from relatorioQueEnche(). With p = 15, "2p+1" means 31
            // records on 3 pages. A report without records still has one page.
            QTest::addRow("%s, nenhum", nome) << altura << 0 << 0 << 1;
            QTest::addRow("%s, 1", nome) << altura << 0 << 1 << 1;
            QTest::addRow("%s, p", nome) << altura << 1 << 0 << 1;
            QTest::addRow("%s, p+1", nome) << altura << 1 << 1 << 2;
            QTest::addRow("%s, 2p", nome) << altura << 2 << 0 << 2;
            QTest::addRow("%s, 2p+1", nome) << altura << 2 << 1 << 3;
        }
    }
    void paginasNosLimites()
    {
        QFETCH(Altura, altura);
        QFETCH(int, paginasCheias);
        QFETCH(int, alem);
        QFETCH(int, esperado);
        int p = 0;
        // This first report is thrown away; the call serves to learn p, which the number of
        // records depends on.
        relatorioQueEnche(altura, 0, p);
        const int registros = paginasCheias * p + alem;
        const Relatorio r = relatorioQueEnche(altura, registros, p);

        PaginadorRelatorio contado(r);
        // With fixed heights the number of records gives the count by a division. A field that may
        // grow calls for a layout pass, even when it is empty and does not grow.
        QCOMPARE(contado.ContagemImediata(), altura == Altura::Fixa);
        QCOMPARE(contado.Contar(), esperado);
        const Paginacao pg = r.Paginar();
        QCOMPARE(pg.Paginas(), esperado);
        // 31 records at 15 per page give 15, 15 and 1. With no records the single page is expected
        // to hold 0 names.
        for (int n = 0; n < esperado; ++n)
            QCOMPARE(pg.Itens(QStringLiteral("nome"), n).size(), qMin(p, registros - n * p));
        QCOMPARE(pg.Itens(QStringLiteral("paginas")).last().texto,
                 QStringLiteral("%1 / %1").arg(esperado));
        if (registros >= p) {
            // The last block of a full page ends on the footer; its rule keeps its
            // distance to the bottom of the block, grown or not.
            const ItemColocado regua = pg.Itens(QStringLiteral("regua"), 0).last();
            // In the fixed case 15 blocks run from 1000 to 16000, and the footer begins at 16838 -
            // 538 - 300 = 16000, so not a twip is left between them.
            const int fundoBloco = regua.retangulo.top() + (r.detalhe.altura - 900);
            QCOMPARE(fundoBloco, 16838 - r.margemInferior - 300);
        }

        // Straight to the last page: it holds the last record, and there is none after.
        PaginadorRelatorio direto(r);
        PaginaRelatorio ultima;
        QVERIFY(direto.Pagina(esperado - 1, ultima));
        // The count was not postponed here, so asking for a page has also made the total known.
        QCOMPARE(direto.Total(), esperado);
        QStringList nomes;
        for (const ItemColocado& c : ultima.itens)
            if (c.item->nome == QStringLiteral("nome"))
                nomes << c.texto;
        if (registros > 0)
            QCOMPARE(nomes.last(), QStringLiteral("Nome %1").arg(registros - 1));
        QVERIFY(!direto.Pagina(esperado, ultima));
    }

    // A detail as tall as the room between header and footer fits, one per page; one
    // twip more cannot be laid out.
    void detalheDaAlturaDaPagina_data()
    {
        QTest::addColumn<int>("alem");
        QTest::newRow("exata") << 0;
        QTest::newRow("um twip a mais") << 1;
    }
    void detalheDaAlturaDaPagina()
    {
        QFETCH(int, alem);
        Relatorio r = relatorioBase(2);
        // Exactly 14838 with `alem` at 0, which puts each of the two records on a page of its own.
        r.detalhe.altura = 16838 - 600 - 700 - 400 - 300 + alem;
        if (alem > 0) {
            QVERIFY_THROWS_EXCEPTION(ErroRelatorio, r.Paginar());
            return;
        }
        const Paginacao pg = r.Paginar();
        QCOMPARE(pg.Paginas(), 2);
        QCOMPARE(pg.PaginaDoRegistro(QStringLiteral("nome"), 1), 1);
    }

    void imagemDaPagina()
    {
        Relatorio r = relatorioBase(1);
        const Paginacao pg = r.Paginar();
        const QImage img = RenderizarPagina(r, pg, 0, 96);
        // 11906 twips at 96 dpi are 793.7 pixels, rounded to 794; 16838 are 1122.5, rounded to
        // 1123.
        QCOMPARE(img.size(), QSize(qRound(11906 * 96 / 1440.0), qRound(16838 * 96 / 1440.0)));
        // The rule of the block is black where the layout put it.
        const QRect regua = pg.Itens(QStringLiteral("regua"))[0].retangulo;
        // The rule is 15 twips high, a single pixel at this resolution, so the probe aims at its
        // middle: (1900 + 7) * 96 / 1440 gives row 127. The other probe at (10, 10) lies in the
        // margin, where nothing is drawn.
        const QPoint meio((regua.left() + 2000) * 96 / 1440, (regua.top() + 7) * 96 / 1440);
        QCOMPARE(qGray(img.pixel(meio)) < 128, true);
        QCOMPARE(qGray(img.pixel(10, 10)), 255);
    }

    void encurtarAcimaDaUltimaLinha_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("linhas"); // room, in lines of the font
        QTest::addColumn<QString>("esperado");
        const QString longa = QStringLiteral("palavra ").repeated(30).trimmed();
        // The last line has priority. If it is the sole line, or does not fit even by itself, the
        // text comes back unchanged. Otherwise the lines above it give way: with room for one line
        // "CEP" remains, and with room for two "Rua A" goes while "Ana" and "CEP" stay.
        QTest::newRow("cabe") << "Ana\r\nRua A\r\nCEP" << 3 << "Ana\r\nRua A\r\nCEP";
        QTest::newRow("linha unica longa") << longa << 1 << longa;
        QTest::newRow("ultima nem cabe") << "Ana\r\n" + longa << 1 << "Ana\r\n" + longa;
        QTest::newRow("some o de cima") << "Ana\r\nRua A\r\nCEP" << 1 << "CEP";
        QTest::newRow("vai-se o mais baixo") << "Ana\r\nRua A\r\nCEP" << 2 << "Ana\r\nCEP";
    }

    void encurtarAcimaDaUltimaLinha()
    {
        QFETCH(QString, texto);
        QFETCH(int, linhas);
        QFETCH(QString, esperado);
        QFont fonte(QStringLiteral("DejaVu Sans"));
        fonte.setPixelSize(200);
        const QFontMetricsF m(fonte);
        // The line height is rounded up, so that the room really holds the stated number of lines
        // and no fraction decides the result.
        const qreal altura = linhas * qCeil(m.lineSpacing());
        QCOMPARE(EncurtarAcimaDaUltimaLinha(texto, fonte, 4000, altura), esperado);
    }

    void encurtadaTerminaComReticencias()
    {
        // The longest line above gives way; the shorter one and the last stay whole.
        QFont fonte(QStringLiteral("DejaVu Sans"));
        fonte.setPixelSize(200);
        const QFontMetricsF m(fonte);
        const QString longa = QStringLiteral("palavra ").repeated(30).trimmed();
        // Of the four lines of room, "Ana" and "CEP" take one each, which leaves two for the 30
        // words in between. Those are cut after a whole word, with the ellipsis directly behind
        // it.
        const QString r = EncurtarAcimaDaUltimaLinha(QStringLiteral("Ana\r\n") + longa +
                                                         QStringLiteral("\r\nCEP"),
                                                     fonte, 4000, 4 * m.lineSpacing());
        const QStringList partes = r.split(QStringLiteral("\r\n"));
        QCOMPARE(partes.size(), 3);
        QCOMPARE(partes[0], QStringLiteral("Ana"));
        QVERIFY2(partes[1].endsWith(QStringLiteral("palavra…")), qPrintable(partes[1]));
        QCOMPARE(partes[2], QStringLiteral("CEP"));
        // Measured with word wrap in the same width of 4000 and practically no limit in height, so
        // a text that was still too long would show its full height here.
        const QRectF caixa =
            m.boundingRect(QRectF(0, 0, 4000, 1e9), Qt::TextWordWrap, TextoDesenho(r));
        QVERIFY(caixa.height() <= 4 * m.lineSpacing());
    }
};

QTEST_MAIN(TesteRelatorioMotor)
#include "test_relatorio_motor.moc"
