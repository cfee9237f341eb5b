#pragma once
// The one seam through which every message box, question, file dialog, web address
// and program start passes. The real handler uses Qt; tests install a scripted one.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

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
                                 const QProcessEnvironment& ambiente) = 0;
};

// Routines used by every window; they forward to the installed handler.
void Mensagem(const QString& texto, Icone icone);
bool Perguntar(const QString& texto);
bool PerguntarNaoPadrao(const QString& texto);
QString DialogoSalvar(const QString& titulo, const QString& diretorioInicial,
                      const QString& nomeProposto, const QString& filtro);
QString DialogoAbrir(const QString& titulo, const QString& diretorioInicial, const QString& filtro);
bool AbrirEndereco(const QUrl& endereco);
bool IniciarPrograma(const QString& caminho, const QStringList& argumentos,
                     const QProcessEnvironment& ambiente = QProcessEnvironment());

// Installs a handler (not owned); nullptr brings back the real Qt handler.
void DefinirInterfaceUsuario(InterfaceUsuario* interface);

// Owner window for the real dialogs (the active window when none is set).
void DefinirJanelaDona(QWidget* janela);

// The title of every message of the suite.
inline const QString TituloMensagens = QStringLiteral("Norvelta");
