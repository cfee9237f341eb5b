// norvelta-admin copia and restaurar: the real program, its messages, exit codes,
// and a restore killed at random moments.

#include "CopiaTeste.h"
#include "SuporteTestes.h"
#include "modDados.h"
#include "modSistema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Points the session at the directory and leaves it there, so later database calls in this process
// use it too. The result is "ok" for a sound database, otherwise the first problem found.
QString integridade(const QString& diretorio)
{
    SessaoPrograma().diretorioBanco = diretorio;
    return AbrirRegistros("PRAGMA integrity_check", BancoClientes).Campo(0).toString();
}

} // namespace

// The program runs as a separate process, and the tests judge it by exit code, output and the
// files it leaves. m_tmp lasts for the whole run, so backup files in it outlive a test; only the
// database directory is new for each row.
class TesteCopiaComando : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_banco;

private slots:
    void initTestCase()
    {
        // When initTestCase fails, Qt Test runs none of the tests, so a missing program gives one
        // clear message instead of many failures.
        QVERIFY2(QFileInfo(CaminhoAdmin()).isExecutable(),
                 qPrintable("norvelta-admin must be built first: " + CaminhoAdmin()));
    }

    void init()
    {
        // Function name plus row name gives each row its own directory, such as "falhascopia sem
        // destino". Without a data row the tag is null and fromLatin1 turns it into an empty
        // string.
        m_banco = m_tmp.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                 QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(ExecutarAdmin({"criar-base", m_banco, "--exemplo", "300"}).codigo, 0);
    }

    void usoErrado_data()
    {
        // Wrong usage ends with code 2, apart from code 1 for a command that was understood but
        // failed.
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("copia sem arquivo") << QStringList({"copia", "DIR"});
        QTest::newRow("copia com opcao estranha") << QStringList({"copia", "D", "F", "--nao"});
        QTest::newRow("restaurar sem diretorio") << QStringList({"restaurar", "F.bck"});
    }
    void usoErrado()
    {
        QFETCH(QStringList, argumentos);
        const ExecucaoAdmin e = ExecutarAdmin(argumentos);
        QCOMPARE(e.codigo, 2);
        QVERIFY2(e.erro.contains("Uso: norvelta-admin"), qPrintable(e.erro));
    }

    void copiaERestauracao()
    {
        const QString copia = m_tmp.filePath("noite.bck");
        const QByteArray salvo = LerArquivo(m_banco + "/dbClientes.mdb");
        ExecucaoAdmin e = ExecutarAdmin({"copia", m_banco, copia});
        QCOMPARE(e.codigo, 0);
        QCOMPARE(e.saida.trimmed(), QStringLiteral("Cópia de Segurança Realizada com Sucesso!"));

        // A second run asks to overwrite: without --sim it stops with a clear message.
        GravarArquivo(copia, "outra");
        e = ExecutarAdmin({"copia", m_banco, copia});
        QCOMPARE(e.codigo, 1);
        QVERIFY(e.erro.contains("Você Confirma Sobreposição de Arquivo de Cópia de Segurança?"));
        QVERIFY(e.erro.contains("--sim"));
        QCOMPARE(LerArquivo(copia), QByteArray("outra"));
        QCOMPARE(ExecutarAdmin({"copia", m_banco, copia, "--sim"}).codigo, 0);

        // Garbage in place of the database shows two things: the unconfirmed restore leaves it
        // alone, and the confirmed one really writes.
        GravarArquivo(m_banco + "/dbClientes.mdb", "estragado");
        e = ExecutarAdmin({"restaurar", copia, m_banco});
        QCOMPARE(e.codigo, 1);
        QVERIFY(e.erro.contains("Você Confirma Restauração da Cópia de Segurança?"));
        QCOMPARE(LerArquivo(m_banco + "/dbClientes.mdb"), QByteArray("estragado"));

        e = ExecutarAdmin({"restaurar", copia, m_banco, "--sim"});
        QCOMPARE(e.codigo, 0);
        QVERIFY(e.saida.contains("Restauração da Cópia de Segurança Realizada com Sucesso!"));
        QVERIFY(MesmasPaginas(LerArquivo(m_banco + "/dbClientes.mdb"), salvo));
        // The working folders sit in the program's directory, not beside the data, and a run that
        // ends normally must remove them.
        QVERIFY(!QFileInfo::exists(DiretorioProgramasCompilados() + "/Restore"));
        QVERIFY(!QFileInfo::exists(DiretorioProgramasCompilados() + "/Backup"));
    }

    void falhas_data()
    {
        // The first column is a label that falhas() turns into a command line, not the command
        // itself: "restaurar-ausente" runs restaurar on a missing file.
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("restaurar arquivo invalido") << "restaurar"
                                                    << "Arquivo de Cópia de Segurança Inválida!";
        QTest::newRow("restaurar arquivo ausente")
            << "restaurar-ausente"
            << "Arquivo de Cópia de Segurança Não Localizado!";
        QTest::newRow("copia sem destino") << "copia"
                                           << "Unidade/Diretório Indisponível no Momento!";
        QTest::newRow("diretorio ausente") << "copia-sem-dir"
                                           << "Diretório de dados não encontrado";
        QTest::newRow("copia sobre arquivo existente") << "copia-existente"
                                                       << "repita o comando com --sim";
    }
    void falhas()
    {
        QFETCH(QString, comando);
        QFETCH(QString, mensagem);
        // One file plays two parts: an unreadable backup for restaurar, and an existing target for
        // copia-existente.
        const QString invalido = m_tmp.filePath("invalido.bck");
        GravarArquivo(invalido, "0123456789");
        const QByteArray antes = LerArquivo(m_banco + "/dbClientes.mdb");
        ExecucaoAdmin e;
        // The restores and the copy to a missing folder get --sim, so they fail for the reason in
        // their row and not for want of an answer. The copia-existente row leaves it out because
        // that is its point.
        if (comando == "restaurar")
            e = ExecutarAdmin({"restaurar", invalido, m_banco, "--sim"});
        else if (comando == "restaurar-ausente")
            e = ExecutarAdmin({"restaurar", m_tmp.filePath("nao.bck"), m_banco, "--sim"});
        else if (comando == "copia")
            e = ExecutarAdmin({"copia", m_banco, m_tmp.filePath("nao/existe/a.bck"), "--sim"});
        else if (comando == "copia-existente")
            e = ExecutarAdmin({"copia", m_banco, invalido});
        else
            e = ExecutarAdmin({"copia", m_tmp.filePath("nenhum"), m_tmp.filePath("a.bck")});
        QCOMPARE(e.codigo, 1);
        QVERIFY2(e.erro.contains(mensagem), qPrintable(e.erro));
        // One line for the mail that cron sends.
        QVERIFY2(e.erro.endsWith(u'\n') && e.erro.count(u'\n') == 1 && !e.erro.contains(u'\r'),
                 qPrintable(e.erro));
        QCOMPARE(LerArquivo(m_banco + "/dbClientes.mdb"), antes);
    }

    // The backup is written, but an unattended run that left a file out says so in
    // its exit code.
    void arquivoDeixadoDeFora()
    {
        // The name is 202 characters long: the file system accepts it, but the backup leaves the
        // file out.
        const QString longo = QString(198, u'l') + ".mdb";
        GravarArquivo(m_banco + "/" + longo, "longo");
        const ExecucaoAdmin e = ExecutarAdmin({"copia", m_banco, m_tmp.filePath("parcial.bck")});
        QCOMPARE(e.codigo, 1);
        QVERIFY(e.erro.contains("O Arquivo " + longo + " Não Foi Incluído na Cópia de Segurança!"));
        QVERIFY(e.saida.contains("Cópia de Segurança Realizada com Sucesso!"));
        QVERIFY(QFileInfo(m_tmp.filePath("parcial.bck")).size() > 17);
    }

    // A record that is not a database is named on standard error and the exit status
    // says so, for a restore run from a script.
    void restauracaoComRegistroQueNaoEBanco()
    {
        const QString copia = m_tmp.filePath("estranho.bck");
        // The directory must already hold novo.mdb, a name of no special standing, for its record
        // to be restored.
        GravarArquivo(m_banco + "/novo.mdb", "antigo");
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("Painel.new", "#!/bin/sh\n") +
                                          RegistroCopia("novo.mdb", BancoTeste("banco"))));
        // The foreign record is passed over and the next one is still restored; the exit code 1
        // alone does not mean that nothing was written.
        const ExecucaoAdmin e = ExecutarAdmin({"restaurar", copia, m_banco, "--sim"});
        QCOMPARE(e.codigo, 1);
        QVERIFY(
            e.erro.contains("O Arquivo Painel.new Não É um Banco de Dados e Não Foi Restaurado!"));
        QVERIFY(!QFileInfo::exists(m_banco + "/Painel.new"));
        QCOMPARE(LerArquivo(m_banco + "/novo.mdb"), BancoTeste("banco"));
    }

    // Killed at any moment, the restore leaves the old database or the new one,
    // whole, never a mixture.
    void restauracaoInterrompida()
    {
        // Twenty thousand customers make the restore last long enough for some of the kills to
        // land inside it.
        QCOMPARE(ExecutarAdmin({"criar-base", m_banco + "/grande", "--exemplo", "20000"}).codigo,
                 0);
        const QString b = m_banco + "/grande";
        const QString copia = m_tmp.filePath("grande.bck");
        QCOMPARE(ExecutarAdmin({"copia", b, copia}).codigo, 0);
        // The bytes are taken from the backup, because a finished restore is compared with them
        // byte for byte.
        const QByteArray novo = RegistrosDaCopia(copia).first().second;
        QVERIFY(MesmasPaginas(novo, LerArquivo(b + "/dbClientes.mdb")));
        SessaoPrograma().diretorioBanco = b;
        ExecutarComando("delete from Clientes where intID % 3 = 0", BancoClientes);
        ExecutarComando("update Clientes set strNome = strNome || ' alterado'", BancoClientes);
        // Read after both changes, since this is the exact state that a restore killed early must
        // leave.
        const QByteArray velho = LerArquivo(b + "/dbClientes.mdb");
        QVERIFY(velho != novo);

        bool viuVelho = false, viuNovo = false;
        for (int i = 0; i < 12; ++i) {
            QProcess p;
            p.start(CaminhoAdmin(), {"restaurar", copia, b, "--sim"});
            QVERIFY(p.waitForStarted());
            // The wait is 40 to 399 ms, as bounded() leaves out its upper limit. On Unix kill()
            // then sends SIGKILL, so the program gets no chance to clean up.
            QTest::qSleep(int(QRandomGenerator::global()->bounded(40, 400)));
            p.kill();
            p.waitForFinished();
            // Read before integridade opens the database in this process, so the bytes are those
            // the killed run left.
            const QByteArray agora = LerArquivo(b + "/dbClientes.mdb");
            QVERIFY2(agora == velho || agora == novo, "a mixture of the two files");
            QCOMPARE(integridade(b), QStringLiteral("ok"));
            viuVelho = viuVelho || agora == velho;
            viuNovo = viuNovo || agora == novo;
            // The old file goes back after a completed restore; otherwise later rounds would find
            // the new content whether or not they had written it.
            if (agora == novo)
                GravarArquivo(b + "/dbClientes.mdb", velho);
        }
        // A killed run leaves its working file behind in the program's directory.
        QDir(DiretorioProgramasCompilados() + "/Restore").removeRecursively();
        // The killed runs cannot remove their lock file or folder, and copiaERestauracao requires
        // that Restore does not exist.
        QFile::remove(DiretorioProgramasCompilados() + "/Restore.lck");
        // Which outcomes turn up depends on the machine's speed, so they are reported and not
        // required.
        qInfo("old file kept %s, new file in place %s", viuVelho ? "seen" : "not seen",
              viuNovo ? "seen" : "not seen");
    }
};

QTEST_MAIN(TesteCopiaComando)
#include "test_copia_comando.moc"
