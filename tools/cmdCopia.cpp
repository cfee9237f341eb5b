// copia and restaurar: the panel's backup and restore from the command line, for a
// nightly backup from cron. Same code and format as the windows; nothing is asked.

#include "ComandosAdmin.h"
#include "ServidorAdmin.h"
#include "Sessao.h"

#include "copia/modCopiaSeguranca.h"
#include "modDados.h"
#include "modMensagens.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// A message of the windows as one line of standard error, for the mail that cron sends.
QString umaLinha(QString texto)
{
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texto.replace(u'\r', u' ');
    texto.replace(u'\n', u' ');
    return texto;
}

// Answers the windows' dialog with the file given, their questions with --sim,
// and writes their messages to the standard streams.
class InterfaceComando : public InterfaceUsuario
{
public:
    InterfaceComando(const QString& arquivo, bool sim) : m_arquivo(arquivo), m_sim(sim)
    {
        DefinirInterfaceUsuario(this);
    }
    ~InterfaceComando() override { DefinirInterfaceUsuario(nullptr); }

    bool recusou = false;
    bool falhou = false;

    void Mensagem(const QString& texto, Icone icone) override
    {
        if (icone == Icone::Erro || icone == Icone::Aviso) {
            // A file left out of a nightly backup must not pass unnoticed.
            falhou = true;
            Erro() << umaLinha(texto) << "\n";
        } else {
            Saida() << texto << "\n";
        }
    }
    bool Perguntar(const QString& texto) override
    {
        if (m_sim) {
            Saida() << texto << " Sim (--sim)\n";
            return true;
        }
        recusou = true;
        Erro() << umaLinha(texto)
               << " Nada foi feito: repita o comando com --sim para responder Sim.\n";
        return false;
    }
    QString DialogoSalvar(const QString&, const QString&, const QString&, const QString&) override
    {
        return m_arquivo;
    }
    QString DialogoAbrir(const QString&, const QString&, const QString&) override
    {
        return m_arquivo;
    }
    bool AbrirEndereco(const QUrl&) override { return false; }
    bool IniciarPrograma(const QString&, const QStringList&, const QProcessEnvironment&) override
    {
        return false;
    }

private:
    QString m_arquivo;
    bool m_sim;
};

struct Argumentos {
    QString primeiro, segundo;
    bool sim = false;
};

bool lerArgumentos(const QStringList& lista, Argumentos& a)
{
    QStringList posicionais;
    for (const QString& x : lista) {
        if (x == QStringLiteral("--sim"))
            a.sim = true;
        else if (x.startsWith(QStringLiteral("--")))
            return false;
        else
            posicionais << x;
    }
    if (posicionais.size() != 2)
        return false;
    a.primeiro = posicionais[0];
    a.segundo = posicionais[1];
    return true;
}

QString absoluto(const QString& caminho)
{
    return QDir::cleanPath(QFileInfo(caminho).absoluteFilePath());
}

bool diretorioExiste(const QString& diretorio)
{
    if (QFileInfo(diretorio).isDir())
        return true;
    Erro() << "Diretório de dados não encontrado: " << diretorio << "\n";
    return false;
}

// The databases the command works on are the ones named, whatever norvelta.ini says: a
// directory, or a server's connection string.
bool escolherOrigem(const QString& argumento)
{
    if (PareceConexao(argumento)) {
        ServidorBanco servidor;
        if (!ServidorDaLinha(argumento, servidor))
            return false;
        DefinirServidor(servidor);
        return true;
    }
    const QString diretorio = absoluto(argumento);
    if (!diretorioExiste(diretorio))
        return false;
    DefinirServidor(ServidorBanco{});
    SessaoPrograma().diretorioBanco = diretorio;
    return true;
}

int codigoSaida(ResultadoCopia r, const InterfaceComando& ui)
{
    if (r == ResultadoCopia::Concluida && !ui.falhou)
        return 0;
    return 1;
}

int copia(const QStringList& lista)
{
    Argumentos a;
    if (!lerArgumentos(lista, a)) {
        Erro() << "Uso: norvelta-admin copia DIR|CONEXAO ARQUIVO.bck [--sim]\n";
        return 2;
    }
    if (!escolherOrigem(a.primeiro))
        return PareceConexao(a.primeiro) ? 2 : 1;
    InterfaceComando ui(absoluto(a.segundo), a.sim);
    const ResultadoCopia r = FazerCopiaSegurancaEm(DialogoSalvar(
        TituloSalvarCopia, SessaoPrograma().diretorioBanco, NomePropostoCopia, FiltroCopia));
    return codigoSaida(r, ui);
}

int restaurar(const QStringList& lista)
{
    Argumentos a;
    if (!lerArgumentos(lista, a)) {
        Erro() << "Uso: norvelta-admin restaurar ARQUIVO.bck DIR|CONEXAO [--sim]\n";
        return 2;
    }
    if (!escolherOrigem(a.segundo))
        return PareceConexao(a.segundo) ? 2 : 1;
    InterfaceComando ui(absoluto(a.primeiro), a.sim);
    const ResultadoCopia r = RestaurarCopiaSegurancaDe(
        DialogoAbrir(TituloAbrirCopia, SessaoPrograma().diretorioBanco, FiltroCopia));
    return codigoSaida(r, ui);
}

const RegistroComando registroCopia(
    QStringLiteral("copia"),
    QStringLiteral("copia DIR|CONEXAO ARQUIVO.bck [--sim] cópia de segurança dos bancos .mdb de DIR"
                   " ou do servidor (--sim: sobrepõe um arquivo existente)"),
    copia);
const RegistroComando registroRestaurar(
    QStringLiteral("restaurar"),
    QStringLiteral("restaurar ARQUIVO.bck DIR|CONEXAO [--sim] restaura a cópia em DIR"
                   " ou no servidor (--sim: confirma a restauração)"),
    restaurar);

} // namespace
