// norvelta-admin gerar-chaves and assinar, as a maker publishes an update.
#include "atualizacao/modAtualizacao.h"

#include "SuporteTestes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Runs the admin program as a separate process and judges it by exit code, output and the files it
// leaves. The tests share one temporary directory, so each uses its own key file name, and old
// signatures are removed before a check that none was written.
class TesteAtualizacaoChaves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void geraAssinaEVerifica();
    void naoSobrescreveChave();
    void chaveInvalida_data();
    void chaveInvalida();

private:
    // Runs in the working directory, where the key and module files are.
    int admin(const QStringList& args, QString* saida = nullptr)
    {
        // Hands back the exit code. The tests expect 0 for success, 2 for refused arguments and 1
        // for a key that is unusable, not found or already there.
        const ExecucaoAdmin e =
            ExecutarAdmin(args, QProcessEnvironment::systemEnvironment(), m_dir.path());
        if (saida)
            *saida = e.tudo();
        return e.codigo;
    }
    QString arquivo(const QString& nome) const { return m_dir.path() + "/" + nome; }

    QTemporaryDir m_dir;
};

void TesteAtualizacaoChaves::initTestCase()
{
    // A failure here stops the run, so a program that was not built gives one clear message
    // instead of a failure in each test.
    QVERIFY2(QFileInfo(CaminhoAdmin()).isExecutable(),
             qPrintable(CaminhoAdmin() + " não foi compilado"));
}

void TesteAtualizacaoChaves::geraAssinaEVerifica()
{
    QString saida;
    QCOMPARE(admin({"gerar-chaves", "fabricante.chave"}, &saida), 0);
    // Exactly 64 hexadecimal digits must stand between the equals sign and the line end, which is
    // 32 bytes.
    const auto m = QRegularExpression("ChavePublicaAtualizacao=([0-9a-f]{64})\\n").match(saida);
    QVERIFY2(m.hasMatch(), qPrintable(saida));
    const QByteArray publica = HexParaBytes(m.captured(1).toLatin1(), TamanhoChavePublica);
    QVERIFY(!publica.isEmpty());
    // The secret half is in the file only, readable by its owner alone.
    const QByteArray secreta = LerArquivo(arquivo("fabricante.chave"));
    // Trimmed, because a line end in the key file could otherwise hide a match with the output.
    QVERIFY(!saida.contains(QString::fromLatin1(secreta.trimmed())));
    QCOMPARE(QFileInfo(arquivo("fabricante.chave")).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                  QFileDevice::WriteOther),
             QFileDevice::Permissions());

    // The explicit length keeps the bytes after the zero, where a plain C string would stop. The
    // literal is split because E is a hexadecimal digit and would be read as part of the \x7f
    // escape.
    const QByteArray programa = QByteArray("\x7f"
                                           "ELF\0\x01 modulo",
                                           12);
    GravarArquivo(arquivo("Clientes"), programa);
    // After the key and the file come the module, version, kind and database, the same order as in
    // the rows of ruins below.
    QCOMPARE(admin({"assinar", "fabricante.chave", "Clientes", "Clientes", "102", "programa",
                    "dbClientes.mdb"},
                   &saida),
             0);
    // The signature covers the module, version, kind, database and the file's bytes.
    const QByteArray sig = LerArquivo(arquivo("Clientes.sig"));
    // Built here from the test's own values and hash, so the signature verifies only if the
    // program signed the same fields.
    const Manifesto esperado{"Clientes", 102, TipoArquivo::Programa, "dbClientes.mdb",
                             QCryptographicHash::hash(programa, QCryptographicHash::Sha256)};
    QVERIFY(AssinaturaConfere(sig, esperado, publica));
    // One field differs, 103 instead of 102, and the same signature must fail; this shows that the
    // version is really covered.
    Manifesto outro = esperado;
    outro.versao = 103;
    QVERIFY(!AssinaturaConfere(sig, outro, publica));
    QVERIFY(saida.contains("modulo=Clientes\nversao=102\ntipo=programa\n"));

    // Arguments that a catalogue could not use are refused before anything is signed.
    QFile::remove(arquivo("Clientes.sig"));
    // In order: two refused module names, a version with a dot, an unknown kind, and two refused
    // databases, the last one a path.
    const QList<QStringList> ruins{{"Norvelta", "102", "programa", "dbClientes.mdb"},
                                   {"config.nv", "102", "script", "dbClientes.mdb"},
                                   {"Clientes", "1.02", "programa", "dbClientes.mdb"},
                                   {"Clientes", "102", "executavel", "dbClientes.mdb"},
                                   {"Clientes", "102", "script", "config.nv"},
                                   {"Clientes", "102", "script", "../dbClientes.mdb"}};
    for (const QStringList& r : ruins) {
        // The key and the file are good here, so the code 2 comes from the four arguments. The
        // signature of the successful run was removed above, so one found now would be new.
        QCOMPARE(admin(QStringList{"assinar", "fabricante.chave", "Clientes"} + r, &saida), 2);
        QVERIFY(!QFileInfo::exists(arquivo("Clientes.sig")));
    }
}

// Overwriting would lose the secret half for good, and updates could no longer be signed for the
// public half already given out. The bytes must therefore be unchanged after the refusal.
void TesteAtualizacaoChaves::naoSobrescreveChave()
{
    GravarArquivo(arquivo("existente.chave"), "guardada");
    QString saida;
    QCOMPARE(admin({"gerar-chaves", "existente.chave"}, &saida), 1);
    QCOMPARE(LerArquivo(arquivo("existente.chave")), QByteArray("guardada"));
    QVERIFY(saida.contains("já existe"));
}

void TesteAtualizacaoChaves::chaveInvalida_data()
{
    QTest::addColumn<QByteArray>("chave");
    QTest::newRow("vazia") << QByteArray();
    // This row has proper hexadecimal digits but too few; the next is twice as long without one
    // such digit. Length and content are thus tested apart.
    QTest::newRow("curta") << QByteArray(64, 'a');
    QTest::newRow("nao hex") << QByteArray(128, 'z');
}

void TesteAtualizacaoChaves::chaveInvalida()
{
    QFETCH(QByteArray, chave);
    GravarArquivo(arquivo("ruim.chave"), chave);
    GravarArquivo(arquivo("Estoque"), "\x7f"
                                      "ELF");
    // The test runs once per row in the same directory, so a signature from an earlier row must
    // not decide this one.
    QFile::remove(arquivo("Estoque.sig"));
    QString saida;
    const QStringList uso{"Estoque", "101", "programa", "dbEstoque.mdb"};
    QCOMPARE(admin(QStringList{"assinar", "ruim.chave", "Estoque"} + uso, &saida), 1);
    QVERIFY(!QFileInfo::exists(arquivo("Estoque.sig")));
    // With arguments missing the result is 2 even though the key is bad as well: the usage error
    // wins over the key error.
    QCOMPARE(admin({"assinar", "ruim.chave"}), 2);
    QCOMPARE(admin({"assinar", "ruim.chave", "Estoque"}), 2);
    // A key file that does not exist gives the same code as one with unusable content.
    QCOMPARE(admin(QStringList{"assinar", "naoexiste.chave", "Estoque"} + uso), 1);
}

QTEST_GUILESS_MAIN(TesteAtualizacaoChaves)
#include "test_atualizacao_chaves.moc"
