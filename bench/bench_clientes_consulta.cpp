// Median time of the query window's CarregarGrade on 100,000 customers (selection and grid
// filled, no event loop wait), and of opening and saving one record.

#include "RegistrosTeste.h"
#include "SuporteTestes.h"

#include "GradeNorvelta.h"
#include "Sessao.h"
#include "dados/modSelecaoClientes.h"
#include "dados/modTabelaClientes.h"
#include "frmCliConsultas.h"
#include "frmClientes.h"
#include "modDados.h"
#include "modSistema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace
{

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double medir(int vezes, const std::function<void()>& acao)
{
    std::vector<double> tempos;
    QElapsedTimer t;
    for (int i = 0; i < vezes; ++i) {
        t.start();
        acao();
        tempos.push_back(t.nsecsElapsed() / 1e6);
    }
    return mediana(tempos);
}

// The sample base of the admin tool; a plain fill when the tool is not built.
void criarBase(const InstalacaoTeste& inst, int quantidade)
{
    const QString admin = CaminhoAdmin();
    if (QFileInfo::exists(admin)) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(admin, {QStringLiteral("criar-base"), inst.banco(), QStringLiteral("--exemplo"),
                        QString::number(quantidade)});
        if (p.waitForFinished(600000) && p.exitCode() == 0) {
            std::printf("base: norvelta-admin criar-base --exemplo %d\n", quantidade);
            return;
        }
        std::printf("norvelta-admin falhou; preenchendo a tabela diretamente\n");
    }
    if (!QFileInfo::exists(CaminhoBanco(BancoClientes)))
        CriarDiretorioBanco(inst.banco());
    const char* sobrenomes[] = {"Silva", "Souza", "Oliveira", "Santos", "Lima", "Pereira"};
    QList<ClienteTeste> clientes;
    clientes.reserve(quantidade);
    for (int i = 0; i < quantidade; ++i)
        clientes << ClienteTeste(QStringLiteral("Cliente %1 %2").arg(i).arg(sobrenomes[i % 6]))
                        .ativo(i % 10 != 0)
                        .tipo(QString::number(1 + i % 3))
                        .endereco(QStringLiteral("Rua"))
                        .cidade(QStringLiteral("Cidade %1").arg(i % 500));
    InserirClientesTeste(clientes);
    std::printf("base: %d linhas inseridas pelo benchmark\n", quantidade);
}

long picoKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The statement with its parameters spelled out, for a shell.
QString sqlLiteral(const SelecaoClientes& s)
{
    QString sql;
    int p = 0;
    for (const QChar c : s.sql) {
        if (c == u'?' && p < s.parametros.size()) {
            QString v = s.parametros[p++].toString();
            v.replace(u'\'', QStringLiteral("''"));
            sql += u'\'' + v + u'\'';
        } else {
            sql += c;
        }
    }
    return sql;
}

// Median "Run Time: real" of the shell running the statement `vezes` times on the file.
double tempoShell(const QString& shell, const QString& arquivo, const QString& sql, int vezes)
{
    QProcess p;
    p.start(shell, {arquivo});
    if (!p.waitForStarted())
        return -1;
    QByteArray entrada = ".output /dev/null\n.timer on\n";
    for (int i = 0; i < vezes + 1; ++i)
        entrada += sql.toUtf8() + ";\n";
    p.write(entrada);
    p.closeWriteChannel();
    p.waitForFinished(600000);
    std::vector<double> tempos;
    for (const QByteArray& l :
         p.readAllStandardOutput().split('\n') + p.readAllStandardError().split('\n'))
        if (l.startsWith("Run Time: real "))
            tempos.push_back(l.mid(15).split(' ').first().toDouble() * 1000);
    if (tempos.size() > 1)
        tempos.erase(tempos.begin()); // warm-up
    return tempos.empty() ? -1 : mediana(tempos);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int quantidade = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int vezes = argc > 2 ? std::atoi(argv[2]) : 21;

    InstalacaoTeste inst(false);
    InterfaceRoteirizada iu; // the many-results message is recorded, not shown
    criarBase(inst, quantidade);
    const int total =
        AbrirRegistros(QStringLiteral("select count(*) as n from Clientes"), BancoClientes)
            .Campo(QStringLiteral("n"))
            .toInt();
    std::printf("%d cadastros, mediana de %d execuções, %d núcleos\n", total, vezes,
                QThread::idealThreadCount());
    SessaoPrograma().direitos = {true, true, true};

    frmCliConsultas consulta(SessaoPrograma());
    auto* nome = consulta.findChild<QLineEdit*>(QStringLiteral("txtNome"));
    auto* cidade = consulta.findChild<QLineEdit*>(QStringLiteral("txtCidade"));

    auto caso = [&](const char* rotulo, const QString& textoNome, const QString& textoCidade) {
        nome->setText(textoNome);
        cidade->setText(textoCidade);
        consulta.CarregarGrade(true); // warm-up
        const int linhas = consulta.Grade()->rowCount();
        const double ms = medir(vezes, [&] { consulta.CarregarGrade(true); });
        std::printf("CarregarGrade %-28s %8.2f ms  (%d linhas)  pico %ld KB\n", rotulo, ms, linhas,
                    picoKb());
        // The engine alone: the stock shells on the same file with the same statement.
        FiltroClientes f;
        f.nome = textoNome;
        f.cidade = textoCidade;
        const QString sql = sqlLiteral(MontarSelecaoClientes(f, ColunasGradeClientes, 100));
        for (const char* shell : {"sqlcipher", "sqlite3"}) {
            const double ref =
                tempoShell(QLatin1String(shell), CaminhoBanco(BancoClientes), sql, vezes);
            if (ref > 0)
                std::printf("   %-10s mesma instrução            %8.2f ms  (%.2fx)\n", shell, ref,
                            ms / ref);
        }
    };
    auto casos = [&] {
        caso("filtros padrão", QString(), QString());
        caso("nome de duas letras \"an\"", QStringLiteral("an"), QString());
        caso("cidade sem resultado", QString(), QStringLiteral("Xyzwq"));
        caso("nome sem resultado", QStringLiteral("Xyzwq"), QString());
    };

    // A database of an older installation has neither the folded-name column nor its
    // index; the registry's start-up adds them once.
    ExecutarComando(QStringLiteral("drop index idxClientesConsulta"), BancoClientes);
    std::printf("-- sem o índice da consulta (base antiga)\n");
    casos();
    QElapsedTimer t;
    t.start();
    GarantirIndiceConsulta(); // as the registry's start-up does
    std::printf("-- índice criado em %.0f ms (uma vez, na primeira abertura)\n",
                t.nsecsElapsed() / 1e6);
    casos();

    // A record in the middle of the table (a small base has fewer than 5,000 active ones).
    const int id = AbrirRegistros(QStringLiteral("select intID from Clientes where blnAtivo = 1 "
                                                 "order by intID limit 1 offset ?"),
                                  BancoClientes, {qMin(5000, total / 2)})
                       .Campo(QStringLiteral("intID"))
                       .toInt();
    const double ms = medir(vezes, [&] {
        auto* janela = new frmClientes;
        janela->AbrirJanela(1, id);
        janela->cmdSalvar_Click(); // saves unchanged and closes (deleted later)
        delete janela;
    });
    std::printf("abrir e salvar um cadastro                  %8.2f ms\n", ms);
    return 0;
}
