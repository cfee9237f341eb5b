// Labels and listing of N customers (default 100,000), run as the windows run them:
// the sample base of the admin tool (folded names filled as the registry fills them),
// the selection read a page at a time, PDF export and the preview's first page. Each
// case runs in a process of its own, so its peak memory (getrusage) is its own. The
// reference is a bare QPdfWriter drawing the same pages, timed while it draws.
// Usage: bench_rel_relatorios [N] [report:mode ...], e.g. "etiquetas:pdf
// listagem:visualizacao"; without cases every report runs in every mode.

#include "SuporteTestes.h"

#include "modIdioma.h"

#include "modDados.h"
#include "relatorio/DesenhoRelatorio.h"
#include "relatorio/VisualizacaoRelatorio.h"
#include "relatorios/modEtiquetas.h"
#include "relatorios/modListagem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <sys/resource.h>

namespace
{

long picoKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

std::shared_ptr<Relatorio> montar(const QString& qual)
{
    const FiltroClientes todos;
    if (qual == QStringLiteral("etiquetas"))
        return MontarRelatorioEtiquetas(FonteClientesEtiquetas(todos), ModelosFolha()[0].medidas,
                                        QPointF());
    return MontarRelatorioListagem(FonteListagem(todos), QStringLiteral("Nome da Sua Empresa"));
}

// The reference: every page laid out by the engine, then drawn item by item by a bare
// QPdfWriter; only the drawing is timed (the fonts made beforehand), so neither the
// reading nor the layout counts, and no page is kept.
int referencia(const Relatorio& r, const QString& pdf, qint64* ms)
{
    PaginadorRelatorio paginador(r);
    paginador.Contar();
    QElapsedTimer t;
    qint64 ns = 0;
    t.start();
    QPdfWriter w(pdf);
    w.setResolution(1200);
    w.setPageLayout(QPageLayout(r.papel, QPageLayout::Portrait, QMarginsF()));
    QPainter p(&w);
    EscalaTwips(p, 1200);
    ns += t.nsecsElapsed();
    PaginaRelatorio pg;
    QVector<QFont> fontes;
    int n = 0;
    for (; paginador.Proxima(pg); ++n) {
        fontes.resize(pg.itens.size());
        for (int k = 0; k < pg.itens.size(); ++k)
            fontes[k] = FonteItem(*pg.itens[k].item, r.fonteSubstituta);
        t.restart();
        if (n > 0)
            w.newPage();
        for (int k = 0; k < pg.itens.size(); ++k) {
            const ItemColocado& c = pg.itens[k];
            if (c.item->tipo == ItemRelatorio::Tipo::Linha) {
                p.fillRect(c.retangulo, Qt::black);
            } else if (!c.texto.isEmpty()) {
                p.setFont(fontes[k]);
                p.drawText(c.retangulo, OpcoesTexto(*c.item), TextoDesenho(c.texto));
            }
        }
        ns += t.nsecsElapsed();
    }
    t.restart();
    p.end();
    ns += t.nsecsElapsed();
    *ms = ns / 1000000;
    return n;
}

// One case in this process; prints one line.
int caso(const QString& qual, const QString& modo, const QString& dir)
{
    SessaoPrograma().diretorioBanco = dir;
    QElapsedTimer t;
    t.start();
    if (modo == QStringLiteral("pdf")) {
        auto r = montar(qual);
        const QString arq = dir + QStringLiteral("/") + qual + QStringLiteral(".pdf");
        PaginadorRelatorio p(*r);
        const int paginas = p.Contar();
        EscreverPdf(*r, p, arq);
        std::printf("%-9s pdf                    %8lld ms  %6d páginas  pico %7ld KB  (%lld KB)\n",
                    qPrintable(qual), (long long)t.elapsed(), paginas, picoKb(),
                    (long long)(QFileInfo(arq).size() / 1024));
        QFile::remove(arq); // a long run's PDFs add up on the disk
    } else if (modo == QStringLiteral("referencia")) {
        auto r = montar(qual);
        qint64 ms = 0;
        const QString arq = dir + QStringLiteral("/") + qual + QStringLiteral("-ref.pdf");
        const int n = referencia(*r, arq, &ms);
        std::printf("%-9s QPdfWriter puro        %8lld ms  %6d páginas  pico %7ld KB\n",
                    qPrintable(qual), (long long)ms, n, picoKb());
        QFile::remove(arq);
    } else {
        auto* v = new VisualizacaoRelatorio(montar(qual));
        v->Mostrar();
        while (v->Vista()->PaginasDesenhadas() == 0 && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 primeira = t.elapsed();
        // The total comes from the count, which may go on after the first page shows.
        while (v->Contando() && t.elapsed() < 3600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 contadas = t.elapsed();
        v->Vista()->IrPara(v->Paginas() - 1);
        const int antes = v->Vista()->PaginasDesenhadas();
        while (v->Vista()->PaginasDesenhadas() == antes && t.elapsed() < 3600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("%-9s visualização 1ª página %8lld ms  total %6lld ms  última %6lld ms  %6d "
                    "páginas  pico %7ld KB\n",
                    qPrintable(qual), (long long)primeira, (long long)contadas,
                    (long long)(t.elapsed() - contadas), v->Paginas(), picoKb());
        delete v;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstalarTraducaoQt(app);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QStringLiteral("--caso"))
        return caso(args[2], args[3], args[4]);

    const int n = args.size() > 1 ? args[1].toInt() : 100000;
    InstalacaoTeste inst(false);
    QProcess admin;
    admin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    admin.start(CaminhoAdmin(), {QStringLiteral("criar-base"), inst.banco(),
                                 QStringLiteral("--exemplo"), QString::number(n)});
    if (!admin.waitForFinished(1800000) || admin.exitCode() != 0) {
        std::printf("norvelta-admin criar-base falhou\n");
        return 1;
    }
    std::printf("%d clientes (norvelta-admin criar-base --exemplo, %lld ms), %d núcleos\n", n,
                (long long)t.elapsed(), QThread::idealThreadCount());
    std::fflush(stdout);
    QStringList casos = args.mid(2);
    if (casos.isEmpty())
        for (const char* qual : {"etiquetas", "listagem"})
            for (const char* modo : {"referencia", "pdf", "visualizacao"})
                casos << QLatin1String(qual) + QLatin1Char(':') + QLatin1String(modo);
    for (const QString& c : casos) {
        const QStringList partes = c.split(QLatin1Char(':'));
        if (partes.size() != 2)
            continue;
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(app.applicationFilePath(),
                {QStringLiteral("--caso"), partes[0], partes[1], inst.banco()});
        p.waitForFinished(-1);
    }
    return 0;
}
