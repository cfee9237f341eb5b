// norvelta.ini is read once per state of the file: every way the file can change under a
// running program must still show at the next call.
#include "SuporteTestes.h"

#include "modConfig.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

namespace
{

const QString Chave = QStringLiteral("EsperaBancoSegundos");

struct stat estadoDe(const QString& caminho)
{
    struct stat st {
    };
    ::stat(QFile::encodeName(caminho).constData(), &st);
    return st;
}

// Waits until a write now would be stamped in a later millisecond than `caminho`'s last
// one. QSettings tells versions of a file apart by size and millisecond, so a same-size
// rewrite within the same millisecond cannot be told from the old file by any reader of
// it: that case is out of what the cache can promise, not what these tests check.
void esperarOutroMilissegundo(const QString& caminho, const struct stat& ultimaGravacao)
{
    const auto ms = [](const struct stat& st) {
        return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    };
    const qint64 ultimo = ms(ultimaGravacao);
    const QString sonda = caminho + QStringLiteral(".sonda");
    for (int i = 0; i < 1000; ++i) {
        GravarArquivo(sonda, QByteArray());
        if (ms(estadoDe(sonda)) > ultimo)
            break;
        QTest::qWait(1);
    }
    QFile::remove(sonda);
}

void esperarOutroMilissegundo(const QString& caminho)
{
    esperarOutroMilissegundo(caminho, estadoDe(caminho));
}

// The file with the key's line replaced by one of the same length: only the bytes differ.
QByteArray comValor(const QByteArray& texto, const QByteArray& valor)
{
    QList<QByteArray> linhas = texto.split('\n');
    for (QByteArray& linha : linhas)
        if (linha.startsWith(Chave.toLatin1() + '='))
            linha = Chave.toLatin1() + '=' + valor;
    return linhas.join('\n');
}

// Another program writes the file: `comando` gets the path as $1 and the bytes on stdin.
void escreverPorOutroProcesso(const QString& comando, const QString& caminho,
                              const QByteArray& texto)
{
    QProcess p;
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), comando, QStringLiteral("sh"), caminho});
    QVERIFY(p.waitForStarted());
    p.write(texto);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitCode(), 0);
}

} // namespace

class TesteConfigLeitura : public QObject
{
    Q_OBJECT

private slots:
    void escritaNoProcessoSemSync();
    void escritaDeOutroProcesso_data();
    void escritaDeOutroProcesso();
    void arquivoRemovidoEDevolvido();
    void gravacaoDaSuite();
};

void TesteConfigLeitura::escritaNoProcessoSemSync()
{
    InstalacaoTeste inst(false);
    GravarConfigInstalacao({{Chave, QStringLiteral("11")}});
    QCOMPARE(EsperaBancoSegundos(), 11);
    const QByteArray antes = LerArquivo(CaminhoConfigInstalacao());
    {
        QSettings ini(CaminhoConfigInstalacao(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Instalacao/") + Chave, QStringLiteral("42"));
        // Not on disk yet: the value is this process's own.
        QCOMPARE(LerArquivo(CaminhoConfigInstalacao()), antes);
        QCOMPARE(EsperaBancoSegundos(), 42);
        ini.remove(QStringLiteral("Instalacao/") + Chave);
        QCOMPARE(EsperaBancoSegundos(), EsperaBancoPadrao);
        ini.setValue(QStringLiteral("Instalacao/") + Chave, QStringLiteral("7"));
    }
    QCOMPARE(EsperaBancoSegundos(), 7);
    QCOMPARE(ConfigInstalacao(Chave), QStringLiteral("7"));
}

void TesteConfigLeitura::escritaDeOutroProcesso_data()
{
    QTest::addColumn<QString>("comando");
    QTest::addColumn<bool>("mesmoInode");
    // Same size, same inode, within the same second: only the nanoseconds tell.
    QTest::newRow("no lugar") << QStringLiteral("cat > \"$1\"") << true;
    // Another file renamed over it, of the same size.
    QTest::newRow("substituído") << QStringLiteral("cat > \"$1.novo\" && mv \"$1.novo\" \"$1\"")
                                 << false;
}

void TesteConfigLeitura::escritaDeOutroProcesso()
{
    QFETCH(QString, comando);
    QFETCH(bool, mesmoInode);
    InstalacaoTeste inst(false);
    const QString caminho = CaminhoConfigInstalacao();
    GravarConfigInstalacao({{Chave, QStringLiteral("11")}});
    QCOMPARE(EsperaBancoSegundos(), 11);
    const QByteArray texto = LerArquivo(caminho);
    for (const char* valor : {"22", "33"}) {
        const struct stat antes = estadoDe(caminho);
        const QByteArray novo = comValor(texto, valor);
        QCOMPARE(novo.size(), texto.size());
        esperarOutroMilissegundo(caminho);
        escreverPorOutroProcesso(comando, caminho, novo);
        const struct stat depois = estadoDe(caminho);
        QCOMPARE(depois.st_size, antes.st_size);
        QCOMPARE(depois.st_ino == antes.st_ino, mesmoInode);
        QCOMPARE(ConfigInstalacao(Chave), QString::fromLatin1(valor));
        QCOMPARE(EsperaBancoSegundos(), QByteArray(valor).toInt());
    }
}

void TesteConfigLeitura::arquivoRemovidoEDevolvido()
{
    InstalacaoTeste inst(false);
    const QString caminho = CaminhoConfigInstalacao();
    GravarConfigInstalacao({{Chave, QStringLiteral("11")}});
    QCOMPARE(EsperaBancoSegundos(), 11);
    const QByteArray texto = LerArquivo(caminho);
    const struct stat gravado = estadoDe(caminho);
    QVERIFY(QFile::remove(caminho));
    QVERIFY_THROWS_EXCEPTION(ErroConfiguracao, ConfigInstalacao(Chave));
    QCOMPARE(EsperaBancoSegundos(), EsperaBancoPadrao);
    // A folder under the name is no file to read.
    QVERIFY(QDir().mkdir(caminho));
    QVERIFY_THROWS_EXCEPTION(ErroConfiguracao, ConfigInstalacao(Chave));
    QVERIFY(QDir().rmdir(caminho));
    esperarOutroMilissegundo(caminho, gravado);
    GravarArquivo(caminho, comValor(texto, "12"));
    QCOMPARE(EsperaBancoSegundos(), 12);
}

void TesteConfigLeitura::gravacaoDaSuite()
{
    // A password change replaces the file by one of the same size: the new value is read.
    InstalacaoTeste inst(false);
    const QString primeira = SenhaBanco();
    const QString segunda = GerarSenhaBanco();
    QCOMPARE(segunda.size(), primeira.size());
    esperarOutroMilissegundo(CaminhoConfigInstalacao());
    GravarConfigInstalacao({{QStringLiteral("SenhaBanco"), segunda}});
    QCOMPARE(SenhaBanco(), segunda);
    // Another installation directory is another file.
    InstalacaoTeste outra(false);
    QVERIFY(SenhaBanco() != segunda);
    DefinirDiretorioPrograma(inst.programa());
    QCOMPARE(SenhaBanco(), segunda);
}

QTEST_GUILESS_MAIN(TesteConfigLeitura)
#include "test_config_leitura.moc"
