// Labels and listing of N customers (default 10,000), run as the windows run them (the
// selection read a page at a time, PDF export, the preview's first and last page),
// against a reference written apart from the report engine: the same customers read
// through the engine's C API and drawn as plain text lines with one font, each with
// QPainter::drawText(QPointF, ...), through a bare QPdfWriter, at the same places on
// the same paper. Every case runs in a process of its own (its peak memory is its own),
// the cases in turns, several rounds; the ratios are those of each round.
//
//   bench_rel_relatorios [N=10000] [rodadas=5] [report:mode ...]
// with report etiquetas|listagem and mode referencia|pdf|visualizacao.

#include "SuporteTestes.h"
#include "medicao.h"

#include "modIdioma.h"

#include "modDados.h"
#include "relatorio/DesenhoRelatorio.h"
#include "relatorio/VisualizacaoRelatorio.h"
#include "relatorios/modEtiquetas.h"
#include "relatorios/modListagem.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QMap>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <sys/resource.h>

#include <sqlite3.h>

using bench::Serie;

namespace
{

// The kernel's high-water mark for this process, in kilobytes on Linux. It never goes down, so a
// reading at the end of a case also covers the start of Qt and the libraries.
long picoKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Any name other than etiquetas gives the listing. The labels use the first sheet model, the same
// one the reference draws on, so both sides share paper and measures; change one and the other
// must follow.
std::shared_ptr<Relatorio> montar(const QString& qual)
{
    const FiltroClientes todos;
    if (qual == QStringLiteral("etiquetas"))
        return MontarRelatorioEtiquetas(FonteClientesEtiquetas(todos), ModelosFolha()[0].medidas,
                                        QPointF());
    return MontarRelatorioListagem(FonteListagem(todos), QStringLiteral("Nome da Sua Empresa"));
}

QString coluna(sqlite3_stmt* st, int c)
{
    // The length comes from SQLite and the text is copied into the QString, because SQLite's
    // buffer lasts only until the next step or finalize. A NULL column gives a null pointer with
    // length 0, which becomes an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                             sqlite3_column_bytes(st, c));
}

// The listing's captions and where they and their values go, in twips inside a block.
struct CampoListagem {
    const char* rotulo;
    int xRotulo, xValor, y;
    // Serves twice: as a column in the select and as the key by which the value is looked up when
    // drawing.
    const char* coluna;
};
// This table also decides which columns the reference selects, for the labels too. They look up
// strNome, strEndereco, strBairro, strCep, strCidade and strEstado by name, so dropping one of
// these here would make the labels draw the first column in its place.
const CampoListagem CamposListagem[] = {
    {"Código:", 113, 1191, 57, "strCodigo"},
    {"Tipo:", 3345, 4252, 57, "strTipo"},
    {"Dt.Nascimento", 9865, 10033, 57, "datNascimento"},
    {"Nome:", 113, 1191, 340, "strNome"},
    {"CNPJ/CPF:", 57, 1191, 623, "strCnpjCpf"},
    {"IE/RG:", 3345, 4252, 623, "strIeRg"},
    {"Docs.:", 6917, 7824, 623, "strDocs"},
    {"Endereço:", 57, 1191, 906, "strEndereco"},
    {"Bairro:", 57, 1191, 1133, "strBairro"},
    {"Cidade:", 3345, 4252, 1133, "strCidade"},
    {"UF:", 8165, 8676, 1133, "strEstado"},
    {"CEP:", 9299, 9923, 1133, "strCep"},
    {"Telefones:", 57, 1191, 1417, "strTelefones"},
    {"Contato:", 6917, 7824, 1417, "strContato"},
    {"Email:", 397, 1191, 1700, "strEmail"},
    {"WebSite:", 227, 1191, 1927, "strSite"},
    {"Banco:", 397, 1191, 2210, "strBanco"},
    {"Agência:", 3289, 4195, 2210, "strAgencia"},
    {"Conta Corrente:", 7654, 9355, 2210, "strConta"},
    {"Extras:", 340, 1191, 2493, "strExtras"},
};

// The reference: plain text lines, one font, a bare QPdfWriter. Returns the pages.
int referencia(const QString& qual, const QString& arquivoBanco, const QString& pdf)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(arquivoBanco).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        std::printf("referência: %s\n", sqlite3_errmsg(db));
        return -1;
    }
    const bool etiquetas = qual == QStringLiteral("etiquetas");
    QByteArray sql = "select ";
    for (const CampoListagem& c : CamposListagem)
        sql += QByteArray(c.coluna) + ", ";
    // intID ends the list so that each column added in the loop can carry its own comma; it is not
    // drawn.
    sql += "intID from Clientes where blnAtivo = 1 order by strNomeOrdem, strNome";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::printf("referência: %s\n", sqlite3_errmsg(db));
        return -1;
    }
    // Column name to position, so the drawing does not depend on the order of the select. A name
    // that is not there reads as 0, the first column.
    QMap<QByteArray, int> indice;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        indice[sqlite3_column_name(st, c)] = c;

    const ModeloFolha& modelo = ModelosFolha()[0];
    const MedidasEtiqueta& m = modelo.medidas;
    QPdfWriter w(pdf);
    // Resolution and page layout are set before the painter starts, so they already hold for the
    // first page. With no margins, positions count from the edge of the paper.
    w.setResolution(1200);
    w.setPageLayout(QPageLayout(QPageSize(etiquetas ? modelo.papel : QPageSize::A4),
                                QPageLayout::Portrait, QMarginsF()));
    QPainter p(&w);
    // An inch is 1440 twips and 1200 dots here, so a position of 1440 lands on dot 1200.
    p.scale(1200.0 / 1440, 1200.0 / 1440); // twips
    QFont fonte(QStringLiteral("DejaVu Sans"));
    fonte.setPointSizeF(8);
    p.setFont(fonte);
    // drawText with a point puts the baseline there, while the positions below are the tops of the
    // lines; adding the ascent turns one into the other.
    const double base = p.fontMetrics().ascent();

    int paginas = 0, naPagina = 0;
    // Labels go in two columns of m.linhas rows. The listing fits five blocks of 2835 twips:
    // starting at 1032 they end at 15207, above the footer at 16028, and a sixth would run past
    // the 16838 of an A4 sheet.
    const int porPagina = etiquetas ? 2 * m.linhas : 5;
    const QString rodape = QStringLiteral("Norvelta - versão 1.01");
    // Closes the page being left and opens the next. The footer is drawn before newPage, while
    // paginas still holds the number of the page it belongs to.
    auto novaPagina = [&] {
        // Starting the painter already opened the first page, so the first call only draws its
        // heading; calling newPage there would leave a blank sheet in front.
        if (paginas > 0) {
            if (!etiquetas)
                p.drawText(QPointF(1354, 16838 - 567 - 300 + 57 + base),
                           rodape + QStringLiteral("   ") + QString::number(paginas));
            w.newPage();
        }
        ++paginas;
        naPagina = 0;
        if (!etiquetas) {
            p.drawText(QPointF(390, 567 + 90 + base),
                       QStringLiteral("Listagem de Clientes/Fornecedores"));
            p.drawText(QPointF(5492, 567 + 140 + base), QStringLiteral("Nome da Sua Empresa"));
        }
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        // The page turns only when another row has come, so a full last page is not followed by an
        // empty one: 10 customers make 2 listing pages. With no rows no page is counted and 0 is
        // returned.
        if (paginas == 0 || naPagina == porPagina)
            novaPagina();
        auto v = [&](const char* c) { return coluna(st, indice.value(c)); };
        if (etiquetas) {
            // Labels fill each row from left to right: naPagina 5 is column 1 of row 2, both
            // counted from 0.
            const int col = naPagina % 2, lin = naPagina / 2;
            // From one label to the next is its size plus the gap, in centimetres, and only the
            // sum is turned into twips.
            const double x = (m.margLateral + col * (m.largura + m.distHorizontal)) * TwipsPorCm;
            const double y = (m.margSuperior + lin * (m.altura + m.distVertical)) * TwipsPorCm;
            const double h = p.fontMetrics().height();
            p.drawText(QPointF(x + 100, y + 100 + base), v("strNome"));
            p.drawText(QPointF(x + 100, y + 100 + h + base),
                       v("strEndereco") + QStringLiteral(" - ") + v("strBairro"));
            p.drawText(QPointF(x + 100, y + 100 + 2 * h + base),
                       v("strCep") + QStringLiteral(" / ") + v("strCidade") + u'-' +
                           v("strEstado"));
        } else {
            // Blocks start below the heading, at 567 + 465 = 1032 twips, and follow each other
            // every 2835: the third, with naPagina 2, starts at 6702.
            const double y0 = 567 + 465 + naPagina * 2835;
            for (const CampoListagem& c : CamposListagem) {
                p.drawText(QPointF(163 + c.xRotulo, y0 + c.y + base), QString::fromUtf8(c.rotulo));
                p.drawText(QPointF(163 + c.xValor, y0 + c.y + base), v(c.coluna));
            }
        }
        ++naPagina;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Ending the painter completes the PDF, so the caller measures the size of a whole file.
    p.end();
    return paginas;
}

// One case in this process; prints its result line.
int caso(const QString& qual, const QString& modo, const QString& dir)
{
    // The data directory is set before any report is built, since the report's source reads the
    // customers from it. The clock starts after this, so starting the process and Qt is not in the
    // times.
    SessaoPrograma().diretorioBanco = dir;
    const double t0 = bench::agoraUs();
    auto ms = [&] { return (bench::agoraUs() - t0) / 1000; };
    const QString arq = dir + u'/' + qual + u'-' + modo + QStringLiteral(".pdf");
    if (modo == QStringLiteral("pdf")) {
        auto r = montar(qual);
        // The pages are counted first and then written with the same paginator; the time covers
        // building, counting and writing.
        PaginadorRelatorio p(*r);
        const int paginas = p.Contar();
        EscreverPdf(*r, p, arq);
        // The fields are milliseconds, pages, peak KB and PDF size in whole KB, rounded down.
        // main() reads them by position, so a change here must be made there and in the
        // reference's line as well.
        std::printf("RESULTADO %.1f %d %ld %lld\n", ms(), paginas, picoKb(),
                    (long long)QFileInfo(arq).size() / 1024);
    } else if (modo == QStringLiteral("referencia")) {
        const int paginas = referencia(qual, dir + QStringLiteral("/dbClientes.mdb"), arq);
        // The reason was already printed on standard output; the exit code of 1 makes main() keep
        // that text as the failure.
        if (paginas < 0)
            return 1;
        std::printf("RESULTADO %.1f %d %ld %lld\n", ms(), paginas, picoKb(),
                    (long long)QFileInfo(arq).size() / 1024);
    } else {
        auto* v = new VisualizacaoRelatorio(montar(qual));
        v->Mostrar();
        // The preview works from the event loop, so the loop keeps running events, in turns of
        // about 5 ms, and looks at the drawn count between them. The limit, a minute here and an
        // hour below, keeps a stuck case from hanging the run.
        while (v->Vista()->PaginasDesenhadas() == 0 && ms() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double primeira = ms();
        // The total comes from the count, which may go on after the first page shows.
        while (v->Contando() && ms() < 3600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double contadas = ms();
        // Pages count from 0, and the last one is known only once the counting is over, which is
        // why the jump comes after that wait.
        v->Vista()->IrPara(v->Paginas() - 1);
        // Read after the jump, so the wait below needs a draw made later, from the event loop; one
        // made inside IrPara would already be in this number.
        const int antes = v->Vista()->PaginasDesenhadas();
        while (v->Vista()->PaginasDesenhadas() == antes && ms() < 3600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Here the fourth and fifth fields are the time until the count ended and the time from
        // there until the last page was drawn.
        std::printf("RESULTADO %.1f %d %ld %.1f %.1f\n", primeira, v->Paginas(), picoKb(), contadas,
                    ms() - contadas);
        delete v;
    }
    QFile::remove(arq); // a long run's PDFs add up on the disk
    return 0;
}

// One value per successful round in each series. kb is filled only by the cases that write a PDF,
// total and ultima only by the preview, and falha keeps the text of the latest failed round even
// when other rounds worked.
struct Medidas {
    Serie ms, paginas, picoKb, kb, total, ultima;
    QString falha;
};

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which chooses its platform when it is built. The case
    // processes inherit the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the preview draws the same off screen
    QApplication app(argc, argv);
    InstalarTraducaoQt(app);
    const QStringList args = app.arguments();
    // The same program is also the child: with --caso, report, mode and directory it runs a single
    // case and leaves before creating a database of its own.
    if (args.size() == 5 && args[1] == QStringLiteral("--caso"))
        return caso(args[2], args[3], args[4]);

    const int n = args.size() > 1 ? args[1].toInt() : 10000;
    const int rodadas = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    InstalacaoTeste inst(false);
    QProcess admin;
    admin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    double t0 = bench::agoraUs();
    admin.start(CaminhoAdmin(), {QStringLiteral("criar-base"), inst.banco(),
                                 QStringLiteral("--exemplo"), QString::number(n)});
    // Without the database nothing can be measured; the table still gets a row that says so. The
    // limit is one hour.
    if (!admin.waitForFinished(3600000) || admin.exitCode() != 0) {
        std::printf("norvelta-admin criar-base falhou\n");
        bench::linhaTabela("Listagem em PDF", "-", "base não criada", "-", "não medido");
        return 1;
    }
    std::printf("%d clientes (norvelta-admin criar-base --exemplo, %.0f ms), %d rodadas, %d "
                "núcleos\n",
                n, (bench::agoraUs() - t0) / 1000, rodadas, QThread::idealThreadCount());
    bench::imprimirCarga("no início");
    // Cases are read from the third argument on, so naming them requires giving N and the rounds
    // first.
    QStringList casos = args.mid(3);
    if (casos.isEmpty())
        for (const char* qual : {"etiquetas", "listagem"})
            for (const char* modo : {"referencia", "pdf", "visualizacao"})
                casos << QLatin1String(qual) + QLatin1Char(':') + QLatin1String(modo);
    QMap<QString, Medidas> r;
    // Rounds outside and cases inside: a slow spell of the machine falls on neighbouring cases of
    // one round, not on all the runs of one case.
    for (int i = 0; i < rodadas; ++i) {
        for (const QString& c : casos) {
            const QStringList partes = c.split(QLatin1Char(':'));
            // An argument without exactly one colon is passed over and leaves no entry in the
            // results.
            if (partes.size() != 2)
                continue;
            QProcess p;
            // Standard error is kept apart so that Qt's messages cannot break up the RESULTADO
            // line; it is read only to explain a failure.
            p.setProcessChannelMode(QProcess::SeparateChannels);
            p.start(app.applicationFilePath(),
                    {QStringLiteral("--caso"), partes[0], partes[1], inst.banco()});
            p.waitForFinished(-1);
            const QByteArray saida = p.readAllStandardOutput();
            Medidas& m = r[c];
            QList<QByteArray> campos;
            // The child may print other lines, so only the one with the prefix counts, the last if
            // there are several. The prefix has 10 characters, and what follows splits into the
            // fields.
            for (const QByteArray& l : saida.split('\n'))
                if (l.startsWith("RESULTADO "))
                    campos = l.mid(10).split(' ');
            // A child that crashed or never started leaves campos empty. Such a round adds nothing
            // to the series and the other cases go on.
            if (p.exitCode() != 0 || campos.size() < 4) {
                m.falha = QStringLiteral("falhou (código %1): %2")
                              .arg(p.exitCode())
                              .arg(QString::fromUtf8(saida + p.readAllStandardError()).trimmed());
                std::printf("%s: %s\n", qPrintable(c), qPrintable(m.falha));
                continue;
            }
            m.ms << campos[0].toDouble();
            m.paginas << campos[1].toDouble();
            m.picoKb << campos[2].toDouble();
            if (partes[1] == QStringLiteral("visualizacao")) {
                m.total << campos[3].toDouble();
                m.ultima << campos[4].toDouble();
            } else {
                m.kb << campos[3].toDouble();
            }
        }
    }
    for (auto it = r.cbegin(); it != r.cend(); ++it) {
        const Medidas& m = it.value();
        // No round worked, and each failure was already printed when it happened.
        if (m.ms.vazia())
            continue;
        std::printf("%-24s %s ms  %4.0f páginas  pico %6.0f KB", qPrintable(it.key()),
                    m.ms.texto("%.0f").c_str(), m.paginas.mediana(), m.picoKb.mediana());
        // An empty kb marks a preview case, whose own times are printed instead of a size.
        if (!m.kb.vazia())
            std::printf("  PDF %.0f KB\n", m.kb.mediana());
        else
            std::printf("  (1ª página)  contagem %.0f ms  última página %s ms\n", m.total.mediana(),
                        m.ultima.texto("%.0f").c_str());
    }
    bench::imprimirCarga("no fim");

    // Whole division, so sizes round down: 10000 reads 10k and 1500 reads 1k.
    const std::string tamanho =
        n >= 1000000 ? std::to_string(n / 1000000) + "M" : std::to_string(n / 1000) + "k";
    for (const char* qual : {"listagem", "etiquetas"}) {
        // Indexing adds an empty entry for a case that was not run, which is why the loop that
        // prints the measured cases comes first. Entries stay where they are when others are
        // added, so pdf remains valid while ref is looked up.
        const Medidas& pdf = r[QLatin1String(qual) + QStringLiteral(":pdf")];
        const Medidas& ref = r[QLatin1String(qual) + QStringLiteral(":referencia")];
        const bool listagem = qual[0] == 'l';
        const std::string figura =
            std::string(listagem ? "Listagem em PDF, " : "Etiquetas em PDF, ") + tamanho;
        const std::string referencia = "os mesmos clientes em linhas de texto, uma fonte, "
                                       "QPdfWriter puro com drawText(QPointF)";
        if (pdf.ms.vazia() && ref.ms.vazia() && pdf.falha.isEmpty() && ref.falha.isEmpty())
            continue; // not asked for in this run
        // A ratio needs both sides. With only one measured, the row carries the failure text, the
        // PDF's own before the reference's.
        if (pdf.ms.vazia() || ref.ms.vazia()) {
            bench::linhaTabela(figura, referencia,
                               qPrintable(pdf.falha.isEmpty() ? ref.falha : pdf.falha),
                               listagem ? "≤ 1.5x" : "≤ 1.1x (nível)", "não medido");
            continue;
        }
        const Serie razao = bench::razoes(pdf.ms, ref.ms);
        // The verdict rests on the median of the ratios, with a limit of 1.5 for the listing and
        // 1.1 for the labels; the PDF size is shown beside it and does not count.
        bench::linhaTabela(
            figura, referencia,
            razao.texto().c_str() +
                bench::formatar("x, PDF %.2fx o tamanho", pdf.kb.mediana() / ref.kb.mediana()),
            listagem ? "≤ 1.5x" : "≤ 1.1x (nível)",
            bench::situacaoAte(razao.mediana(), listagem ? 1.5 : 1.1));
    }
    const Medidas& vis = r[QStringLiteral("etiquetas:visualizacao")];
    if (vis.ms.vazia() && vis.falha.isEmpty())
        return 0;
    // Only the median time to the last page is held against the 300 ms; the first page's time is
    // there for comparison.
    if (!vis.ms.vazia())
        bench::linhaTabela("Ir à última página das etiquetas, " + tamanho,
                           bench::formatar("1ª página %.0f ms", vis.ms.mediana()),
                           vis.ultima.texto("%.0f") + " ms", "< 300 ms",
                           vis.ultima.mediana() < 300 ? "cumprida" : "não cumprida");
    else
        bench::linhaTabela("Ir à última página das etiquetas, " + tamanho, "1ª página",
                           qPrintable(vis.falha), "< 300 ms", "não medido");
    // A missed target or a failed case shows only in the table and leaves the exit code at 0.
    return 0;
}
