#pragma once
// The one seam through which every message box, question, file dialog, web address,
// program start and busy pointer passes. The core only speaks to this interface: the
// Qt dialogs that implement it live in the gui library, tests install a scripted one.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

enum class Icone { Aviso, Erro, Informacao, Pergunta };

class InterfaceUsuario
{
public:
    virtual ~InterfaceUsuario() = default;
    // Message box with title "Norvelta" and one OK button.
    virtual void Mensagem(const QString& texto, Icone icone) = 0;
    // Question box with title "Norvelta", question icon, Yes and No; true for Yes.
    virtual bool Perguntar(const QString& texto) = 0;
    // The same question with No as the default button (confirmations of risky steps).
    virtual bool PerguntarNaoPadrao(const QString& texto) { return Perguntar(texto); }
    // A choice among the buttons named (question icon, the first one the default);
    // returns the index of the one chosen. Closing the box chooses the last one, which
    // callers make the choice that changes nothing.
    virtual int Escolher(const QString& texto, const QStringList& botoes);
    // Standard save dialog; empty text when cancelled. It does not ask about an existing
    // file: the caller does. A filter is "Description|*.ext" or "Description (*.ext)".
    virtual QString DialogoSalvar(const QString& titulo, const QString& diretorioInicial,
                                  const QString& nomeProposto, const QString& filtro) = 0;
    // Standard open dialog; empty text when cancelled.
    virtual QString DialogoAbrir(const QString& titulo, const QString& diretorioInicial,
                                 const QString& filtro) = 0;
    // Opens a web address or a mailto link with the default program; does not wait.
    virtual bool AbrirEndereco(const QUrl& endereco) = 0;
    // Starts a program detached with its argument list; `ambiente` is added to the
    // inherited environment. False when the program could not be started.
    virtual bool IniciarPrograma(const QString& caminho, const QStringList& argumentos,
                                 const QProcessEnvironment& ambiente);
    // Busy pointer on (nested calls stack) and off again.
    virtual void LigarOcupado() {}
    virtual void DesligarOcupado() {}
};

// Routines used by every window; they forward to the installed handler.
void Mensagem(const QString& texto, Icone icone);
bool Perguntar(const QString& texto);
bool PerguntarNaoPadrao(const QString& texto);
int Escolher(const QString& texto, const QStringList& botoes);
QString DialogoSalvar(const QString& titulo, const QString& diretorioInicial,
                      const QString& nomeProposto, const QString& filtro);
QString DialogoAbrir(const QString& titulo, const QString& diretorioInicial, const QString& filtro);
bool AbrirEndereco(const QUrl& endereco);
bool IniciarPrograma(const QString& caminho, const QStringList& argumentos,
                     const QProcessEnvironment& ambiente = QProcessEnvironment());

// Installs a handler (not owned); nullptr brings back the default one.
void DefinirInterfaceUsuario(InterfaceUsuario* interface);
// The handler used when none is installed (the gui library sets the Qt one). Without
// any, messages go to standard error and every question is answered No.
void DefinirInterfacePadrao(InterfaceUsuario* interface);

// The busy pointer while the object lives; Desligar gives it back earlier.
class Ocupado
{
public:
    Ocupado();
    ~Ocupado();
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;
    void Desligar();
    void Ligar();

private:
    bool m_ligado = false;
};

// The title of every message of the suite.
inline const QString TituloMensagens = QStringLiteral("Norvelta");
