/*
 * Shows messages, questions and file dialogs, opens addresses and starts programs, all through one
 * replaceable handler. The free functions at the end ask ui() for the handler on each call, so a
 * newly installed one serves from the next call on, and the Qt one serves when none is installed.
 * Those that open a dialog first build a CursorNormal, which lifts the wait cursor until they
 * return. The handler and the owner window are function-local statics shared by all callers.
 */
#include "modMensagens.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>

namespace
{

// QPointer becomes null when the window is destroyed, so dona() then falls back to the active
// window instead of handing out a dangling pointer.
QPointer<QWidget>& janelaDona()
{
    static QPointer<QWidget> dona;
    return dona;
}

QWidget* dona()
{
    if (janelaDona())
        return janelaDona();
    return QApplication::activeWindow();
}

class InterfaceQt : public InterfaceUsuario
{
public:
    void Mensagem(const QString& texto, Icone icone) override
    {
        QMessageBox::Icon i = QMessageBox::Information;
        switch (icone) {
        case Icone::Aviso:
            i = QMessageBox::Warning;
            break;
        case Icone::Erro:
            i = QMessageBox::Critical;
            break;
        case Icone::Informacao:
            i = QMessageBox::Information;
            break;
        case Icone::Pergunta:
            i = QMessageBox::Question;
            break;
        }
        QMessageBox caixa(i, TituloMensagens, texto, QMessageBox::Ok, dona());
        caixa.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        caixa.exec();
    }
    bool Perguntar(const QString& texto) override { return perguntar(texto, QMessageBox::Yes); }
    bool PerguntarNaoPadrao(const QString& texto) override
    {
        return perguntar(texto, QMessageBox::No);
    }
    // Both kinds of question end here and differ only in the default button. A result other than
    // Yes counts as no.
    bool perguntar(const QString& texto, QMessageBox::StandardButton padrao)
    {
        QMessageBox caixa(QMessageBox::Question, TituloMensagens, texto,
                          QMessageBox::Yes | QMessageBox::No, dona());
        caixa.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
        caixa.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
        caixa.setDefaultButton(padrao);
        return caixa.exec() == QMessageBox::Yes;
    }
    QString DialogoSalvar(const QString& titulo, const QString& diretorioInicial,
                          const QString& nomeProposto, const QString& filtro) override
    {
        QString inicial = diretorioInicial;
        // With "/dados" and "lista.txt" the dialog starts at "/dados/lista.txt"; without a
        // proposed name it starts from the folder alone.
        if (!nomeProposto.isEmpty())
            inicial += QStringLiteral("/") + nomeProposto;
        // The callers ask their own question before replacing a file.
        return QFileDialog::getSaveFileName(dona(), titulo, inicial, filtroQt(filtro), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    QString DialogoAbrir(const QString& titulo, const QString& diretorioInicial,
                         const QString& filtro) override
    {
        return QFileDialog::getOpenFileName(dona(), titulo, diretorioInicial, filtroQt(filtro));
    }
    // "Texto|*.ext" (description and pattern) becomes Qt's "Texto (*.ext)".
    static QString filtroQt(const QString& filtro)
    {
        // Only the first bar splits: in "Texto|*.txt" it is at 5, which gives "Texto (*.txt)". A
        // filter without a bar is passed on unchanged.
        const qsizetype barra = filtro.indexOf(u'|');
        if (barra < 0)
            return filtro;
        return filtro.left(barra) + QStringLiteral(" (") + filtro.mid(barra + 1) +
               QStringLiteral(")");
    }
    bool AbrirEndereco(const QUrl& endereco) override
    {
        return QDesktopServices::openUrl(endereco);
    }
    bool IniciarPrograma(const QString& caminho, const QStringList& argumentos,
                         const QProcessEnvironment& ambiente) override
    {
        QProcess processo;
        processo.setProgram(caminho);
        processo.setArguments(argumentos);
        // The environment set on a QProcess replaces the inherited one, so the additions go into a
        // copy of it. For a name present in both, insert() lets the caller's value win.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& chave : ambiente.keys())
            env.insert(chave, ambiente.value(chave));
        processo.setProcessEnvironment(env);
        return processo.startDetached();
    }
};

InterfaceQt& real()
{
    static InterfaceQt interfaceQt;
    return interfaceQt;
}

InterfaceUsuario*& atual()
{
    static InterfaceUsuario* instalada = nullptr;
    return instalada;
}

InterfaceUsuario& ui()
{
    return atual() ? *atual() : real();
}

// Message boxes must show the normal pointer even while a database call runs.
struct CursorNormal {
    int restaurados = 0;
    CursorNormal()
    {
        // Override cursors form a stack, so they are popped until none is left and counted for the
        // destructor. Without a QApplication there is no such stack to touch.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            while (QApplication::overrideCursor()) {
                QApplication::restoreOverrideCursor();
                ++restaurados;
            }
    }
    ~CursorNormal()
    {
        // Pushes as many overrides as were popped, so the later restore calls of the code that set
        // them still find their match.
        for (int i = 0; i < restaurados; ++i)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
};

} // namespace

void Mensagem(const QString& texto, Icone icone)
{
    // Must be built before the handler runs: it lives until the function returns, which keeps the
    // pointer normal while the box is open.
    CursorNormal c;
    ui().Mensagem(texto, icone);
}

bool Perguntar(const QString& texto)
{
    CursorNormal c;
    return ui().Perguntar(texto);
}

bool PerguntarNaoPadrao(const QString& texto)
{
    CursorNormal c;
    return ui().PerguntarNaoPadrao(texto);
}

QString DialogoSalvar(const QString& titulo, const QString& diretorioInicial,
                      const QString& nomeProposto, const QString& filtro)
{
    CursorNormal c;
    return ui().DialogoSalvar(titulo, diretorioInicial, nomeProposto, filtro);
}

QString DialogoAbrir(const QString& titulo, const QString& diretorioInicial, const QString& filtro)
{
    CursorNormal c;
    return ui().DialogoAbrir(titulo, diretorioInicial, filtro);
}

bool AbrirEndereco(const QUrl& endereco)
{
    return ui().AbrirEndereco(endereco);
}

bool IniciarPrograma(const QString& caminho, const QStringList& argumentos,
                     const QProcessEnvironment& ambiente)
{
    return ui().IniciarPrograma(caminho, argumentos, ambiente);
}

// Only the pointer is kept, so a handler must stay alive until another one or nullptr is
// installed.
void DefinirInterfaceUsuario(InterfaceUsuario* interface)
{
    atual() = interface;
}

void DefinirJanelaDona(QWidget* janela)
{
    janelaDona() = janela;
}
