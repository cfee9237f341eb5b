#include "modCopiaSeguranca.h"

#include "FormatoCopia.h"
#include "modConfig.h"
#include "modDados.h"
#include "modMensagens.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QScopeGuard>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace
{

const QString PastaCopia = QStringLiteral("Backup");
const QString TemporarioCopia = QStringLiteral("~temp.bck");
const QString PastaRestauracao = QStringLiteral("Restore");
const QString TemporarioRestauracao = QStringLiteral("~temp.rst");

// A path chosen in a dialog always names a folder; a bare name does not.
bool temDiretorio(const QString& caminho)
{
    return caminho.contains(u'/') || caminho.contains(u'\\');
}

// The working folder in the program's directory and its temporary file. Two runs of
// one installation (the panel and a nightly "norvelta-admin copia") would write the
// same temporary file, so a run holds a lock file beside the folder while it works.
struct AreaTrabalho {
    AreaTrabalho(const QString& nomePasta, const QString& nomeArquivo)
        : pasta(DiretorioPrograma() + u'/' + nomePasta), arquivo(pasta + u'/' + nomeArquivo),
          trava(pasta + QStringLiteral(".lck"))
    {
        trava.setStaleLockTime(0);
    }
    const QString pasta;
    const QString arquivo;
    QLockFile trava;
};

// Creates the folder under the lock; false when another run keeps it past the wait.
bool reservarArea(AreaTrabalho& area, int esperaMs)
{
    // Where no lock file can be made, no working folder can either: the run then
    // fails on its temporary file as it would without the lock.
    if (!area.trava.tryLock(esperaMs) && area.trava.error() == QLockFile::LockFailedError)
        return false;
    QDir().mkdir(area.pasta);
    return true;
}

// Each of the two is left alone when it cannot be removed.
void removerArea(const AreaTrabalho& area)
{
    QFile::remove(area.arquivo);
    QDir().rmdir(area.pasta);
}

// The data reach the disk before the rename makes them the file.
bool gravarSubstituindo(QSaveFile& arquivo, const QByteArray& dados)
{
    if (arquivo.write(dados) != dados.size() || !arquivo.flush() ||
        ::fsync(arquivo.handle()) != 0) {
        arquivo.cancelWriting();
        return false;
    }
    return true;
}

void sincronizarDiretorio(const QString& diretorio)
{
    const int fd = ::open(QFile::encodeName(diretorio).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The rename itself reaches the disk too, so a power cut after the success
// message cannot bring the old backup back.
bool substituirArquivo(const QString& caminho, const QByteArray& dados)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || !gravarSubstituindo(arquivo, dados) ||
        !arquivo.commit())
        return false;
    sincronizarDiretorio(QFileInfo(caminho).absolutePath());
    return true;
}

QStringList arquivosDoDiretorio(const QString& diretorio)
{
    return QDir(diretorio).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Backups from case-blind file systems name "DBCLIENTES.MDB" the file that is here
// "dbClientes.mdb": such a record replaces that one rather than writing a twin, as
// long as the pairing is unambiguous (one file here, one record in the backup).
QString destinoRestauracao(const QString& diretorio, const QString& nome,
                           const QStringList& existentes, const QStringList& noCorpo)
{
    auto iguais = [](const QStringList& lista, const QString& n) {
        QStringList r;
        for (const QString& x : lista)
            if (x.compare(n, Qt::CaseInsensitive) == 0)
                r << x;
        return r;
    };
    if (!existentes.contains(nome)) {
        const QStringList aqui = iguais(existentes, nome);
        if (aqui.size() == 1 && iguais(noCorpo, nome).size() == 1)
            return diretorio + u'/' + aqui.first();
    }
    return diretorio + u'/' + nome;
}

// The names of all records, read ahead so that a name is paired knowing the others.
QStringList nomesNoCorpo(QFile& corpo)
{
    QStringList nomes;
    LeitorCorpo leitor(corpo);
    while (leitor.Proximo() == LeitorCorpo::Passo::Registro)
        nomes << leitor.Nome();
    corpo.seek(0);
    return nomes;
}

// Writes every record of the body into DiretorioBanco, in order. A record whose name
// is not a plain file name is not written; its data are skipped. The name of the
// record that stops the restore (unreadable, or its file cannot be replaced); the
// files written before it stay replaced.
std::optional<QString> restaurarRegistros(QFile& corpo, int esperaTravaMs)
{
    const QString diretorio = DiretorioBanco;
    const QStringList existentes = arquivosDoDiretorio(diretorio);
    const QStringList noCorpo = nomesNoCorpo(corpo);
    bool escreveu = false;
    // The renames reach the disk, those before a failing record too.
    const auto sincronizar = qScopeGuard([&] {
        if (escreveu)
            sincronizarDiretorio(diretorio);
    });
    LeitorCorpo leitor(corpo);
    for (;;) {
        switch (leitor.Proximo()) {
        case LeitorCorpo::Passo::Fim:
            return std::nullopt;
        case LeitorCorpo::Passo::Defeito:
            return leitor.Nome();
        case LeitorCorpo::Passo::Registro:
            break;
        }
        if (!NomeArquivoSimples(leitor.Nome())) {
            if (!leitor.PularDados())
                return leitor.Nome();
            continue;
        }
        const auto copiar = [&leitor](QIODevice& d) { return leitor.CopiarDados(d); };
        if (!GravarArquivoBanco(destinoRestauracao(diretorio, leitor.Nome(), existentes, noCorpo),
                                copiar, esperaTravaMs))
            return leitor.Nome();
        escreveu = true;
    }
}

// An error message is shown with the normal pointer.
ResultadoCopia falhar(Ocupado& ampulheta, const QString& mensagem)
{
    ampulheta.Desligar();
    Mensagem(mensagem, Icone::Erro);
    return ResultadoCopia::Falha;
}

} // namespace

QString MsgArquivoDeixado(const QString& nome)
{
    return QStringLiteral("O Arquivo ") + nome +
           QStringLiteral(" Não Foi Incluído na Cópia de Segurança!");
}

QString MsgArquivoNaoRestaurado(const QString& nome)
{
    return QStringLiteral("Não Foi Possível Restaurar o Arquivo ") + nome + u'!';
}

namespace
{
// The whole content of a working file; empty when missing, unreadable or empty.
QByteArray lerArquivoInteiro(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.exists() || !arquivo.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray dados = arquivo.readAll();
    return arquivo.error() == QFileDevice::NoError ? dados : QByteArray();
}
} // namespace

bool CompactarArquivo(const QString& origem, const QString& destino, int nivel)
{
    QByteArray dados = lerArquivoInteiro(origem);
    if (dados.isEmpty())
        return false;
    const auto compactado = CompactarDados(dados, nivel);
    dados = QByteArray();
    if (!compactado)
        return false;
    return substituirArquivo(destino, *compactado);
}

bool DescompactarArquivo(const QString& origem, const QString& destino)
{
    QByteArray dados = lerArquivoInteiro(origem);
    if (dados.isEmpty())
        return false;
    // A working file: it only needs to be whole, not to survive a power cut.
    QSaveFile saida(destino);
    if (!saida.open(QIODevice::WriteOnly))
        return false;
    const bool ok = DescompactarDadosPara(
        dados, [&saida](const char* bloco, qint64 n) { return saida.write(bloco, n) == n; });
    return ok && saida.commit();
}

bool MontarCorpo(const QString& diretorio, const QString& destino, int esperaTravaMs,
                 QStringList& deixados)
{
    QFile corpo(destino);
    if (!corpo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    qint64 total = 0;
    for (const QString& nome : arquivosDoDiretorio(diretorio)) {
        if (nome.right(4).compare(QStringLiteral(".mdb"), Qt::CaseInsensitive) != 0)
            continue;
        const QString caminho = diretorio + u'/' + nome;
        // Refused before reading: a name or a size the format cannot carry, or a
        // name that a restore would not write back (a colon, a backslash).
        if (!NomeArquivoSimples(nome) || !CabecalhoRegistro(nome, QFileInfo(caminho).size())) {
            deixados << nome;
            continue;
        }
        QByteArray dados;
        if (LerArquivoConsistente(caminho, esperaTravaMs, dados) != ResultadoLeitura::Lido)
            return false;
        const auto cabecalho = CabecalhoRegistro(nome, dados.size());
        if (!cabecalho) {
            deixados << nome;
            continue;
        }
        total += cabecalho->size() + dados.size();
        if (total > TamanhoMaximoCorpo)
            return false;
        if (corpo.write(*cabecalho) != cabecalho->size() || corpo.write(dados) != dados.size())
            return false;
    }
    return corpo.flush() && corpo.error() == QFileDevice::NoError;
}

bool GravarArquivoBanco(const QString& caminho,
                        const std::function<bool(QIODevice&)>& escreverDados, int esperaTravaMs)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || !escreverDados(arquivo) || !arquivo.flush() ||
        ::fsync(arquivo.handle()) != 0)
        return false;
    TravaExclusiva trava;
    // Without a commit the new file is discarded and the old one stays.
    if (!trava.Travar(caminho, esperaTravaMs))
        return false;
    // Under the lock no writer can start a journal; one left over now would be
    // played back into the new file by the next reader.
    const QString diario = caminho + QStringLiteral("-journal");
    if (QFileInfo::exists(diario) && !QFile::remove(diario))
        return false;
    return arquivo.commit();
}

ResultadoCopia FazerCopiaSegurancaEm(const QString& caminho, const OpcoesCopia& opcoes)
{
    if (caminho.isEmpty() || !temDiretorio(caminho))
        return ResultadoCopia::Desistencia;
    if (QFileInfo::exists(caminho) && !Perguntar(MsgSobreporCopia))
        return ResultadoCopia::Desistencia;

    Ocupado ampulheta;
    AreaTrabalho area(PastaCopia, TemporarioCopia);
    if (!reservarArea(area, opcoes.esperaTravaMs)) {
        Mensagem(MsgUnidadeIndisponivel, Icone::Erro);
        return ResultadoCopia::Falha;
    }
    const auto limpeza = qScopeGuard([&area] { removerArea(area); });
    QStringList deixados;
    const bool ok = MontarCorpo(DiretorioBanco, area.arquivo, opcoes.esperaTravaMs, deixados) &&
                    CompactarArquivo(area.arquivo, caminho, 9);
    for (const QString& nome : deixados)
        Mensagem(MsgArquivoDeixado(nome), Icone::Aviso);
    if (ok)
        Mensagem(MsgCopiaRealizada, Icone::Informacao);
    else
        Mensagem(MsgUnidadeIndisponivel, Icone::Erro);
    return ok ? ResultadoCopia::Concluida : ResultadoCopia::Falha;
}

ResultadoCopia RestaurarCopiaSegurancaDe(const QString& caminho, const OpcoesCopia& opcoes)
{
    if (caminho.isEmpty() || !temDiretorio(caminho))
        return ResultadoCopia::Desistencia;
    if (!QFileInfo::exists(caminho)) {
        Mensagem(MsgCopiaNaoLocalizada, Icone::Erro);
        return ResultadoCopia::Falha;
    }
    Ocupado ampulheta;
    AreaTrabalho area(PastaRestauracao, TemporarioRestauracao);
    if (!reservarArea(area, opcoes.esperaTravaMs))
        return falhar(ampulheta, MsgUnidadeIndisponivel);
    const auto limpeza = qScopeGuard([&area] { removerArea(area); });
    if (!DescompactarArquivo(caminho, area.arquivo))
        return falhar(ampulheta, MsgCopiaInvalida);
    if (!PerguntarNaoPadrao(MsgConfirmaRestauracao))
        return ResultadoCopia::Desistencia;
    QFile corpo(area.arquivo);
    if (!corpo.open(QIODevice::ReadOnly))
        return falhar(ampulheta, MsgCopiaInvalida);
    if (const auto falhou = restaurarRegistros(corpo, opcoes.esperaTravaMs))
        return falhar(ampulheta, MsgArquivoNaoRestaurado(*falhou));
    ampulheta.Desligar();
    Mensagem(MsgRestauracaoRealizada, Icone::Informacao);
    return ResultadoCopia::Concluida;
}

void FazerCopiaSeguranca()
{
    const QString caminho =
        DialogoSalvar(TituloSalvarCopia, DiretorioBanco, NomePropostoCopia, FiltroCopia);
    FazerCopiaSegurancaEm(caminho);
}

void RestaurarCopiaSeguranca()
{
    const QString caminho = DialogoAbrir(TituloAbrirCopia, DiretorioBanco, FiltroCopia);
    RestaurarCopiaSegurancaDe(caminho);
}
