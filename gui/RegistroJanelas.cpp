#include "RegistroJanelas.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

// Each registered window listens on a local socket in the user's private runtime
// directory, named "norvelta-<uid>-<hash of the program directory and title>-<pid>-<n>". A peer
// connects, sends one command line ("frente", "fechar" or "estado") and reads back the process id.
// Both ends check that the other side runs as the same user.

namespace
{

constexpr int EsperaConexaoMs = 500;
constexpr int EsperaRespostaMs = 1500;
constexpr qsizetype MaximoLinha = 64;

// The user's private runtime directory (mode 0700), looked up once per process.
QString diretorioSoquetes()
{
    static const QString dir = [] {
        const QString execucao = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!execucao.isEmpty() && QFileInfo(execucao).isDir())
            return execucao;
        return QDir::tempPath();
    }();
    return dir;
}

QString& instalacaoDefinida()
{
    static QString diretorio;
    return diretorio;
}

// The program directory as one text, however it was reached (a link, "..").
QByteArray instalacao()
{
    const QString dir = instalacaoDefinida().isEmpty() ? QCoreApplication::applicationDirPath()
                                                       : instalacaoDefinida();
    const QString canonico = QFileInfo(dir).canonicalFilePath();
    return QFile::encodeName(canonico.isEmpty() ? QDir::cleanPath(dir) : canonico);
}

// The installation is part of the name: every installation of one user shares the
// runtime directory, and a title names a module of any of them.
QString prefixoSoquete(const QString& titulo)
{
    const QByteArray hash =
        QCryptographicHash::hash(instalacao() + '\0' + titulo.toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return QStringLiteral("norvelta-%1-%2-").arg(uint(::getuid())).arg(QString::fromLatin1(hash));
}

// Process id of the peer of a connected socket when it runs as this user; 0 otherwise.
pid_t pidDoPar(qintptr descritor)
{
    struct ucred credencial {
    };
    socklen_t tamanho = sizeof credencial;
    if (descritor < 0 ||
        ::getsockopt(int(descritor), SOL_SOCKET, SO_PEERCRED, &credencial, &tamanho) != 0)
        return 0;
    return credencial.uid == ::getuid() ? credencial.pid : 0;
}

bool processoVivo(pid_t pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    // A process that has ended but not been collected by its parent is gone for us.
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    if (estado.open(QIODevice::ReadOnly)) {
        const QByteArray linha = estado.readAll();
        const qsizetype fim = linha.lastIndexOf(')');
        if (fim >= 0 && fim + 2 < linha.size() &&
            (linha.at(fim + 2) == 'Z' || linha.at(fim + 2) == 'X'))
            return false;
    }
    return true;
}

// "...-<pid>-<sequence>"
pid_t pidDoNome(const QString& nome)
{
    const QStringList partes = nome.split(u'-');
    if (partes.size() < 2)
        return 0;
    bool ok = false;
    const qint64 pid = partes.at(partes.size() - 2).toLongLong(&ok);
    return ok ? pid_t(pid) : 0;
}

// Windows registered by this process: answered directly, never through a socket.
QList<RegistroJanela*>& registrosLocais()
{
    static QList<RegistroJanela*> lista;
    return lista;
}

QWidget* janelaDe(RegistroJanela* r)
{
    return qobject_cast<QWidget*>(r->parent());
}

void trazerParaFrente(QWidget* janela)
{
    if (!janela)
        return;
    if (janela->isMinimized())
        janela->showNormal();
    janela->raise();
    janela->activateWindow();
}

// Closes the window; its program ends when the window accepted the close.
void fecharJanela(QPointer<QWidget> janela)
{
    QTimer::singleShot(0, qApp, [janela] {
        if (janela && janela->close())
            QCoreApplication::quit();
    });
}

struct Par {
    QString caminho;
    pid_t pid = 0;
};

// Sends one command to every other process's window with the title; stale socket
// files of ended programs are removed on the way. Without `exigirResposta` a program
// that accepts the connection but does not answer (hung) counts as well.
QList<Par> consultar(const QString& titulo, const QByteArray& comando, bool exigirResposta)
{
    QList<Par> respostas;
    const QString prefixo = prefixoSoquete(titulo);
    const QDir dir(diretorioSoquetes());
    const QStringList nomes =
        dir.entryList({prefixo + QStringLiteral("*")}, QDir::System | QDir::Files | QDir::Hidden);
    for (const QString& nome : nomes) {
        const pid_t pidNome = pidDoNome(nome);
        if (pidNome <= 0 || pidNome == ::getpid())
            continue;
        const QString caminho = dir.filePath(nome);
        QLocalSocket soquete;
        soquete.connectToServer(caminho);
        if (!soquete.waitForConnected(EsperaConexaoMs)) {
            if (!processoVivo(pidNome))
                QFile::remove(caminho);
            continue;
        }
        const pid_t pid = pidDoPar(soquete.socketDescriptor());
        if (pid <= 0 || pid != pidNome) {
            soquete.abort();
            continue;
        }
        soquete.write(comando + '\n');
        soquete.flush();
        QByteArray resposta;
        QDeadlineTimer prazo(EsperaRespostaMs);
        while (!resposta.contains('\n') && !prazo.hasExpired()) {
            if (soquete.bytesAvailable() == 0 &&
                !soquete.waitForReadyRead(int(qMax<qint64>(1, prazo.remainingTime()))))
                break;
            resposta += soquete.read(MaximoLinha);
        }
        soquete.abort();
        // The id the kernel reports counts, not the one the peer claims.
        if (!exigirResposta || resposta.trimmed().toLongLong() == pid)
            respostas << Par{caminho, pid};
    }
    return respostas;
}

} // namespace

RegistroJanela::RegistroJanela(QWidget* janela, const QString& titulo)
    : QObject(janela), m_janela(janela), m_titulo(titulo)
{
    registrosLocais() << this;
    m_servidor = new QLocalServer(this);
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
    static int sequencia = 0;
    const QString caminho = QDir(diretorioSoquetes())
                                .filePath(prefixoSoquete(titulo) +
                                          QStringLiteral("%1-%2").arg(::getpid()).arg(++sequencia));
    if (!m_servidor->listen(caminho)) {
        // Left by an ended program that had this process id.
        QLocalServer::removeServer(caminho);
        m_servidor->listen(caminho);
    }
    connect(m_servidor, &QLocalServer::newConnection, this, &RegistroJanela::atender);
}

RegistroJanela::~RegistroJanela()
{
    registrosLocais().removeAll(this);
    if (m_servidor)
        m_servidor->close();
}

void RegistroJanela::atender()
{
    while (QLocalSocket* soquete = m_servidor->nextPendingConnection()) {
        connect(soquete, &QLocalSocket::disconnected, soquete, &QObject::deleteLater);
        if (pidDoPar(soquete->socketDescriptor()) <= 0) {
            soquete->abort();
            soquete->deleteLater();
            continue;
        }
        QTimer::singleShot(EsperaRespostaMs, soquete, [soquete] { soquete->abort(); });
        auto tratar = [this, soquete] {
            if (soquete->state() != QLocalSocket::ConnectedState)
                return;
            if (!soquete->canReadLine()) {
                if (soquete->bytesAvailable() > MaximoLinha)
                    soquete->abort();
                return;
            }
            const QByteArray comando = soquete->readLine(MaximoLinha).trimmed();
            if (comando != "frente" && comando != "fechar" && comando != "estado") {
                soquete->abort();
                return;
            }
            soquete->write(QByteArray::number(qint64(::getpid())) + '\n');
            soquete->flush();
            soquete->disconnectFromServer();
            if (comando == "frente")
                trazerParaFrente(m_janela);
            else if (comando == "fechar")
                fecharJanela(m_janela);
        };
        connect(soquete, &QLocalSocket::readyRead, this, tratar);
        // The command may have arrived with the connection.
        tratar();
    }
}

void DefinirInstalacaoJanelas(const QString& diretorioProgramas)
{
    instalacaoDefinida() = diretorioProgramas;
}

bool TrazerJanelaParaFrente(const QString& titulo)
{
    bool achou = false;
    for (RegistroJanela* r : registrosLocais())
        if (r->titulo() == titulo) {
            trazerParaFrente(janelaDe(r));
            achou = true;
        }
    return !consultar(titulo, "frente", true).isEmpty() || achou;
}

bool JanelaAberta(const QString& titulo)
{
    for (RegistroJanela* r : registrosLocais())
        if (r->titulo() == titulo)
            return true;
    return !consultar(titulo, "estado", false).isEmpty();
}

bool FecharProgramaDaJanela(const QString& titulo, int esperaMs)
{
    // Windows of this very program are left alone: it cannot wait for its own end.
    const QList<Par> pares = consultar(titulo, "fechar", false);
    QDeadlineTimer prazo(qMax(0, esperaMs));
    auto algumVivo = [&pares] {
        for (const Par& p : pares)
            if (processoVivo(p.pid))
                return true;
        return false;
    };
    while (algumVivo() && !prazo.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(20);
    }
    for (const Par& p : pares) {
        if (!processoVivo(p.pid))
            continue;
        ::kill(p.pid, SIGKILL);
        QDeadlineTimer fim(2000);
        while (processoVivo(p.pid) && !fim.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            QThread::msleep(10);
        }
        QFile::remove(p.caminho);
    }
    return !algumVivo();
}
