/*
 * Serves both the backup and the restore: clearing what dead runs left, taking the installation's
 * lock, and telling the user why a run stopped. A server error passes through mensagemServidor,
 * which words the cases it knows and leaves the rest to its caller. The lock step shows its own
 * failure through falhar, so a caller that gets false only has to end the run.
 */
#include "ComumCopia.h"

#include "Sessao.h"
#include "modConfig.h"
#include "modDisco.h"
#include "servidor/ConexaoServidor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace Copia
{

bool temDiretorio(const QString& caminho)
{
    return caminho.contains(u'/') || caminho.contains(u'\\');
}

QByteArray nativo(const QString& caminho)
{
    return QFile::encodeName(caminho);
}

void removerAreasAntigas()
{
    QStringList bases{DiretorioPrograma()};
    const QString cache = PastaCacheUsuario();
    if (!cache.isEmpty())
        bases << cache;
    for (const QString& base : std::as_const(bases)) {
        RemoverRestosAreas(base);
        for (const QString& nome : {QStringLiteral("Backup"), QStringLiteral("Restore")}) {
            const QString pasta = base + u'/' + nome;
            // Without this test, tryLock would create a lock file where no earlier version ever
            // worked.
            if (!QFileInfo::exists(pasta + QStringLiteral(".lck")) && !QFileInfo(pasta).isDir())
                continue;
            QLockFile trava(pasta + QStringLiteral(".lck"));
            // With zero, age never makes a lock stale: a long run keeps its folder, and only a
            // lock whose process is gone is taken over.
            trava.setStaleLockTime(0);
            if (!trava.tryLock(0))
                continue;
            QFile::remove(pasta + QStringLiteral("/~temp.bck"));
            QFile::remove(pasta + QStringLiteral("/~temp.rst"));
            for (const QString& sub :
                 QDir(pasta).entryList({QStringLiteral("servidor.*")}, QDir::Dirs | QDir::Hidden)) {
                const QString s = pasta + u'/' + sub;
                for (const QString& f : QDir(s).entryList(QDir::Files | QDir::Hidden))
                    QFile::remove(s + u'/' + f);
                QDir().rmdir(s);
            }
            // rmdir takes only an empty folder, so one holding any other file stays.
            QDir().rmdir(pasta);
        }
    }
}

// Empty for every other kind of error: the caller then chooses a sentence that fits its own step.
std::optional<QString> mensagemServidor(const ErroBanco& e)
{
    qWarning("norvelta: copia no servidor: %s", qPrintable(e.mensagem()));
    if (e.tipo() == TipoErroBanco::SemAcesso)
        return e.texto();
    if (e.tipo() == TipoErroBanco::Ocupado)
        return TextoBancoOcupado;
    return std::nullopt;
}

QStringList arquivosDoDiretorio(const QString& diretorio)
{
    // System lists the links that point nowhere, so they are named too.
    return QDir(diretorio).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString exibivel(QString nome)
{
    // One character for one, so the length stays: a line break in a name cannot split the message.
    for (QChar& c : nome)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    return nome;
}

int esperaTravaMs(const OpcoesCopia& opcoes)
{
    // Negative means the configured wait: -1 with 5 seconds configured gives 5000. Zero is kept as
    // zero.
    return opcoes.esperaTravaMs >= 0 ? opcoes.esperaTravaMs : EsperaBancoSegundos() * 1000;
}

bool travarInstalacao(TravaInstalacao& trava, TravaInstalacao::Tipo tipo, Ocupado& ampulheta)
{
    TravaInstalacao::Resultado r = TravaInstalacao::Resultado::Obtida;
    if (ModoServidor()) {
        try {
            r = trava.TravarServidor(ServidorEmUso(), tipo);
        } catch (const ErroBanco& e) {
            // The server's own sentence: which server, and what to check.
            const std::optional<QString> m = mensagemServidor(e);
            falhar(ampulheta, m                                        ? *m
                              : e.tipo() == TipoErroBanco::SemServidor ? e.texto()
                                                                       : MsgUnidadeIndisponivel);
            return false;
        }
    } else {
        r = trava.Travar(SessaoPrograma().diretorioBanco, tipo);
    }
    if (r == TravaInstalacao::Resultado::Obtida)
        return true;
    // Reached only when the lock was not obtained; any holder other than a restore is reported as
    // a backup.
    falhar(ampulheta, trava.Outro() == TravaInstalacao::Tipo::Restauracao
                          ? MsgRestauracaoEmAndamento
                          : MsgCopiaEmAndamento);
    return false;
}

ResultadoCopia falhar(Ocupado& ampulheta, const QString& mensagem)
{
    ampulheta.Desligar();
    Mensagem(mensagem, Icone::Erro);
    return ResultadoCopia::Falha;
}

} // namespace Copia
