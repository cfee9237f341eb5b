// The panel replacement at login: only a Painel.new with the maker's signature for it.
#include "SuporteJanelas.h"

#include "TrocarPainel.h"
#include "atualizacao/modAtualizacao.h"
#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modSistema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Every test sets up an installation, publishes an update into it, runs TrocarPainel() and looks
// at the files left behind. The table in troca() spoils one thing at a time; the other two tests
// cover a panel that is missing and one that cannot be replaced.
class TesteTrocarPainel : public QObject
{
    Q_OBJECT

private slots:
    void troca_data();
    void troca();
    void semPainelAinda();
    void painelQueNaoPodeSerTrocado();

private:
    // Painel.new and its signature as the update leaves them, for version 101.
    static void Publicar(InstalacaoTeste& inst, const ParChaves& par, const QByteArray& conteudo)
    {
        // The key is stored as hex text. The temporary QSettings writes its file when destroyed,
        // at the end of the statement, so the key is on disk before the swap runs.
        QSettings(inst.programa() + "/norvelta.ini", QSettings::IniFormat)
            .setValue("Instalacao/ChavePublicaAtualizacao",
                      QString::fromLatin1(BytesParaHex(par.publica)));
        // The signature covers module, version, type and the SHA-256 of the content, so a change
        // to one of them needs a new signature.
        const Manifesto m{"Painel", 101, TipoArquivo::Programa, "dbClientes.mdb",
                          QCryptographicHash::hash(conteudo, QCryptographicHash::Sha256)};
        GravarArquivo(inst.programa() + "/Painel.new", conteudo);
        GravarArquivo(inst.programa() + "/Painel.new.sig", AssinarManifesto(m, par.secreta));
    }
    // Puts the executable mark in front, so that the content passes as a program and `marca` tells
    // one from another.
    static QByteArray Programa(const QByteArray& marca) { return AssinaturaExecutavel() + marca; }
};

void TesteTrocarPainel::troca_data()
{
    QTest::addColumn<QString>("caso");
    // Expected outcome: true when the new panel must take the old one's place.
    QTest::addColumn<bool>("troca");
    QTest::newRow("assinado") << "assinado" << true;
    QTest::newRow("sem assinatura") << "sem assinatura" << false;
    QTest::newRow("outro modulo") << "outro modulo" << false;
    QTest::newRow("outra versao") << "outra versao" << false;
    QTest::newRow("outro tipo") << "outro tipo" << false;
    QTest::newRow("bytes alterados") << "bytes alterados" << false;
    QTest::newRow("outra chave") << "outra chave" << false;
    QTest::newRow("nao e programa") << "nao e programa" << false;
    QTest::newRow("link para um assinado") << "link" << false;
    QTest::newRow("sem chave na instalacao") << "sem chave" << false;
}

void TesteTrocarPainel::troca()
{
    QFETCH(QString, caso);
    QFETCH(bool, troca);
    InstalacaoEmUso inst;
    const ParChaves par = GerarParChaves();
    const QString painel = CaminhoPrograma(Programa::Painel);
    const QString novo = inst.programa() + "/Painel.new";
    GravarArquivo(painel, "velho");
    QByteArray conteudo = Programa("novo");
    Publicar(inst, par, conteudo);
    // Repeats the manifest that Publicar() signed. Cases that alter one field sign it again with
    // the right key, so the signature itself is valid and that field alone must cause the refusal.
    Manifesto m{"Painel", 101, TipoArquivo::Programa, "dbClientes.mdb",
                QCryptographicHash::hash(conteudo, QCryptographicHash::Sha256)};
    auto assinar = [&](const Manifesto& x, const QByteArray& secreta) {
        GravarArquivo(novo + ".sig", AssinarManifesto(x, secreta));
    };
    if (caso == "sem assinatura")
        QFile::remove(novo + ".sig");
    else if (caso == "outro modulo")
        m.modulo = "Clientes", assinar(m, par.secreta);
    else if (caso == "outra versao")
        m.versao = 102, assinar(m, par.secreta);
    else if (caso == "outro tipo")
        m.tipo = TipoArquivo::Script, assinar(m, par.secreta);
    else if (caso == "bytes alterados")
        GravarArquivo(novo, Programa("nova"));
    else if (caso == "outra chave")
        assinar(m, GerarParChaves().secreta);
    else if (caso == "nao e programa") {
        // Published again with a matching hash and signature, so what is wrong is the content,
        // which lacks the executable mark.
        conteudo = "#!/bin/sh\n";
        Publicar(inst, par, conteudo);
    } else if (caso == "link") {
        QTemporaryDir fora;
        // The bytes and the signature stay valid; the one difference is that the name is now a
        // link to a file elsewhere.
        QFile::rename(novo, fora.path() + "/alvo");
        QVERIFY(QFile::link(fora.path() + "/alvo", novo));
        // `fora` goes out of scope before the swap runs. Without this its folder would be deleted
        // and the link would point to nothing, which is another case.
        fora.setAutoRemove(false);
    } else if (caso == "sem chave")
        QSettings(inst.programa() + "/norvelta.ini", QSettings::IniFormat)
            .setValue("Instalacao/ChavePublicaAtualizacao", "");

    InterfaceRoteirizada ui;
    TrocarPainel();
    QCOMPARE(LerArquivo(painel), troca ? conteudo : QByteArray("velho"));
    // Either way nothing is left for a later login to run.
    QVERIFY(!QFileInfo::exists(novo) && !QFileInfo(novo).isSymLink());
    QVERIFY(!QFileInfo::exists(novo + ".sig"));
    // A refused update is dropped without a word to the user, as is a successful one.
    QVERIFY(ui.mensagens().isEmpty());
    if (troca)
        QVERIFY(QFile::permissions(painel) & QFile::ExeOwner);
}

void TesteTrocarPainel::semPainelAinda()
{
    InstalacaoEmUso inst;
    const ParChaves par = GerarParChaves();
    // With no earlier panel, the swap has nothing to replace and must still install the new one.
    Publicar(inst, par, Programa("primeiro"));
    TrocarPainel();
    QCOMPARE(LerArquivo(CaminhoPrograma(Programa::Painel)), Programa("primeiro"));
}

void TesteTrocarPainel::painelQueNaoPodeSerTrocado()
{
    // A panel that cannot be replaced stays, the user is told and "Painel.new" waits.
    InstalacaoEmUso inst;
    const QString painel = CaminhoPrograma(Programa::Painel);
    // A folder with something in it stands where the panel belongs, so a file cannot simply be
    // moved over it.
    QVERIFY(QDir().mkpath(painel + "/ocupado"));
    // Properly signed, so the failure comes from the replacement and not from the checks.
    Publicar(inst, GerarParChaves(), Programa("outro"));
    InterfaceRoteirizada ui;
    TrocarPainel();
    QVERIFY(QFileInfo(painel).isDir());
    // Unlike a refused update, which is deleted, a valid one is kept.
    QCOMPARE(LerArquivo(inst.programa() + "/Painel.new"), Programa("outro"));
    QCOMPARE(ui.mensagens().size(), 1);
    QVERIFY(
        ui.mensagens().first().startsWith("Não foi possível instalar a nova versão do Painel!"));
    QCOMPARE(ui.eventos.first().icone, Icone::Erro);
}

QTEST_MAIN(TesteTrocarPainel)
#include "test_TrocarPainel.moc"
