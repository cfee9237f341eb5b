#include "servidor/modColocacao.h"

#include "modDisco.h"
#include "modErros.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Hidden, like the temporary files; its lines: "device:inode<TAB>temporary<TAB>final".
const QString NomeDiario = QStringLiteral(".~colocacao.pendente");
// A journal names a few files; anything longer was not written by this code.
constexpr qint64 TamanhoMaximoDiario = 16 * 1024;

QByteArray nativo(const QString& caminho)
{
    return QFile::encodeName(caminho);
}

QString nomeDe(const QString& caminho)
{
    return caminho.mid(caminho.lastIndexOf(u'/') + 1);
}

bool nomeSimples(const QString& nome)
{
    return !nome.isEmpty() && nome != QStringLiteral(".") && nome != QStringLiteral("..") &&
           !nome.contains(u'/') && !nome.contains(u'\t') && !nome.contains(u'\n') &&
           !nome.contains(QChar(0));
}

QString identidade(const struct stat& st)
{
    return QStringLiteral("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
}

[[noreturn]] void falhar(const QString& texto, const QString& caminho)
{
    throw ErroBanco(TipoErroBanco::FalhaDisco, texto + QDir::toNativeSeparators(caminho),
                    QString::fromLocal8Bit(std::strerror(errno)));
}

void sincronizar(const QString& diretorio)
{
    if (!SincronizarDiretorio(diretorio))
        falhar(QStringLiteral("Não foi possível gravar o diretório: "), diretorio);
}

// Writes the journal whole and durably before any rename: a run killed while writing it
// has renamed nothing, and its complete lines are enough to undo it.
void gravarDiario(const QString& caminho, const QByteArray& texto)
{
    const int fd = ::open(nativo(caminho).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        falhar(QStringLiteral("Não foi possível gravar o arquivo: "), caminho);
    qsizetype feito = 0;
    while (feito < texto.size()) {
        const ssize_t n = ::write(fd, texto.constData() + feito, size_t(texto.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(nativo(caminho).constData());
            falhar(QStringLiteral("Não foi possível gravar o arquivo: "), caminho);
        }
        feito += n;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(nativo(caminho).constData());
        falhar(QStringLiteral("Não foi possível gravar o arquivo: "), caminho);
    }
}

// Makes a temporary file durable before it gets its name, and tells its inode.
QString firmar(const QString& caminho)
{
    const int fd = ::open(nativo(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        falhar(QStringLiteral("Não foi possível ler o arquivo: "), caminho);
    struct stat st {
    };
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        falhar(QStringLiteral("Não foi possível gravar o arquivo: "), caminho);
    return identidade(st);
}

bool renomearSemSubstituir(const QString& de, const QString& para)
{
    return ::renameat2(AT_FDCWD, nativo(de).constData(), AT_FDCWD, nativo(para).constData(),
                       RENAME_NOREPLACE) == 0;
}

// Removes a name only when it is still the file the journal means.
void removerSeFor(const QString& caminho, const QString& esperado)
{
    struct stat st {
    };
    if (::lstat(nativo(caminho).constData(), &st) != 0)
        return;
    if (!S_ISREG(st.st_mode) || identidade(st) != esperado)
        return;
    if (::unlink(nativo(caminho).constData()) != 0 && errno != ENOENT)
        falhar(QStringLiteral("Não foi possível remover o arquivo: "), caminho);
    // A journal of the engine left beside a temporary file goes with it.
    ::unlink(nativo(caminho + QStringLiteral("-journal")).constData());
}

} // namespace

void ColocarArquivos(const QString& diretorio, const QList<Colocacao>& arquivos)
{
    const QString diario = diretorio + u'/' + NomeDiario;
    QByteArray texto;
    for (const Colocacao& c : arquivos) {
        if (!nomeSimples(nomeDe(c.temporario)) || !nomeSimples(nomeDe(c.final)))
            throw ErroBanco(QStringLiteral("Nome de arquivo inválido: ") + c.final);
        texto +=
            (firmar(c.temporario) + u'\t' + nomeDe(c.temporario) + u'\t' + nomeDe(c.final) + u'\n')
                .toUtf8();
    }
    gravarDiario(diario, texto);
    sincronizar(diretorio);
    QList<const Colocacao*> feitos;
    for (const Colocacao& c : arquivos) {
        if (renomearSemSubstituir(c.temporario, c.final)) {
            feitos << &c;
            continue;
        }
        const int erro = errno;
        // Back to what it was: the files under their temporary names, no journal.
        for (auto it = feitos.crbegin(); it != feitos.crend(); ++it)
            ::rename(nativo((*it)->final).constData(), nativo((*it)->temporario).constData());
        SincronizarDiretorio(diretorio);
        ::unlink(nativo(diario).constData());
        SincronizarDiretorio(diretorio);
        errno = erro;
        if (erro == EEXIST)
            throw ErroBanco(QStringLiteral("O arquivo já existe e não será substituído: ") +
                            QDir::toNativeSeparators(c.final));
        falhar(QStringLiteral("Não foi possível gravar o arquivo: "), c.final);
    }
    sincronizar(diretorio);
    if (::unlink(nativo(diario).constData()) != 0)
        falhar(QStringLiteral("Não foi possível remover o arquivo: "), diario);
    sincronizar(diretorio);
}

bool DesfazerColocacaoInterrompida(const QString& diretorio)
{
    const QString diario = diretorio + u'/' + NomeDiario;
    struct stat st {
    };
    if (::lstat(nativo(diario).constData(), &st) != 0)
        return false;
    QFile f(diario);
    if (!S_ISREG(st.st_mode) || st.st_size > TamanhoMaximoDiario || !f.open(QIODevice::ReadOnly))
        throw ErroBanco(QStringLiteral("Arquivo de controle inválido: ") +
                        QDir::toNativeSeparators(diario));
    const QByteArray texto = f.read(TamanhoMaximoDiario);
    f.close();
    // A line cut short by a crash named a file not yet renamed: it is still temporary,
    // and left as any other leftover of a failed run.
    const qsizetype fim = texto.lastIndexOf('\n');
    for (const QByteArray& linha : texto.left(fim + 1).split('\n')) {
        if (linha.isEmpty())
            continue;
        const QStringList campos = QString::fromUtf8(linha).split(u'\t');
        if (campos.size() != 3 || !nomeSimples(campos[1]) || !nomeSimples(campos[2]))
            throw ErroBanco(QStringLiteral("Arquivo de controle inválido: ") +
                            QDir::toNativeSeparators(diario));
        removerSeFor(diretorio + u'/' + campos[2], campos[0]);
        removerSeFor(diretorio + u'/' + campos[1], campos[0]);
    }
    sincronizar(diretorio);
    if (::unlink(nativo(diario).constData()) != 0 && errno != ENOENT)
        falhar(QStringLiteral("Não foi possível remover o arquivo: "), diario);
    sincronizar(diretorio);
    return true;
}
