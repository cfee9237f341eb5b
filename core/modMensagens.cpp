/*
 * Sends each message, question, dialog and program start through one replaceable handler. The free
 * functions ask ui() for it on every call, so a change of handler takes effect with the next call.
 * An installed handler comes before the default one, and a console version answers when neither is
 * set. Ocupado wraps the busy pointer in an object's lifetime.
 */
#include "modMensagens.h"

#include <QProcess>

#include <cstdio>

namespace
{

// Without a window toolkit: messages to standard error, nothing risky agreed to.
class InterfaceConsole : public InterfaceUsuario
{
public:
    void Mensagem(const QString& texto, Icone) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(TituloMensagens), qUtf8Printable(texto));
    }
    bool Perguntar(const QString& texto) override
    {
        Mensagem(texto, Icone::Pergunta);
        return false;
    }
    // The empty text reads as a cancelled dialog, so the caller writes no file.
    QString DialogoSalvar(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QString DialogoAbrir(const QString&, const QString&, const QString&) override { return {}; }
    bool AbrirEndereco(const QUrl&) override { return false; }
};

// Returned by reference so that DefinirInterfaceUsuario can assign through it; a static inside the
// function is ready even when another file's static initialisation calls it.
InterfaceUsuario*& instalada()
{
    static InterfaceUsuario* i = nullptr;
    return i;
}

InterfaceUsuario*& padrao()
{
    static InterfaceUsuario* p = nullptr;
    return p;
}

InterfaceUsuario& ui()
{
    if (instalada())
        return *instalada();
    if (padrao())
        return *padrao();
    static InterfaceConsole console;
    return console;
}

} // namespace

// Without real buttons the last one counts as chosen, as if the box were closed: three buttons
// give 2, and an empty list gives -1.
int InterfaceUsuario::Escolher(const QString& texto, const QStringList& botoes)
{
    Mensagem(texto, Icone::Pergunta);
    return int(botoes.size()) - 1;
}

bool InterfaceUsuario::IniciarPrograma(const QString& caminho, const QStringList& argumentos,
                                       const QProcessEnvironment& ambiente)
{
    QProcess processo;
    processo.setProgram(caminho);
    processo.setArguments(argumentos);
    // setProcessEnvironment replaces the whole environment, so the inherited one is the base, and
    // a variable of the same name in `ambiente` overrides it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& chave : ambiente.keys())
        env.insert(chave, ambiente.value(chave));
    processo.setProcessEnvironment(env);
    return processo.startDetached();
}

void Mensagem(const QString& texto, Icone icone)
{
    ui().Mensagem(texto, icone);
}

bool Perguntar(const QString& texto)
{
    return ui().Perguntar(texto);
}

bool PerguntarNaoPadrao(const QString& texto)
{
    return ui().PerguntarNaoPadrao(texto);
}

int Escolher(const QString& texto, const QStringList& botoes)
{
    return ui().Escolher(texto, botoes);
}

QString DialogoSalvar(const QString& titulo, const QString& diretorioInicial,
                      const QString& nomeProposto, const QString& filtro)
{
    return ui().DialogoSalvar(titulo, diretorioInicial, nomeProposto, filtro);
}

QString DialogoAbrir(const QString& titulo, const QString& diretorioInicial, const QString& filtro)
{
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

void DefinirInterfaceUsuario(InterfaceUsuario* interface)
{
    instalada() = interface;
}

void DefinirInterfacePadrao(InterfaceUsuario* interface)
{
    padrao() = interface;
}

Ocupado::Ocupado()
{
    Ligar();
}

Ocupado::~Ocupado()
{
    Desligar();
}

// The flag makes repeated calls on one object count once, so each switch-on is matched by one
// switch-off; stacking between several objects is left to the handler.
void Ocupado::Ligar()
{
    if (!m_ligado)
        ui().LigarOcupado();
    m_ligado = true;
}

void Ocupado::Desligar()
{
    if (m_ligado)
        ui().DesligarOcupado();
    m_ligado = false;
}
