// norvelta-admin gerar-chaves and assinar, as a maker publishes an update.
#include "atualizacao/modAtualizacao.h"

#include "SuporteTestes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Runs the compiled norvelta-admin program as a separate process and checks its key generation and
// signing through exit codes, output and the files it leaves. The signature it writes is then
// verified with the library's own AssinaturaValida, so the tool and the verifying code have to
// agree on key and signature formats. All tests work in one temporary directory that lasts as long
// as the test object, so a file left by one test or row is seen by the next.
class TesteChaves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void geraAssinaEVerifica();
    void naoSobrescreveChave();
    void chaveInvalida_data();
    void chaveInvalida();

private:
    // Runs the tool in the temporary directory, so file names in args can be relative. Returns its
    // exit code, or -1 when it does not finish within 30 seconds, in which case saida keeps its
    // old value. Standard output comes first in saida, then the error output.
    int admin(const QStringList& args, QString* saida = nullptr)
    {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(m_programa, args);
        if (!p.waitForFinished(30000))
            return -1;
        if (saida)
            *saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }
    // A file that cannot be opened reads as empty, the same as an empty file.
    QByteArray ler(const QString& nome)
    {
        QFile f(m_dir.path() + "/" + nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void escrever(const QString& nome, const QByteArray& conteudo)
    {
        QFile f(m_dir.path() + "/" + nome);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

    QTemporaryDir m_dir;
    QString m_programa;
};

void TesteChaves::initTestCase()
{
    m_programa = DiretorioProgramasCompilados() + "/norvelta-admin";
    QVERIFY2(QFileInfo(m_programa).isExecutable(), qPrintable(m_programa + " não foi compilado"));
}

void TesteChaves::geraAssinaEVerifica()
{
    QString saida;
    QCOMPARE(admin({"gerar-chaves", "fabricante.chave"}, &saida), 0);
    // The 64 hexadecimal digits stand for 32 bytes, two digits per byte.
    const auto m = QRegularExpression("ChavePublicaAtualizacao=([0-9a-f]{64})\\n").match(saida);
    QVERIFY2(m.hasMatch(), qPrintable(saida));
    const QByteArray publica = HexParaBytes(m.captured(1).toLatin1(), TamanhoChavePublica);
    QVERIFY(!publica.isEmpty());
    // The secret half is in the file only, readable by its owner alone.
    const QByteArray secreta = ler("fabricante.chave");
    QVERIFY(!saida.contains(QString::fromLatin1(secreta.trimmed())));
    QCOMPARE(QFileInfo(m_dir.path() + "/fabricante.chave").permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                  QFileDevice::WriteOther),
             QFileDevice::Permissions());

    // The literal is split because "\x7fE" would be read as one longer hexadecimal escape, and the
    // length is given because of the null byte after ELF.
    const QByteArray programa = QByteArray("\x7f"
                                           "ELF\0\x01 modulo",
                                           12);
    escrever("Clientes", programa);
    QCOMPARE(admin({"assinar", "fabricante.chave", "Clientes"}, &saida), 0);
    const QByteArray sig = ler("Clientes.sig");
    QCOMPARE(sig.size(), TamanhoAssinatura);
    QVERIFY(AssinaturaValida(programa, sig, publica));
    QVERIFY(!AssinaturaValida(programa + "x", sig, publica));
}

void TesteChaves::naoSobrescreveChave()
{
    escrever("existente.chave", "guardada");
    QString saida;
    QCOMPARE(admin({"gerar-chaves", "existente.chave"}, &saida), 1);
    // The exit code alone would not show that the old key survived, so the content is read back.
    QCOMPARE(ler("existente.chave"), QByteArray("guardada"));
    QVERIFY(saida.contains("já existe"));
}

void TesteChaves::chaveInvalida_data()
{
    QTest::addColumn<QByteArray>("chave");
    QTest::newRow("vazia") << QByteArray();
    // These are valid hexadecimal digits, so it is the length that makes this key unusable.
    QTest::newRow("curta") << QByteArray(64, 'a');
    QTest::newRow("nao hex") << QByteArray(128, 'z');
}

void TesteChaves::chaveInvalida()
{
    QFETCH(QByteArray, chave);
    escrever("ruim.chave", chave);
    escrever("Estoque", "\x7f"
                        "ELF");
    // The directory is shared between rows; a signature left there would make the check below fail
    // for the wrong reason.
    QFile::remove(m_dir.path() + "/Estoque.sig");
    QString saida;
    QCOMPARE(admin({"assinar", "ruim.chave", "Estoque"}, &saida), 1);
    QVERIFY(!QFileInfo::exists(m_dir.path() + "/Estoque.sig"));
    // Exit code 2 is for a call with an argument missing, 1 for a call that was complete but could
    // not be carried out.
    QCOMPARE(admin({"assinar", "ruim.chave"}), 2);
    QCOMPARE(admin({"assinar", "naoexiste.chave", "Estoque"}), 1);
}

QTEST_GUILESS_MAIN(TesteChaves)
#include "test_internet_chaves.moc"
