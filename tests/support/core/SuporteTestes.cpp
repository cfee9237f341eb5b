/*
 * Gives tests a scripted user and a throwaway installation. InterfaceRoteirizada takes the place
 * of the program's user interface: it records each request as an event and answers from queues
 * that the test filled beforehand. InstalacaoTeste lays out program, user and database directories
 * and points the process-wide session and settings at them, on files or on the test server. The
 * remaining helpers read and write files, run norvelta-admin and place credentials in the
 * environment. Session, settings path and environment are shared by the whole process, so
 * installations must follow one another and not overlap.
 */
#include "SuporteTestes.h"

#include "ServidorPostgresTeste.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"
#include "servidor/modBaseServidor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

// Registers itself as the program's interface. The destructor sets none rather than the previous
// one, so two of these must not live at the same time.
InterfaceRoteirizada::InterfaceRoteirizada()
{
    DefinirInterfaceUsuario(this);
}

InterfaceRoteirizada::~InterfaceRoteirizada()
{
    DefinirInterfaceUsuario(nullptr);
}

// Questions and choices are included, in the order shown; file dialogs, addresses and started
// programs are left out.
QStringList InterfaceRoteirizada::mensagens() const
{
    QStringList r;
    for (const auto& e : eventos)
        if (e.tipo == EventoInterface::Mensagem || e.tipo == EventoInterface::Pergunta)
            r << e.texto;
    return r;
}

QList<EventoInterface> InterfaceRoteirizada::programas() const
{
    QList<EventoInterface> r;
    for (const auto& e : eventos)
        if (e.tipo == EventoInterface::Programa)
            r << e;
    return r;
}

void InterfaceRoteirizada::Mensagem(const QString& texto, Icone icone)
{
    EventoInterface e{EventoInterface::Mensagem, texto, icone, {}, {}};
    // Recorded before the callback runs, so aoMostrar already finds this event in eventos.
    eventos << e;
    if (aoMostrar)
        aoMostrar(e);
}

bool InterfaceRoteirizada::Perguntar(const QString& texto)
{
    EventoInterface e{EventoInterface::Pergunta, texto, Icone::Pergunta, {}, {}};
    eventos << e;
    if (aoMostrar)
        aoMostrar(e);
    // Taken after aoMostrar, which can therefore still queue the answer. An empty queue means no:
    // with a single true queued, the first question gets true and the second false.
    return respostas.isEmpty() ? false : respostas.dequeue();
}

bool InterfaceRoteirizada::PerguntarNaoPadrao(const QString& texto)
{
    const bool r = Perguntar(texto);
    // The mark goes on the last event, after aoMostrar has run: the callback sees the question
    // without it, and must not cause another event here, or that one would be marked.
    eventos.last().naoPadrao = true;
    return r;
}

int InterfaceRoteirizada::Escolher(const QString& texto, const QStringList& botoes)
{
    EventoInterface e{EventoInterface::Pergunta, texto, Icone::Pergunta, botoes, {}};
    eventos << e;
    if (aoMostrar)
        aoMostrar(e);
    // Answers with a button's index, from a queue separate from the yes/no answers. Without a
    // queued choice it is the last button: 2 for three buttons, -1 for an empty list.
    return escolhas.isEmpty() ? int(botoes.size()) - 1 : escolhas.dequeue();
}

QString InterfaceRoteirizada::DialogoSalvar(const QString& titulo, const QString& diretorioInicial,
                                            const QString& nomeProposto, const QString& filtro)
{
    // aoMostrar is not called for dialogs. The chosen path comes from arquivos, which
    // DialogoAbrir() shares, so paths must be queued in the order in which the dialogs appear; an
    // empty queue gives a null string.
    eventos << EventoInterface{EventoInterface::DialogoSalvar,
                               titulo,
                               Icone::Informacao,
                               {diretorioInicial, nomeProposto, filtro},
                               {}};
    return arquivos.isEmpty() ? QString() : arquivos.dequeue();
}

QString InterfaceRoteirizada::DialogoAbrir(const QString& titulo, const QString& diretorioInicial,
                                           const QString& filtro)
{
    // The empty second entry stands where DialogoSalvar() has the proposed name, so the filter is
    // at index 2 in both kinds of event.
    eventos << EventoInterface{EventoInterface::DialogoAbrir,
                               titulo,
                               Icone::Informacao,
                               {diretorioInicial, QString(), filtro},
                               {}};
    return arquivos.isEmpty() ? QString() : arquivos.dequeue();
}

bool InterfaceRoteirizada::AbrirEndereco(const QUrl& endereco)
{
    // Nothing is opened. The address is kept percent-encoded, so a space in it has to be expected
    // as %20.
    eventos << EventoInterface{EventoInterface::Endereco,
                               endereco.toString(QUrl::FullyEncoded),
                               Icone::Informacao,
                               {},
                               {}};
    return enderecoAbreComSucesso;
}

bool InterfaceRoteirizada::IniciarPrograma(const QString& caminho, const QStringList& argumentos,
                                           const QProcessEnvironment& ambiente)
{
    // Nothing is started; arguments and environment are kept for the test to inspect through
    // programas(), and the result is whatever the test has set.
    eventos << EventoInterface{EventoInterface::Programa, caminho, Icone::Informacao, argumentos,
                               ambiente};
    return programaIniciaComSucesso;
}

// The environment variable wins over the path compiled in. An empty relativo gives the base
// directory itself, without a trailing slash.
QString DadosTeste(const QString& relativo)
{
    QString base = qEnvironmentVariable("NORVELTA_TEST_DATA");
    if (base.isEmpty())
        base = QStringLiteral(NORVELTA_TEST_DATA_PADRAO);
    return relativo.isEmpty() ? base : base + QStringLiteral("/") + relativo;
}

QString DiretorioProgramasCompilados()
{
    QString d = qEnvironmentVariable("NORVELTA_BIN_DIR");
    return d.isEmpty() ? QStringLiteral(NORVELTA_BIN_DIR_PADRAO) : d;
}

void LimparSessaoPrograma()
{
    // A reference to the one session of the process, so clearing it here keeps one test's user,
    // company and rights from reaching the next.
    Sessao& sessao = SessaoPrograma();
    sessao.diretorioBanco.clear();
    sessao.idUsuario = 0;
    sessao.nomeEmpresa.clear();
    sessao.direitos = {};
}

InstalacaoTeste::InstalacaoTeste(bool criarBanco)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("programa"));
    QDir(m_dir.path()).mkpath(QStringLiteral("usuario"));
    QDir(m_dir.path()).mkpath(QStringLiteral("banco"));
    // The shipped settings, so tests read the same values as an installation.
    QFile::copy(QStringLiteral(NORVELTA_SOURCE_DIR_PADRAO) + QStringLiteral("/norvelta.ini"),
                programa() + QStringLiteral("/norvelta.ini"));
    // QFile::copy() also copies the permissions, and a read-only source would make the writes
    // below fail.
    QFile(programa() + QStringLiteral("/norvelta.ini"))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DefinirDiretorioPrograma(programa());
    // An installation gets a database password of its own, as the set-up gives it.
    GravarConfigInstalacao({{QStringLiteral("SenhaBanco"), GerarSenhaBanco()}});
    // Applies only to QSettings objects created afterwards, so nothing may open the user's
    // settings earlier.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       m_dir.path() + QStringLiteral("/usuario"));
    LimparSessaoPrograma();
    // Has to follow the clearing above, which empties this same field.
    SessaoPrograma().diretorioBanco = banco();
    if (MotorServidor()) {
        // The same installation on a fresh database of the test program's own server.
        ServidorPostgresTeste& pg = ServidorPostgresTeste::instancia();
        // The password travels beside the connection string, which does not contain it.
        const ServidorBanco servidor{pg.conexao(pg.novaBase()), pg.senha()};
        {
            // The inner block destroys the QSettings object, which writes the file, before the
            // database is set up.
            QSettings ini(programa() + QStringLiteral("/norvelta.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Instalacao/Servidor"), servidor.conexao);
            ini.setValue(QStringLiteral("Instalacao/SenhaServidor"), servidor.senha);
        }
        // Without criarBanco the settings still point to the new database, but it stays empty; on
        // files, likewise, the directory exists with nothing in it.
        if (criarBanco)
            CriarBaseServidor(servidor);
        return;
    }
    if (criarBanco)
        CriarDiretorioBanco(banco());
}

// The program directory and the settings path are not reset; the next InstalacaoTeste sets both
// again.
InstalacaoTeste::~InstalacaoTeste()
{
    LimparSessaoPrograma();
    if (MotorServidor())
        Servidor::FecharConexoes();
}

QString InstalacaoTeste::programa() const
{
    return m_dir.path() + QStringLiteral("/programa");
}

QString InstalacaoTeste::banco() const
{
    return m_dir.path() + QStringLiteral("/banco");
}

void InterfaceRoteirizada::LigarOcupado()
{
    // A counter, not a flag: calls may nest, and a value other than 0 at the end shows an
    // unbalanced pair.
    ++ocupado;
}

void InterfaceRoteirizada::DesligarOcupado()
{
    --ocupado;
}

void InstalacaoTeste::usarBase() const
{
    // The constructor sets the directory only in the session; this stores it in the user's
    // settings as well, where a separate process can read it.
    ConfigUsuario()->setValue(QStringLiteral("Config/DataBase"), banco());
}

void InstalacaoTeste::instalarPrograma(const QString& modulo) const
{
    // An empty file under the installed program's name: it exists but cannot run.
    GravarArquivo(programa() + QStringLiteral("/") +
                      NomeArquivoPrograma(modulo + QStringLiteral(".exe")),
                  QByteArray());
}

QProcessEnvironment InstalacaoTeste::ambiente() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QSettings::setPath() affects this process only. A child finds the same user directory
    // through this variable, which Qt reads for user settings on Unix.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/usuario"));
    return env;
}

// A file that cannot be opened gives the same empty result as an empty file, so this cannot tell
// whether one exists.
QByteArray LerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QMap<QString, QByteArray> FotografiaDiretorio(const QString& diretorio)
{
    QMap<QString, QByteArray> r;
    QDir d(diretorio);
    // One level only: a subdirectory appears under its name with empty content, and changes inside
    // it go unnoticed. Hidden files are included.
    for (const QString& n : d.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        r.insert(n, LerArquivo(d.filePath(n)));
    return r;
}

void GravarArquivo(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    // On failure the Qt Test macros record it and return from this function only; the calling test
    // goes on.
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(caminho));
    QCOMPARE(f.write(conteudo), conteudo.size());
}

QString CaminhoAdmin()
{
    return DiretorioProgramasCompilados() + QStringLiteral("/norvelta-admin");
}

ExecucaoAdmin ExecutarAdmin(const QStringList& argumentos, const QProcessEnvironment& ambiente,
                            const QString& diretorioTrabalho)
{
    QProcess p;
    p.setProcessEnvironment(ambiente);
    // When none is given, the child keeps the working directory of the test program.
    if (!diretorioTrabalho.isEmpty())
        p.setWorkingDirectory(diretorioTrabalho);
    p.start(CaminhoAdmin(), argumentos);
    ExecucaoAdmin e;
    if (!p.waitForStarted(30000)) {
        e.erro = QStringLiteral("norvelta-admin não iniciou: ") + p.errorString();
        return e;
    }
    if (!p.waitForFinished(120000)) {
        // The second wait collects the killed process before p is destroyed.
        p.kill();
        p.waitForFinished();
        e.erro = QStringLiteral("tempo esgotado");
        return e;
    }
    // A crash has no exit code of its own and is reported as -1.
    e.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.saida = QString::fromUtf8(p.readAllStandardOutput());
    e.erro = QString::fromUtf8(p.readAllStandardError());
    return e;
}

void DefinirCredencial(const QString& credencial)
{
    // Null and empty differ: QString() removes the variable, while an empty text sets it to
    // nothing. The change is to this process's environment, so ambiente() must be called
    // afterwards to pass it on.
    if (credencial.isNull())
        qunsetenv(qPrintable(VariavelCredencial));
    else
        qputenv(qPrintable(VariavelCredencial), credencial.toUtf8());
}

// The credential is issued for one user and one target program and replaces any set before.
void CredenciarUsuario(int idUsuario, Programa alvo)
{
    DefinirCredencial(EmitirCredencial(idUsuario, alvo));
}
