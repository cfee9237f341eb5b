// Labels and listing of 10,000 customers: time and peak memory to select, lay out
// and write each report to PDF.

#include "RegistrosTeste.h"
#include "SuporteTestes.h"

#include "dados/modSelecaoClientes.h"
#include "modDados.h"
#include "modSistema.h"
#include "relatorio/DesenhoRelatorio.h"
#include "relatorio/VisualizacaoRelatorio.h"
#include "relatorios/modEtiquetas.h"
#include "relatorios/modListagem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace
{

long picoKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void zerarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void inserirClientes(int n)
{
    QList<ClienteTeste> clientes;
    clientes.reserve(n);
    for (int i = 0; i < n; ++i) {
        ClienteTeste c(
            QStringLiteral("Cliente %1 Comércio e Serviços Ltda").arg(i, 5, 10, QLatin1Char('0')));
        c.codigo(QStringLiteral("C%1").arg(i))
            .empresa(i % 2 == 0)
            .tipo(QString::number(i % 3 + 1))
            .cnpjCpf(QStringLiteral("%1").arg(10000000000LL + i))
            .ieRg(QStringLiteral("RG %1").arg(i))
            .endereco(QStringLiteral("Avenida Brasil, %1").arg(i))
            .cidade(QStringLiteral("Campinas"))
            .cep(QStringLiteral("13000-000"))
            .telefones(QStringLiteral("(19) 3333-0000"))
            .contato(QStringLiteral("Maria"))
            .email(QStringLiteral("cliente%1@exemplo.com.br").arg(i))
            .site(QStringLiteral("www.exemplo.com.br"));
        if (i % 4)
            c.nascimento(QStringLiteral("1980-%1-15").arg(i % 12 + 1, 2, 10, QLatin1Char('0')));
        if (i % 3)
            c.bairro(QStringLiteral("Centro"));
        if (i % 5 == 0)
            c.extras(QStringLiteral("Entregar pela manhã.\r\nLigar antes."));
        clientes << c;
    }
    InserirClientesTeste(clientes);
}

struct Medida {
    qint64 selecao, layout, pdf;
    long pico;
    qint64 visualizacao;
    long picoVisualizacao;
    int paginas;
    qint64 bytes;
};

template <class F> Medida medir(const QString& arquivo, F montar)
{
    zerarPico();
    Medida m{};
    QElapsedTimer t;
    t.start();
    std::shared_ptr<Relatorio> r = montar(m.selecao);
    t.restart();
    const Paginacao pg = r->Paginar();
    m.layout = t.restart();
    EscreverPdf(*r, arquivo);
    m.pdf = t.elapsed();
    m.pico = picoKb();
    m.paginas = pg.Paginas();
    m.bytes = QFileInfo(arquivo).size();
    // The preview draws every page once when it opens.
    zerarPico();
    t.restart();
    {
        auto* v = new VisualizacaoRelatorio(r);
        v->Mostrar();
        QCoreApplication::processEvents();
        m.visualizacao = t.elapsed();
        m.picoVisualizacao = picoKb();
        delete v;
    }
    return m;
}

void imprimir(const char* nome, const Medida& m)
{
    std::printf("%-9s selecao %5lld ms  layout %5lld ms  pdf %5lld ms  total %5lld ms  "
                "paginas %5d  pdf %7lld KB  pico %7ld KB\n",
                nome, (long long)m.selecao, (long long)m.layout, (long long)m.pdf,
                (long long)(m.selecao + m.layout + m.pdf), m.paginas, (long long)(m.bytes / 1024),
                m.pico);
    std::printf("%-9s visualizacao aberta em %5lld ms  pico %7ld KB\n", nome,
                (long long)m.visualizacao, m.picoVisualizacao);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    InstalacaoTeste inst;
    inserirClientes(n);
    std::printf("%d clientes, linha de base %ld KB\n", n, picoKb());

    const FiltroClientes todos;
    const Medida etiquetas = medir(inst.raiz() + QStringLiteral("/etiquetas.pdf"), [&](qint64& ms) {
        QElapsedTimer t;
        t.start();
        const SelecaoClientes s = MontarSelecaoClientes(todos);
        const RecordSet rs = AbrirRegistros(s.sql, BancoClientes, s.parametros);
        auto r = MontarRelatorioEtiquetas(TabelaEtiquetas(rs), ModelosFolha()[0].medidas);
        ms = t.elapsed();
        return r;
    });
    imprimir("etiquetas", etiquetas);

    const Medida listagem = medir(inst.raiz() + QStringLiteral("/listagem.pdf"), [&](qint64& ms) {
        QElapsedTimer t;
        t.start();
        const SelecaoClientes s = SelecaoListagem(todos);
        const RecordSet rs = AbrirRegistros(s.sql, BancoClientes, s.parametros);
        auto r = MontarRelatorioListagem(rs, QStringLiteral("Nome da sua Empresa"));
        ms = t.elapsed();
        return r;
    });
    imprimir("listagem", listagem);
    return 0;
}
