#pragma once
// What every test needs: a scripted seam, a temporary installation with a fresh
// database directory, and control lookup by objectName that fails loudly.

#include "modMensagens.h"

#include <QList>
#include <QObject>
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
    bool programaIniciaComSucesso = true;
    // Called on each message (for example to close a window in the middle of a test).
    std::function<void(const EventoInterface&)> aoMostrar;

    QStringList mensagens() const; // texts of the messages, in order
    QList<EventoInterface> programas() const;
    void limpar() { eventos.clear(); }

    void Mensagem(const QString& texto, Icone icone) override;
    bool Perguntar(const QString& texto) override;
    bool PerguntarNaoPadrao(const QString& texto) override;
    QString DialogoSalvar(const QString& titulo, const QString& diretorioInicial,
                          const QString& nomeProposto, const QString& filtro) override;
    QString DialogoAbrir(const QString& titulo, const QString& diretorioInicial,
                         const QString& filtro) override;
    bool AbrirEndereco(const QUrl& endereco) override;
    bool IniciarPrograma(const QString& caminho, const QStringList& argumentos,
                         const QProcessEnvironment& ambiente) override;
    // The real pointer, so tests can see that a busy pointer is given back.
    void LigarOcupado() override;
    void DesligarOcupado() override;
};

// A temporary installation: a program directory with norvelta.ini, a per-user
// settings store of its own, and a fresh database directory made by the same code
// as "norvelta-admin criar-base". DiretorioBanco points at it.
class InstalacaoTeste
{
public:
    explicit InstalacaoTeste(bool criarBanco = true);
    ~InstalacaoTeste();
    QString programa() const; // program directory (norvelta.ini)
    QString banco() const;    // database directory
    QString raiz() const { return m_dir.path(); }
    bool valida() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// The child of `raiz` named `nome` and of type T; fails the test when missing.
template <class T> T* Controle(QObject* raiz, const QString& nome)
{
    T* c = raiz ? raiz->findChild<T*>(nome) : nullptr;
    if (!c) {
        QTest::qFail(qPrintable(QStringLiteral("controle ausente: ") + nome), __FILE__, __LINE__);
        throw std::runtime_error(("controle ausente: " + nome).toStdString());
    }
    return c;
}

// Directory of the tests' data files (tests/data).
QString DadosTeste(const QString& relativo = QString());
// Directory of the built programs.
QString DiretorioProgramasCompilados();
