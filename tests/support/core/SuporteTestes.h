#pragma once
// What every test needs, windows or not: a scripted seam, a temporary installation with
// a fresh database directory, the test data and built programs, files, the admin tool
// and the launch credential. Tests of windows add SuporteJanelas.h.

// Set in a build with a sanitizer: its runtime must come first in the preload list, so
// tests that preload a library of their own skip themselves there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NORVELTA_COM_SANITIZADOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NORVELTA_COM_SANITIZADOR 1
#endif

#include "modLancamento.h"
#include "modMensagens.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QQueue>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// One thing the suite showed, asked, opened or started.
struct EventoInterface {
    enum Tipo { Mensagem, Pergunta, DialogoSalvar, DialogoAbrir, Endereco, Programa } tipo;
    QString texto; // message/question text, dialog title, address, program path
    Icone icone = Icone::Informacao;
    QStringList argumentos; // program arguments; for dialogs: initial dir, name, filter
    QProcessEnvironment ambiente;
    bool naoPadrao = false; // question asked with No as the default button
};

// "Next answer" handler: tests queue answers, run the action, then read `eventos`.
class InterfaceRoteirizada : public InterfaceUsuario
{
public:
    InterfaceRoteirizada();           // installs itself
    ~InterfaceRoteirizada() override; // restores the real handler

    QList<EventoInterface> eventos;
    QQueue<bool> respostas;   // answers to questions; default No when empty
    QQueue<QString> arquivos; // answers to file dialogs; default cancel
    QQueue<int> escolhas;     // buttons chosen in choices; default the last one
    bool programaIniciaComSucesso = true;
    bool enderecoAbreComSucesso = true; // false: no browser or mail program
    // Called on each message (for example to close a window in the middle of a test).
    std::function<void(const EventoInterface&)> aoMostrar;
    // Busy pointers turned on and not yet off: 0 once every step gave it back.
    int ocupado = 0;

    QStringList mensagens() const; // texts of the messages, in order
    QList<EventoInterface> programas() const;
    void limpar() { eventos.clear(); }

    void Mensagem(const QString& texto, Icone icone) override;
    bool Perguntar(const QString& texto) override;
    bool PerguntarNaoPadrao(const QString& texto) override;
    // Recorded as a question whose `argumentos` are the buttons.
    int Escolher(const QString& texto, const QStringList& botoes) override;
    QString DialogoSalvar(const QString& titulo, const QString& diretorioInicial,
                          const QString& nomeProposto, const QString& filtro) override;
    QString DialogoAbrir(const QString& titulo, const QString& diretorioInicial,
                         const QString& filtro) override;
    bool AbrirEndereco(const QUrl& endereco) override;
    bool IniciarPrograma(const QString& caminho, const QStringList& argumentos,
                         const QProcessEnvironment& ambiente) override;
    void LigarOcupado() override;
    void DesligarOcupado() override;
};

// A temporary installation: a program directory with norvelta.ini, a per-user
// settings store of its own, and a fresh database directory made by the same code
// as "norvelta-admin criar-base". The program's session starts afresh on it (no
// user, company or rights) and is cleared again at the end. On the server engine
// (NORVELTA_MOTOR=servidor) norvelta.ini names a fresh database of the test program's
// own server instead, made by "criar-base --servidor".
// Back to the session of a program that has not started yet.
void LimparSessaoPrograma();

class InstalacaoTeste
{
public:
    explicit InstalacaoTeste(bool criarBanco = true);
    ~InstalacaoTeste();
    InstalacaoTeste(const InstalacaoTeste&) = delete;
    InstalacaoTeste& operator=(const InstalacaoTeste&) = delete;

    QString programa() const; // program directory (norvelta.ini)
    QString banco() const;    // database directory
    QString raiz() const { return m_dir.path(); }
    bool valida() const { return m_dir.isValid(); }

    // The per-user setting names the database directory, as "norvelta-admin usar-base"
    // leaves it: what the programs read at start-up.
    void usarBase() const;
    // An empty file under the module's program name, so the suite sees it installed.
    void instalarPrograma(const QString& modulo) const;
    // The environment of a program the test starts, so that it reads this
    // installation's per-user settings.
    QProcessEnvironment ambiente() const;

private:
    QTemporaryDir m_dir;
};

// An installation already in use: its per-user setting names its database directory.
class InstalacaoEmUso : public InstalacaoTeste
{
public:
    explicit InstalacaoEmUso(bool criarBanco = true) : InstalacaoTeste(criarBanco) { usarBase(); }
};

// Directory of the tests' data files (tests/data).
QString DadosTeste(const QString& relativo = QString());
// Directory of the built programs.
QString DiretorioProgramasCompilados();

// A whole file; empty when it cannot be read.
QByteArray LerArquivo(const QString& caminho);
// Writes a whole file anew; fails the test when it cannot.
void GravarArquivo(const QString& caminho, const QByteArray& conteudo);
// Every entry of a directory (hidden ones too) with its bytes, to show that nothing changed.
QMap<QString, QByteArray> FotografiaDiretorio(const QString& diretorio);

// The built norvelta-admin and one run of it.
QString CaminhoAdmin();
struct ExecucaoAdmin {
    int codigo = -1; // exit code; -1 when it crashed or did not end in time
    QString saida;   // standard output
    QString erro;    // standard error
    QString tudo() const { return saida + erro; }
};
ExecucaoAdmin
ExecutarAdmin(const QStringList& argumentos,
              const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment(),
              const QString& diretorioTrabalho = QString());

// The launch credential this process finds in its environment; a null text removes it.
void DefinirCredencial(const QString& credencial);
// A fresh credential for the user and the program it starts, as the login or the panel
// hands it over.
void CredenciarUsuario(int idUsuario, Programa alvo);

// What a module started without a valid entry shows.
inline const QString EntradaRecusada =
    QStringLiteral("Entrada Inválida!\r\nEntre pelo programa Norvelta!");
