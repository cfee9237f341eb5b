// The query window's search on N customers (default 100,000) against the engine alone.
// Each case runs in turns: the window's CarregarGrade (selection read and grid filled),
// the data layer's AbrirRegistros alone, and the reference, the same search written for
// the engine's C API (a plain connection of the SQLCipher this program links, with the
// engine's own LIKE and no function of the suite) on the same file, timed with a
// monotonic clock in microseconds. Medians, spreads and the per-round ratio; then the
// cost of opening and saving one record.
//
//   bench_clientes_consulta [N=100000] [rodadas=21]

#include "RegistrosTeste.h"
#include "SuporteTestes.h"
#include "medicao.h"

#include "GradeNorvelta.h"
#include "Sessao.h"
#include "dados/modSelecaoClientes.h"
#include "dados/modTabelaClientes.h"
#include "frmCliConsultas.h"
#include "frmClientes.h"
#include "modDados.h"
#include "modSistema.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

#include <sqlite3.h>

using bench::Serie;

namespace
{

bool criarBase(const InstalacaoTeste& inst, int quantidade)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(CaminhoAdmin(), {QStringLiteral("criar-base"), inst.banco(),
                             QStringLiteral("--exemplo"), QString::number(quantidade)});
    if (!p.waitForFinished(1800000) || p.exitCode() != 0) {
        std::printf("norvelta-admin criar-base --exemplo %d falhou: %s\n", quantidade,
                    p.readAllStandardOutput().constData());
        return false;
    }
    std::printf("base: norvelta-admin criar-base --exemplo %d\n", quantidade);
    return true;
}

long picoKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The reference: one plain connection, the statement prepared on every run as a program
// would, every column of every row read as text (what a grid shows).
class Motor
{
public:
    explicit Motor(const QString& arquivo)
    {
        if (sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &m_db, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK)
            m_erro = sqlite3_errmsg(m_db);
    }
    ~Motor() { sqlite3_close(m_db); }
    const char* erro() const { return m_erro.empty() ? nullptr : m_erro.c_str(); }
    std::string versao()
    {
        std::string v = sqlite3_libversion();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            v += std::string(", SQLCipher ") +
                 reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return v;
    }
    // Rows read, or -1 with the engine's message printed.
    int executar(const char* sql, const char* parametro)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::printf("referência: %s\n", sqlite3_errmsg(m_db));
            return -1;
        }
        if (parametro)
            sqlite3_bind_text(st, 1, parametro, -1, SQLITE_TRANSIENT);
        int linhas = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
                sqlite3_column_text(st, c);
            ++linhas;
        }
        sqlite3_finalize(st);
        return linhas;
    }

private:
    sqlite3* m_db = nullptr;
    std::string m_erro;
};

struct Caso {
    const char* rotulo;
    QString nome, cidade;
    const char* sqlReferencia; // what one would write for the engine alone
    const char* parametro;
};

constexpr const char* Colunas =
    "intID, strTipo, blnEmpresa, strCodigo, strNome, strTelefones, datNascimento";

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no window is shown: only the grid's model
    QApplication app(argc, argv);
    const int quantidade = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rodadas = argc > 2 ? std::max(5, std::atoi(argv[2])) : 21;

    InstalacaoTeste inst(false);
    InterfaceRoteirizada iu; // the many-results message is recorded, not shown
    if (!criarBase(inst, quantidade)) {
        bench::linhaTabela("Busca (base de exemplo)", "-", "base não criada", "-", "não medido");
        return 1;
    }
    const int total =
        AbrirRegistros(QStringLiteral("select count(*) as n from Clientes"), BancoClientes)
            .Campo(QStringLiteral("n"))
            .toInt();
    SessaoPrograma().direitos = {true, true, true};

    // An older installation's file gets the suite's columns and indexes on the first open.
    ExecutarComando(QStringLiteral("drop index idxClientesConsulta"), BancoClientes);
    double t0 = bench::agoraUs();
    GarantirIndiceConsulta(); // as the registry's start-up does
    std::printf("índice da consulta criado em %.0f ms (uma vez, na primeira abertura)\n",
                (bench::agoraUs() - t0) / 1000);

    Motor motor(CaminhoBanco(BancoClientes));
    if (motor.erro()) {
        std::printf("referência não abriu o arquivo: %s\n", motor.erro());
        return 1;
    }
    std::printf("%d cadastros, %d rodadas alternadas, %d núcleos; motor %s\n", total, rodadas,
                QThread::idealThreadCount(), motor.versao().c_str());
    bench::imprimirCarga("no início");

    frmCliConsultas consulta(SessaoPrograma());
    auto* nome = consulta.findChild<QLineEdit*>(QStringLiteral("txtNome"));
    auto* cidade = consulta.findChild<QLineEdit*>(QStringLiteral("txtCidade"));

    const std::string base = std::string("select ") + Colunas + " from Clientes where blnAtivo = 1";
    const std::string ordem = " order by strNomeOrdem, strNome limit 100";
    const std::string sqlPadrao = base + ordem;
    const std::string sqlCidade = base + " and strCidade like ?" + ordem;
    const std::string sqlNome = base + " and strNome like ?" + ordem;
    const std::vector<Caso> casos{
        {"filtros padrão", {}, {}, sqlPadrao.c_str(), nullptr},
        {"cidade sem resultado", {}, QStringLiteral("Xyzwq"), sqlCidade.c_str(), "%Xyzwq%"},
        {"nome de duas letras \"an\"", QStringLiteral("an"), {}, sqlNome.c_str(), "%an%"},
        {"nome sem resultado", QStringLiteral("Xyzwq"), {}, sqlNome.c_str(), "%Xyzwq%"},
    };
    struct Resultado {
        Serie grade, camada, motor, completar;
    };
    std::vector<Resultado> r(casos.size());
    for (size_t k = 0; k < casos.size(); ++k) {
        const Caso& c = casos[k];
        nome->setText(c.nome);
        cidade->setText(c.cidade);
        FiltroClientes f;
        f.nome = c.nome;
        f.cidade = c.cidade;
        const SelecaoClientes s = MontarSelecaoClientes(f, ColunasGradeClientes, 100);
        // Warm-up, and the check that both sides find the same rows.
        consulta.CarregarGrade(true);
        const int linhas = consulta.Grade()->model()->rowCount();
        const int linhasMotor = motor.executar(c.sqlReferencia, c.parametro);
        if (linhasMotor != linhas)
            std::printf("  AVISO %s: a janela achou %d linhas, o motor %d\n", c.rotulo, linhas,
                        linhasMotor);
        for (int i = 0; i < rodadas; ++i) {
            double t = bench::agoraUs();
            consulta.CarregarGrade(true);
            r[k].grade << (bench::agoraUs() - t) / 1000;
            t = bench::agoraUs();
            motor.executar(c.sqlReferencia, c.parametro);
            r[k].motor << (bench::agoraUs() - t) / 1000;
            t = bench::agoraUs();
            AbrirRegistros(s.sql, BancoClientes, s.parametros);
            r[k].camada << (bench::agoraUs() - t) / 1000;
            t = bench::agoraUs();
            CompletarOrdemNomes(); // what every search runs first
            r[k].completar << (bench::agoraUs() - t) / 1000;
        }
        std::printf("%-28s (%d linhas)\n", c.rotulo, linhas);
        std::printf("  CarregarGrade       %s ms\n", r[k].grade.texto("%.3f").c_str());
        std::printf("  AbrirRegistros      %s ms\n", r[k].camada.texto("%.3f").c_str());
        std::printf("  motor, API C        %s ms\n", r[k].motor.texto("%.3f").c_str());
        if (linhas > 0)
            std::printf("  (CarregarGrade: CompletarOrdemNomes %.3f ms, a grade %.3f ms)\n",
                        r[k].completar.mediana(),
                        r[k].grade.mediana() - r[k].camada.mediana() - r[k].completar.mediana());
        std::printf("  razão janela/motor  %s   camada/motor %s\n",
                    bench::razoes(r[k].grade, r[k].motor).texto().c_str(),
                    bench::razoes(r[k].camada, r[k].motor).texto().c_str());
    }
    std::printf("pico %ld KB\n", picoKb());
    bench::imprimirCarga("no fim");

    const std::string n = std::to_string(total / 1000) + "k";
    auto razao = [&](size_t k) { return bench::razoes(r[k].grade, r[k].motor).mediana(); };
    bench::linhaTabela(
        "Busca por cidade sem resultado, " + n, "LIKE do próprio motor no mesmo arquivo (API C)",
        bench::formatar("%.2fx", razao(1)), "≤ 1.1x", bench::situacaoAte(razao(1), 1.1));
    bench::linhaTabela("Busca com filtros padrão, " + n, "a instrução pela API C do motor",
                       bench::formatar("%.3f ms", r[0].grade.mediana()) +
                           bench::formatar(" vs %.3f ms", r[0].motor.mediana()) +
                           bench::formatar(" (%.2fx)", razao(0)),
                       "≤ 2x", bench::situacaoAte(razao(0), 2.0));
    // Judged on the search that reads the whole index; "an" fills the grid with 100 rows
    // and carries the grid's cost, as the default filters do.
    bench::linhaTabela("Busca por nome sem resultado, " + n,
                       "LIKE do próprio motor no mesmo arquivo (API C)",
                       bench::formatar("%.2fx", razao(3)) +
                           bench::formatar(" (\"an\", 100 linhas na grade: %.2fx)", razao(2)),
                       "≤ 1.1x (nível)", bench::situacaoAte(razao(3), 1.1));

    // A record in the middle of the table (a small base has fewer than 5,000 active ones).
    const int id = AbrirRegistros(QStringLiteral("select intID from Clientes where blnAtivo = 1 "
                                                 "order by intID limit 1 offset ?"),
                                  BancoClientes, {qMin(5000, total / 2)})
                       .Campo(QStringLiteral("intID"))
                       .toInt();
    Serie salvar;
    for (int i = 0; i < rodadas; ++i) {
        const double t = bench::agoraUs();
        auto* janela = new frmClientes;
        janela->AbrirJanela(1, id);
        janela->cmdSalvar_Click(); // saves unchanged and closes (deleted later)
        delete janela;
        salvar << (bench::agoraUs() - t) / 1000;
    }
    std::printf("abrir e salvar um cadastro  %s ms\n", salvar.texto().c_str());
    return 0;
}
