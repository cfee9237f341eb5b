// The order in which norvelta-admin's replaced files reach the disk: each new file is
// synced after its last write and before it is renamed into place, and its folder is
// synced after the rename, so a crash leaves the old file or the whole new one. The
// real program runs with a preloaded library that records those calls.

#include "SuporteTestes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace
{

struct Evento {
    char tipo = 0; // W write, S sync, R rename
    QByteArray id; // device and inode of the file
    QString de;
    QString para;     // of a rename
    QByteArray pasta; // of a rename: device and inode of the new folder
};

QString desescapar(QString s)
{
    return s.replace(QLatin1String("%09"), QLatin1String("\t"))
        .replace(QLatin1String("%0A"), QLatin1String("\n"))
        .replace(QLatin1String("%25"), QLatin1String("%"));
}

QList<Evento> lerRegistro(const QString& caminho)
{
    QList<Evento> r;
    for (const QByteArray& linha : LerArquivo(caminho).split('\n')) {
        if (linha.size() < 3 || linha[1] != ' ')
            continue;
        Evento e;
        e.tipo = linha[0];
        QByteArray resto = linha.mid(2);
        const auto campo = [&resto] {
            const qsizetype fim = resto.indexOf(' ');
            const QByteArray c = resto.left(fim);
            resto = fim < 0 ? QByteArray() : resto.mid(fim + 1);
            return c;
        };
        e.id = campo();
        if (e.tipo == 'R')
            e.pasta = campo();
        const QList<QByteArray> caminhos = resto.split('\t');
        e.de = desescapar(QFile::decodeName(caminhos.value(0)));
        e.para = desescapar(QFile::decodeName(caminhos.value(1)));
        r.append(e);
    }
    return r;
}

// Every rename of the record that breaks the order, in words; empty when all keep it.
QStringList foraDeOrdem(const QList<Evento>& eventos)
{
    QStringList erros;
    for (qsizetype i = 0; i < eventos.size(); ++i) {
        const Evento& r = eventos[i];
        if (r.tipo != 'R')
            continue;
        qsizetype sincronia = -1;
        for (qsizetype j = i - 1; j >= 0 && sincronia < 0; --j)
            if (eventos[j].tipo == 'S' && eventos[j].id == r.id)
                sincronia = j;
        if (sincronia < 0) {
            erros << QStringLiteral("renomeado sem fsync: ") + r.de + QStringLiteral(" -> ") +
                         r.para;
            continue;
        }
        for (qsizetype j = sincronia + 1; j < i; ++j)
            if (eventos[j].tipo == 'W' && eventos[j].id == r.id)
                erros << QStringLiteral("escrito depois do fsync e renomeado: ") + r.para;
        bool pasta = false;
        for (qsizetype j = i + 1; j < eventos.size() && !pasta; ++j)
            pasta = eventos[j].tipo == 'S' && eventos[j].id == r.pasta;
        if (!pasta)
            erros << QStringLiteral("pasta sem fsync depois de renomear: ") + r.para;
    }
    return erros;
}

// The names each rename put in place.
QStringList destinos(const QList<Evento>& eventos)
{
    QStringList r;
    for (const Evento& e : eventos)
        if (e.tipo == 'R')
            r << QFileInfo(e.para).fileName();
    return r;
}

} // namespace

class TesteCopiaDuravel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_raiz;
    QString m_log;

    // norvelta-admin with the recorder preloaded; what it recorded under m_raiz.
    QList<Evento> executar(const QStringList& argumentos,
                           QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment())
    {
        QFile::remove(m_log);
        ambiente.insert("LD_PRELOAD", QStringLiteral(NORVELTA_REGISTRO_SINCRONIA));
        ambiente.insert("NORVELTA_SINCRONIA_LOG", m_log);
        ambiente.insert("NORVELTA_SINCRONIA_RAIZ", m_raiz);
        const ExecucaoAdmin e = ExecutarAdmin(argumentos, ambiente);
        if (e.codigo != 0)
            qWarning("%s", qPrintable(e.tudo()));
        return e.codigo == 0 ? lerRegistro(m_log) : QList<Evento>();
    }

private slots:
    void initTestCase()
    {
#ifdef NORVELTA_COM_SANITIZADOR
        QSKIP("built with a sanitizer, whose runtime must come first in the preload list: "
              "the order of syncs and renames is checked by the plain build");
#endif
        QVERIFY2(QFileInfo(CaminhoAdmin()).isExecutable(),
                 qPrintable("norvelta-admin must be built first: " + CaminhoAdmin()));
        QVERIFY(QFileInfo::exists(QStringLiteral(NORVELTA_REGISTRO_SINCRONIA)));
        // The recorder sees the paths as the system resolves them.
        m_raiz = QDir(m_tmp.path()).canonicalPath();
        m_log = m_raiz + "/registro.log";
        QDir(m_raiz).mkpath("dados");
        QDir(m_raiz).mkpath("copias");
    }

    // The recorder itself: a rename of a file never synced, and one synced but whose
    // folder is not, are both told.
    void verificadorAcusaAOrdemErrada()
    {
        const QString a = m_raiz + "/dados/a", b = m_raiz + "/dados/b";
        const auto w = [&] { return Evento{'W', "1:10", a, {}, {}}; };
        const auto s = [&] { return Evento{'S', "1:10", a, {}, {}}; };
        const auto r = [&] { return Evento{'R', "1:10", a, b, "1:2"}; };
        const Evento pasta{'S', "1:2", m_raiz + "/dados", {}, {}};
        const Evento outro{'S', "1:11", a, {}, {}};
        QCOMPARE(foraDeOrdem({w(), r(), pasta}).size(), 1);
        QCOMPARE(foraDeOrdem({w(), outro, r(), pasta}).size(), 1);
        QCOMPARE(foraDeOrdem({w(), s(), w(), r(), pasta}).size(), 1);
        QCOMPARE(foraDeOrdem({w(), s(), pasta, r()}).size(), 1);
        const QList<Evento> certo{w(), s(), r(), pasta};
        QVERIFY(foraDeOrdem(certo).isEmpty());
    }

    void copiaERestauracao()
    {
        const QString banco = m_raiz + "/dados/base";
        QCOMPARE(ExecutarAdmin({"criar-base", banco, "--exemplo", "200"}).codigo, 0);
        const QString copia = m_raiz + "/copias/noite.bck";

        QList<Evento> eventos = executar({"copia", banco, copia});
        QCOMPARE(destinos(eventos), QStringList{"noite.bck"});
        QCOMPARE(foraDeOrdem(eventos).join(u'\n'), QString());

        // Over an existing backup, the same order.
        eventos = executar({"copia", banco, copia, "--sim"});
        QCOMPARE(destinos(eventos), QStringList{"noite.bck"});
        QCOMPARE(foraDeOrdem(eventos).join(u'\n'), QString());

        eventos = executar({"restaurar", copia, banco, "--sim"});
        QCOMPARE(destinos(eventos), QStringList({"dbClientes.mdb"}));
        QCOMPARE(foraDeOrdem(eventos).join(u'\n'), QString());
    }

    // The re-key replaces config.nv and then norvelta.ini, which from then on holds the
    // only password that opens it.
    void trocaDeSenha()
    {
        InstalacaoTeste inst;
        const QString raiz = m_raiz;
        m_raiz = QDir(inst.raiz()).canonicalPath();
        const auto voltar = qScopeGuard([&] { m_raiz = raiz; });
        const QList<Evento> eventos = executar(
            {"trocar-senha-banco", inst.banco(), "--programa", inst.programa()}, inst.ambiente());
        const QStringList feitos = destinos(eventos);
        QVERIFY2(feitos.contains("config.nv") && feitos.contains("norvelta.ini"),
                 qPrintable(feitos.join(", ")));
        QCOMPARE(foraDeOrdem(eventos).join(u'\n'), QString());
    }
};

QTEST_MAIN(TesteCopiaDuravel)
#include "test_copia_duravel.moc"
