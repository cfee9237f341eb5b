// norvelta-admin gerar-chaves and assinar, as a maker publishes an update.
#include "atualizacao/modAtualizacao.h"

#include "SuporteTestes.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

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
    QVERIFY2(QFileInfo(CaminhoAdmin()).isExecutable(),
             qPrintable(CaminhoAdmin() + " não foi compilado"));
}

void TesteAtualizacaoChaves::geraAssinaEVerifica()
{
    QString saida;
    QCOMPARE(admin({"gerar-chaves", "fabricante.chave"}, &saida), 0);
    const auto m = QRegularExpression("ChavePublicaAtualizacao=([0-9a-f]{64})\\n").match(saida);
    QVERIFY2(m.hasMatch(), qPrintable(saida));
    const QByteArray publica = HexParaBytes(m.captured(1).toLatin1(), TamanhoChavePublica);
    QVERIFY(!publica.isEmpty());
    // The secret half is in the file only, readable by its owner alone.
    const QByteArray secreta = LerArquivo(arquivo("fabricante.chave"));
    QVERIFY(!saida.contains(QString::fromLatin1(secreta.trimmed())));
    QCOMPARE(QFileInfo(arquivo("fabricante.chave")).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                  QFileDevice::WriteOther),
             QFileDevice::Permissions());

    const QByteArray programa = QByteArray("\x7f"
                                           "ELF\0\x01 modulo",
                                           12);
    GravarArquivo(arquivo("Clientes"), programa);
    QCOMPARE(admin({"assinar", "fabricante.chave", "Clientes"}, &saida), 0);
    const QByteArray sig = LerArquivo(arquivo("Clientes.sig"));
    QCOMPARE(sig.size(), TamanhoAssinatura);
    QVERIFY(AssinaturaValida(programa, sig, publica));
    QVERIFY(!AssinaturaValida(programa + "x", sig, publica));
}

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
    QTest::newRow("curta") << QByteArray(64, 'a');
    QTest::newRow("nao hex") << QByteArray(128, 'z');
}

void TesteAtualizacaoChaves::chaveInvalida()
{
    QFETCH(QByteArray, chave);
    GravarArquivo(arquivo("ruim.chave"), chave);
    GravarArquivo(arquivo("Estoque"), "\x7f"
                                      "ELF");
    QFile::remove(arquivo("Estoque.sig"));
    QString saida;
    QCOMPARE(admin({"assinar", "ruim.chave", "Estoque"}, &saida), 1);
    QVERIFY(!QFileInfo::exists(arquivo("Estoque.sig")));
    QCOMPARE(admin({"assinar", "ruim.chave"}), 2);
    QCOMPARE(admin({"assinar", "naoexiste.chave", "Estoque"}), 1);
}

QTEST_GUILESS_MAIN(TesteAtualizacaoChaves)
#include "test_atualizacao_chaves.moc"
