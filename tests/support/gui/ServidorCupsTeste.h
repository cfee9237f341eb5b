#pragma once
// A private CUPS scheduler for the printing tests: its own configuration, spool and
// logs in a temporary folder, reached through a local socket named by CUPS_SERVER.
// Its queues use the PDF printer driver of printer-driver-cups-pdf (a PostScript
// printer whose default paper is A4) and write each job to a file of the folder,
// which the test turns into a PDF with Ghostscript as that driver's backend does: the
// backend itself runs only as root under the system's own configuration.
// Works as root (filters then run as lp) and as a normal user (everything runs as that
// user). The destructor stops the scheduler.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

class ServidorCupsTeste
{
public:
    static constexpr const char* Cupsd = "/usr/sbin/cupsd";
    static constexpr const char* DriverPdf = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

    ServidorCupsTeste() : m_dir(QDir::tempPath() + QStringLiteral("/norvelta-cups-XXXXXX")) {}
    ~ServidorCupsTeste() { Parar(); }
    ServidorCupsTeste(const ServidorCupsTeste&) = delete;
    ServidorCupsTeste& operator=(const ServidorCupsTeste&) = delete;

    // Everything the scheduler needs on this machine; empty when all is there.
    static QString Falta()
    {
        QStringList faltam;
        for (const char* f : {Cupsd, DriverPdf, "/usr/lib/cups/filter/pdftops"})
            if (!QFileInfo::exists(QLatin1String(f)))
                faltam << QLatin1String(f);
        for (const char* p : {"lpadmin", "lpstat", "ps2pdf", "pdfinfo", "pdftotext"})
            if (QStandardPaths::findExecutable(QLatin1String(p)).isEmpty())
                faltam << QLatin1String(p);
        return faltam.join(QStringLiteral(", "));
    }

    QString soquete() const { return m_dir.path() + QStringLiteral("/cups.sock"); }
    QString erro() const { return m_erro; }
    // The file a queue writes its jobs to.
    QString saida(const QString& fila) const
    {
        return m_dir.path() + u'/' + fila + QStringLiteral(".ps");
    }

    // Starts the scheduler and waits until it answers.
    bool Iniciar()
    {
        if (!m_dir.isValid())
            return falha(QStringLiteral("pasta temporária"));
        const QString raiz = m_dir.path();
        for (const char* d : {"etc", "spool", "spool/tmp", "cache", "state", "log", "ssl"})
            QDir(raiz).mkpath(QLatin1String(d));
        const bool root = geteuid() == 0;
        // As root the filters run as lp: they must reach the folder and write temporary files.
        QFile::setPermissions(raiz, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        ::chmod(QFile::encodeName(raiz + QStringLiteral("/spool/tmp")).constData(), 01777);

        QString arquivos = QStringLiteral("ServerRoot %1/etc\n"
                                          "ServerBin /usr/lib/cups\n"
                                          "DataDir /usr/share/cups\n"
                                          "DocumentRoot /usr/share/cups/doc-root\n"
                                          "RequestRoot %1/spool\n"
                                          "TempDir %1/spool/tmp\n"
                                          "CacheDir %1/cache\n"
                                          "StateDir %1/state\n"
                                          "ServerKeychain %1/ssl\n"
                                          "ErrorLog %1/log/error_log\n"
                                          "AccessLog %1/log/access_log\n"
                                          "PageLog %1/log/page_log\n"
                                          "Printcap %1/printcap\n"
                                          "FileDevice Yes\n")
                               .arg(raiz);
        if (root) {
            arquivos += QStringLiteral("SystemGroup root\n");
        } else {
            const passwd* pw = getpwuid(getuid());
            const group* gr = getgrgid(getgid());
            if (!pw || !gr)
                return falha(QStringLiteral("usuário sem nome"));
            arquivos +=
                QStringLiteral("User %1\nGroup %2\nSystemGroup %2\n")
                    .arg(QString::fromLocal8Bit(pw->pw_name), QString::fromLocal8Bit(gr->gr_name));
        }
        const QString principal = QStringLiteral("Listen %1\n"
                                                 "LogLevel warn\n"
                                                 "Browsing No\n"
                                                 "DefaultAuthType None\n"
                                                 "WebInterface No\n"
                                                 "<Location />\n Order allow,deny\n Allow all\n"
                                                 "</Location>\n"
                                                 "<Policy default>\n <Limit All>\n"
                                                 "  Order deny,allow\n </Limit>\n</Policy>\n")
                                      .arg(soquete());
        if (!escrever(raiz + QStringLiteral("/etc/cups-files.conf"), arquivos) ||
            !escrever(raiz + QStringLiteral("/etc/cupsd.conf"), principal))
            return falha(QStringLiteral("configuração"));

        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // A test that crashes must not leave its scheduler behind.
        m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_cupsd.start(QLatin1String(Cupsd),
                      {QStringLiteral("-f"), QStringLiteral("-c"), raiz + "/etc/cupsd.conf",
                       QStringLiteral("-s"), raiz + "/etc/cups-files.conf"});
        if (!m_cupsd.waitForStarted(10000))
            return falha(QStringLiteral("cupsd não iniciou"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            if (m_cupsd.state() != QProcess::Running)
                return falha(QStringLiteral("cupsd terminou: ") +
                             QString::fromLocal8Bit(m_cupsd.readAll()) + registro());
            if (QFileInfo::exists(soquete()) &&
                executar(QStringLiteral("lpstat"), {QStringLiteral("-r")}))
                return true;
            QThread::msleep(100);
        }
        return falha(QStringLiteral("cupsd não respondeu"));
    }

    // A queue of the PDF driver whose jobs go to saida(fila). Its PostScript is made with
    // Cairo, as Debian advises for that driver: the Ghostscript renderer loses the text.
    // `papel` is its default paper ("A4", "Letter").
    bool AdicionarFila(const QString& fila, const QString& papel, bool padrao = false)
    {
        if (!executar(QStringLiteral("lpadmin"),
                      {QStringLiteral("-p"), fila, QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("file://") + saida(fila), QStringLiteral("-P"),
                       QLatin1String(DriverPdf), QStringLiteral("-o"),
                       QStringLiteral("PageSize=") + papel, QStringLiteral("-o"),
                       QStringLiteral("pdftops-renderer-default=") + QStringLiteral("pdftocairo")}))
            return false;
        return !padrao || executar(QStringLiteral("lpadmin"), {QStringLiteral("-d"), fila});
    }

    // Waits until no job is pending, then turns the queue's output into a PDF file.
    QString EsperarPdf(const QString& fila, int prazoMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < prazoMs) {
            QString pendentes;
            if (!executar(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &pendentes))
                return {};
            if (pendentes.trimmed().isEmpty() && QFileInfo(saida(fila)).size() > 0) {
                const QString pdf = m_dir.path() + u'/' + fila + QStringLiteral(".pdf");
                QFile::remove(pdf);
                if (!executar(QStringLiteral("ps2pdf"), {saida(fila), pdf}))
                    return {};
                return pdf;
            }
            QThread::msleep(200);
        }
        falha(QStringLiteral("o trabalho não saiu da fila ") + fila);
        return {};
    }

    // Runs a CUPS or PDF tool against this scheduler; its output goes to `saidaTexto`.
    bool executar(const QString& programa, const QStringList& argumentos,
                  QString* saidaTexto = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), soquete());
        p.setProcessEnvironment(env);
        p.start(programa, argumentos);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return falha(programa + QStringLiteral(": tempo esgotado"));
        }
        const QString texto = QString::fromLocal8Bit(p.readAllStandardOutput());
        if (saidaTexto)
            *saidaTexto = texto;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return falha(programa + u' ' + argumentos.join(u' ') + QStringLiteral(": ") +
                         QString::fromLocal8Bit(p.readAllStandardError()));
        return true;
    }

    void Parar()
    {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }

    QString registro() const
    {
        QFile f(m_dir.path() + QStringLiteral("/log/error_log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    bool falha(const QString& texto)
    {
        m_erro = texto;
        return false;
    }
    static bool escrever(const QString& caminho, const QString& texto)
    {
        QFile f(caminho);
        return f.open(QIODevice::WriteOnly) && f.write(texto.toUtf8()) == texto.toUtf8().size();
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_erro;
};
