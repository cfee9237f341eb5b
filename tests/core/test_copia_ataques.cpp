// Backup and restore against hostile input and other local accounts: crafted backup
// files, links into the database directory, working files another user could read,
// and files a colleague of the group could not write.

#include "CopiaTeste.h"
#include "Sessao.h"
#include "SuporteTestes.h"
#include "copia/FormatoCopia.h"
#include "copia/modCopiaSeguranca.h"
#include "modDados.h"
#include "modSistema.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// Uses lstat, so a symbolic link is described itself and not its target. When the path is gone,
// the struct keeps its zeros, and callers can take st_mode == 0 to mean that no file was there.
struct stat estado(const QString& caminho)
{
    struct stat st {
    };
    ::lstat(QFile::encodeName(caminho).constData(), &st);
    return st;
}

// A group no account of the machine has: only root can give it, and the test is
// then sure the file took the folder's group and not the process's.
constexpr gid_t GrupoDaPasta = 54321;

// A backup file whose body is `registros` records of `tamanho` zero bytes, streamed so
// that the test never holds the body: a few megabytes on disk.
QByteArray copiaDeZeros(const QString& nome, qint64 tamanho, int registros)
{
    // The compressed bytes gather here through the callback. An empty array is returned when a
    // write or the closing step fails, so the caller has to check isEmpty() before using the
    // result.
    QByteArray saida;
    CompactadorCopia c(9, [&saida](const char* d, qint64 n) {
        saida.append(d, qsizetype(n));
        return true;
    });
    // One block of 1,048,576 zeros serves every write, so memory use does not grow with tamanho.
    const QByteArray zeros(1 << 20, '\0');
    for (int r = 0; r < registros; ++r) {
        if (!c.Escrever(*CabecalhoRegistro(nome, tamanho)))
            return {};
        // The last write is the remainder. For 999,999,999 bytes there are 953 full blocks, then
        // one of 707,071 bytes; falta then turns negative and the loop ends.
        for (qint64 falta = tamanho; falta > 0; falta -= zeros.size())
            if (!c.Escrever(zeros.constData(), std::min<qint64>(falta, zeros.size())))
                return {};
    }
    // Concluir runs before saida is returned, so the bytes it still hands to the callback are part
    // of the result.
    return c.Concluir() ? saida : QByteArray();
}

// Sets the umask for a scope and puts the old one back in the destructor, even when a failed
// QCOMPARE returns early. The umask belongs to the whole process, so threads started meanwhile get
// it too.
class Umask
{
public:
    explicit Umask(mode_t m) : m_antiga(::umask(m)) {}
    ~Umask() { ::umask(m_antiga); }

private:
    mode_t m_antiga;
};

} // namespace

// Each test builds its own InstalacaoTeste, so no files carry over to the next.
// InterfaceRoteirizada stands in for the user: answers queued in respostas reply to questions, and
// mensagens() gives what was shown, in order. A test that queues no answer expects no question.
class TesteCopiaAtaques : public QObject
{
    Q_OBJECT

private slots:
    // What another account could read while a backup runs: every working folder of
    // the run is this user's alone and every working file 0600, wherever it is.
    void temporariosPrivadosDuranteACopia()
    {
        // Under 022 a file created with the usual 0666 becomes 0644, readable by all. A working
        // file therefore passes only if the program narrows its mode itself.
        Umask mascara(022);
        InstalacaoTeste inst;
        SessaoPrograma().diretorioBanco = inst.banco();
        // Forty rows of 20,000 characters make a database of at least 800 KB. With the six copies
        // below, the backup has enough work for the watcher to catch its files.
        for (int i = 0; i < 40; ++i)
            ExecutarComando(QStringLiteral("insert into Clientes (strNome, strTipo, strEndereco, "
                                           "strCidade, strEstado, strExtras) values (?, 'C', "
                                           "'Rua A', 'Recife', 'PE', ?)"),
                            BancoClientes,
                            {QStringLiteral("Cliente %1").arg(i), QString(20000, u'x')});
        for (int i = 0; i < 6; ++i)
            QVERIFY(QFile::copy(inst.banco() + "/dbClientes.mdb",
                                inst.banco() + QStringLiteral("/m%1.mdb").arg(i)));
        // Only parar is atomic. The list and the counter belong to the watcher thread while it
        // runs, so they may be read here only after join().
        std::atomic<bool> parar{false};
        QStringList expostos;
        int vistos = 0;
        std::thread vigia([&] {
            while (!parar) {
                for (const QString& raiz : {inst.programa(), inst.banco(), inst.raiz()}) {
                    // Hidden is needed because names that start with a dot are left out of a
                    // listing otherwise, and some working names start with ".~".
                    QDirIterator it(
                        raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
                    while (it.hasNext()) {
                        const QString c = it.next();
                        const QString n = it.fileName();
                        const struct stat st = estado(c);
                        // Working files are known by prefix or by a folder on their path. Anything
                        // else, such as the databases themselves, may have wider modes and is not
                        // judged.
                        const bool trabalho = n.startsWith(".~") || n.startsWith("~temp") ||
                                              c.contains("/Backup/") || c.contains("/.~");
                        // A file can vanish between the listing and the lstat; its mode is then 0
                        // and it must not count as seen.
                        if (!trabalho || st.st_mode == 0)
                            continue;
                        ++vistos;
                        // The mask 077 covers the rights of group and others: 0600 leaves 0, while
                        // 0640 leaves 040 and is reported once per path.
                        if ((st.st_mode & 077) != 0 && !expostos.contains(c))
                            expostos << c;
                    }
                }
            }
        });
        InterfaceRoteirizada ui;
        const ResultadoCopia r = FazerCopiaSegurancaEm(inst.raiz() + "/a.bck");
        // The thread is stopped and joined before the first check. A failing QCOMPARE returns at
        // once, and destroying a std::thread that is still joinable ends the whole process.
        parar = true;
        vigia.join();
        QCOMPARE(r, ResultadoCopia::Concluida);
        // Without this the test would also pass when the watcher had seen nothing.
        QVERIFY2(vistos > 0, "the watcher saw no working file");
        QVERIFY2(expostos.isEmpty(), qPrintable(expostos.join(u' ')));
    }

    // A hard link brings in a file from anywhere: it stays out and is named.
    void ligacaoFisicaFicaDeFora()
    {
        InstalacaoTeste inst;
        const QString fora = inst.raiz() + "/segredo";
        GravarArquivo(fora, "root:x:0:0:linha secreta");
        // To lstat a hard link is a regular file like its other name; only the link count, 2 here,
        // shows that it is shared.
        QVERIFY(::link(QFile::encodeName(fora).constData(),
                       QFile::encodeName(inst.banco() + "/hard.mdb").constData()) == 0);
        InterfaceRoteirizada ui;
        const QString copia = inst.raiz() + "/a.bck";
        QCOMPARE(FazerCopiaSegurancaEm(copia), ResultadoCopia::Concluida);
        QCOMPARE(ui.mensagens(), QStringList({MsgArquivoDeixado("hard.mdb"), MsgCopiaRealizada}));
        QCOMPARE(NomesDaCopia(RegistrosDaCopia(copia)), QStringList({"dbClientes.mdb"}));
        // The names alone would not show the content slipping in under another record, so the
        // whole expanded body is searched.
        QVERIFY(!DescompactarDados(LerArquivo(copia))->contains("linha secreta"));
    }

    // A record that is no sound database of the engine replaces nothing: the old files
    // stay byte for byte and the record is named.
    void registroQueNaoEBanco_data()
    {
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("nome");
        const QByteArray bom = BancoTeste("bom");
        // The long value spreads the database over several pages. The damage starts at byte 4104
        // and hits one byte in 97, so the header at the front stays intact and a look at the
        // header alone would accept the file.
        QByteArray paginasEstragadas = BancoTeste(QByteArray(20000, 'q'));
        for (qsizetype i = 4096 + 8; i < paginasEstragadas.size(); i += 97)
            paginasEstragadas[i] = char(0xA5);
        QByteArray contagemFalsa = bom;
        // Byte 31 is the lowest byte of the big-endian page count at offset 28 of an SQLite
        // header. Adding 7 makes the header disagree with the file's real length, while the pages
        // stay as they were.
        contagemFalsa[31] = char(contagemFalsa[31] + 7);
        QTest::newRow("texto") << RegistroCopia("dbClientes.mdb", QByteArray(240, 't'))
                               << "dbClientes.mdb";
        QTest::newRow("páginas danificadas")
            << RegistroCopia("dbClientes.mdb", paginasEstragadas) << "dbClientes.mdb";
        QTest::newRow("contagem de páginas falsa")
            << RegistroCopia("dbClientes.mdb", contagemFalsa) << "dbClientes.mdb";
        QTest::newRow("vazio") << RegistroCopia("dbClientes.mdb", {}) << "dbClientes.mdb";
        // The first record is sound, and the second holds plain database bytes under a protected
        // name. The expected message names the second, so soundness is judged by record name as
        // well as content.
        QTest::newRow("protegido sem a chave")
            << RegistroCopia("dbClientes.mdb", bom) + RegistroCopia("x.nv.mdb", bom) << "x.nv.mdb";
        // The bad record comes last: the good one before it is not written either.
        QTest::newRow("bom e depois ruim")
            << RegistroCopia("dbClientes.mdb", bom) + RegistroCopia("dbClientes.mdb", "lixo")
            << "dbClientes.mdb";
    }
    void registroQueNaoEBanco()
    {
        QFETCH(QByteArray, corpo);
        QFETCH(QString, nome);
        InstalacaoTeste inst;
        // With this file in place the directory already holds the name x.nv.mdb, so that record is
        // not turned away as an unknown name.
        GravarArquivo(inst.banco() + "/x.nv.mdb", "protegido antigo");
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia, ArquivoCopia(corpo));
        const auto antes = FotografiaDiretorio(inst.banco());
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Falha);
        // The question comes first and the refusal second: a confirmed restore can still fail on
        // its content, with nothing changed.
        QCOMPARE(ui.mensagens(), QStringList({MsgConfirmaRestauracao, MsgBancoInvalido(nome)}));
        QCOMPARE(ui.eventos.last().icone, Icone::Erro);
        QCOMPARE(FotografiaDiretorio(inst.banco()), antes);
    }

    // Only the names the suite knows or the directory holds are written.
    void nomesQueODiretorioNaoConhece()
    {
        InstalacaoTeste inst;
        const QString b = inst.banco();
        // With the old database gone, the file found at the end can only have come from the
        // backup.
        QVERIFY(QFile::remove(b + "/dbClientes.mdb"));
        const QByteArray bom = BancoTeste("bom");
        const QString copia = inst.raiz() + "/a.bck";
        // Two unknown names come before a known one in capitals. The unknown ones are skipped with
        // a message each, and DBCLIENTES.MDB is written under the suite's own spelling,
        // dbClientes.mdb.
        GravarArquivo(copia,
                      ArquivoCopia(RegistroCopia("evil.mdb", bom) + RegistroCopia("...mdb", bom) +
                                   RegistroCopia("DBCLIENTES.MDB", bom)));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        QCOMPARE(ui.mensagens(),
                 QStringList({MsgConfirmaRestauracao, MsgArquivoDesconhecido("evil.mdb"),
                              MsgArquivoDesconhecido("...mdb"), MsgRestauracaoRealizada}));
        // The full listing, hidden names included, also shows that no working file stays behind.
        QCOMPARE(QDir(b).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"config.nv", "dbClientes.mdb"}));
        QCOMPARE(LerArquivo(b + "/dbClientes.mdb"), bom);
    }

    // 1.9 MB that expand to 2 x 999,999,999 bytes: refused before anything is written,
    // at once.
    void copiaQueEncheODisco()
    {
        InstalacaoTeste inst;
        const QString copia = inst.raiz() + "/enorme.bck";
        const QByteArray arquivo = copiaDeZeros("dbClientes.mdb", TamanhoMaximoArquivo, 2);
        QVERIFY(!arquivo.isEmpty());
        QVERIFY(arquivo.size() < 2'500'000);
        GravarArquivo(copia, arquivo);
        const auto antes = FotografiaDiretorio(inst.banco());
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        // The time is only printed; a limit here would make the result depend on the machine.
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Falha);
        qInfo("refused after %lld ms", relogio.elapsed());
        QCOMPARE(ui.mensagens().last(), MsgBancoInvalido("dbClientes.mdb"));
        QCOMPARE(FotografiaDiretorio(inst.banco()), antes);
    }

    // A body larger than the free space is refused before the question.
    void semEspacoLivre()
    {
        InstalacaoTeste inst;
        // A trailer that declares the largest body; the stream itself is small.
        QByteArray arquivo = ArquivoCopia(RegistroCopia("dbClientes.mdb", BancoTeste("x")));
        // The real trailer is swapped for one whose declared size is false. The size is decimal
        // text in bytes 5 to 14, and replace() keeps the trailer's length only because the number
        // has ten digits.
        arquivo.chop(TamanhoTrailer);
        QByteArray trailer(TamanhoTrailer, '\0');
        trailer.replace(5, 10, QByteArray::number(TamanhoMaximoCorpo));
        arquivo += trailer;
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia, arquivo);
        struct statvfs sv {
        };
        QVERIFY(::statvfs(QFile::encodeName(inst.banco()).constData(), &sv) == 0);
        // f_bavail counts the blocks an ordinary user may still take, in units of f_frsize. Both
        // are widened before the product so that it cannot overflow a narrower type. With enough
        // room there would be no refusal to check.
        if (qint64(sv.f_bavail) * qint64(sv.f_frsize) >= TamanhoMaximoCorpo)
            QSKIP("the test's file system has more than 2 GB free");
        InterfaceRoteirizada ui;
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Falha);
        QCOMPARE(ui.mensagens(), QStringList({MsgEspacoInsuficiente}));
    }

    // Files the group works on stay the group's: 0660 with the folder's group whatever
    // the umask, and a replaced file keeps its wider mode but never less, nor a link
    // target's.
    void arquivosRestauradosDoGrupo_data()
    {
        // The expected mode is the old one with 0660 added: 0600 gives 0660, and 0664 stays 0664.
        // A link counts as no old file, or its 0644 target would lead to 0664 instead of 0660.
        QTest::addColumn<QString>("antes"); // nenhum, modo or link
        QTest::addColumn<int>("modoAntigo");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("esperado");
        QTest::newRow("sem arquivo, umask 077") << "nenhum" << 0 << 077 << 0660;
        QTest::newRow("sem arquivo, umask 022") << "nenhum" << 0 << 022 << 0660;
        QTest::newRow("antigo 0600") << "modo" << 0600 << 022 << 0660;
        QTest::newRow("antigo 0664") << "modo" << 0664 << 077 << 0664;
        QTest::newRow("link para 0644") << "link" << 0644 << 002 << 0660;
    }
    void arquivosRestauradosDoGrupo()
    {
        QFETCH(QString, antes);
        QFETCH(int, modoAntigo);
        QFETCH(int, umask);
        QFETCH(int, esperado);
        if (::geteuid() != 0)
            QSKIP("needs root to give the folder a group of its own");
        InstalacaoTeste inst;
        const QString b = inst.banco();
        const QString alvo = b + "/dbClientes.mdb";
        // uid_t(-1) leaves the owner as it is; only the group changes.
        QVERIFY(::chown(QFile::encodeName(b).constData(), uid_t(-1), GrupoDaPasta) == 0);
        QVERIFY(QFile::remove(alvo));
        if (antes == "modo") {
            GravarArquivo(alvo, "antigo");
            QVERIFY(::chmod(QFile::encodeName(alvo).constData(), mode_t(modoAntigo)) == 0);
        } else if (antes == "link") {
            GravarArquivo(inst.raiz() + "/alvo", "fora");
            QVERIFY(::chmod(QFile::encodeName(inst.raiz() + "/alvo").constData(),
                            mode_t(modoAntigo)) == 0);
            QVERIFY(QFile::link(inst.raiz() + "/alvo", alvo));
        }
        const QString copia = inst.raiz() + "/a.bck";
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("dbClientes.mdb", BancoTeste("novo"))));
        // Set after the files are prepared, so the row's umask bears on the restore alone.
        Umask mascara(mode_t(umask & 0777));
        InterfaceRoteirizada ui;
        ui.respostas.enqueue(true);
        QCOMPARE(RestaurarCopiaSegurancaDe(copia), ResultadoCopia::Concluida);
        const struct stat st = estado(alvo);
        // estado does not follow links, so a regular file here means that the link itself was
        // replaced and not written through.
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(int(st.st_mode & 07777), esperado);
        QCOMPARE(st.st_gid, GrupoDaPasta);
        if (antes == "link")
            QCOMPARE(LerArquivo(inst.raiz() + "/alvo"), QByteArray("fora"));
    }

    // A backup saved in the group's shared folder is for the group to read.
    void copiaNaPastaDoGrupo_data()
    {
        // The group gets to read the backup only where it can write to the folder and others
        // cannot: 0770 gives 0640, while 0750 and 01777 both give 0600 in spite of the folder's
        // group.
        QTest::addColumn<int>("modoPasta");
        QTest::addColumn<bool>("doGrupo");
        QTest::addColumn<int>("esperado");
        QTest::newRow("pasta do grupo") << 0770 << true << 0640;
        QTest::newRow("pasta do grupo com g+s") << 02770 << true << 0640;
        QTest::newRow("pasta do usuário") << 0755 << false << 0600;
        QTest::newRow("pasta de todos") << 01777 << true << 0600;
        QTest::newRow("grupo só lê") << 0750 << true << 0600;
    }
    void copiaNaPastaDoGrupo()
    {
        QFETCH(int, modoPasta);
        QFETCH(bool, doGrupo);
        QFETCH(int, esperado);
        if (::geteuid() != 0)
            QSKIP("needs root to give the folder a group of its own");
        InstalacaoTeste inst;
        const QString pasta = inst.raiz() + "/copias";
        QVERIFY(QDir().mkdir(pasta));
        if (doGrupo)
            QVERIFY(::chown(QFile::encodeName(pasta).constData(), uid_t(-1), GrupoDaPasta) == 0);
        // mkdir is subject to the umask, so the exact mode, with the g+s or sticky bit, is set by
        // chmod.
        QVERIFY(::chmod(QFile::encodeName(pasta).constData(), mode_t(modoPasta)) == 0);
        InterfaceRoteirizada ui;
        QCOMPARE(FazerCopiaSegurancaEm(pasta + "/a.bck"), ResultadoCopia::Concluida);
        const struct stat st = estado(pasta + "/a.bck");
        QCOMPARE(int(st.st_mode & 07777), esperado);
        // Under 0600 the file's group has no rights, so which group it is matters only for 0640.
        if (esperado == 0640)
            QCOMPARE(st.st_gid, GrupoDaPasta);
        QCOMPARE(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"a.bck"}));
    }

    // A colleague's backup this account may not read is named so, not called invalid.
    void copiaQueNaoSePodeLer()
    {
        // Root reads files whatever their mode, so the refusal can only be seen from a process
        // with another uid.
        if (::geteuid() != 0)
            QSKIP("needs root to make a second local account (useradd)");
        const QString conta = QStringLiteral("nvcopia%1").arg(::getpid());
        if (QProcess::execute("useradd", {"--system", "--no-create-home", "--user-group", "--shell",
                                          "/usr/sbin/nologin", conta}) != 0)
            QSKIP("useradd is not available");
        // Set up only once the account exists, and run on every later return from this function,
        // failed checks included.
        const auto apagar = qScopeGuard([&conta] { QProcess::execute("userdel", {conta}); });
        const struct passwd* pw = ::getpwnam(qPrintable(conta));
        QVERIFY(pw);
        // getpwnam returns a buffer that later calls may overwrite, so the two ids are copied at
        // once.
        const uid_t uid = pw->pw_uid;
        const gid_t gid = pw->pw_gid;

        InstalacaoTeste inst;
        QTemporaryDir pasta;
        // QTemporaryDir makes a folder for its owner alone. Opened to 0755, it lets the other
        // account reach the file, so the refusal comes from the file's own 0600.
        QVERIFY(::chmod(QFile::encodeName(pasta.path()).constData(), 0755) == 0);
        const QString copia = pasta.path() + "/colega.bck";
        GravarArquivo(copia, ArquivoCopia(RegistroCopia("dbClientes.mdb", BancoTeste("x"))));
        QVERIFY(::chmod(QFile::encodeName(copia).constData(), 0600) == 0);

        int canal[2];
        QVERIFY(::pipe(canal) == 0);
        // The child gives up root for good, so it runs apart and sends its messages back through
        // the pipe. It leaves by _exit, which keeps the guard and the temporary folders'
        // destructors for the parent alone.
        const pid_t filho = ::fork();
        QVERIFY(filho >= 0);
        if (filho == 0) {
            ::close(canal[0]);
            // The order matters: setgroups and setgid need root's rights, which setuid takes away.
            // Exit code 3 tells this failure from a wrong result, which is 4.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(3);
            InterfaceRoteirizada ui;
            const ResultadoCopia r = RestaurarCopiaSegurancaDe(copia);
            const QByteArray texto = ui.mensagens().join(u'|').toUtf8();
            [[maybe_unused]] const ssize_t n = ::write(canal[1], texto.constData(), texto.size());
            ::_exit(r == ResultadoCopia::Falha ? 0 : 4);
        }
        ::close(canal[1]);
        // Reads until end of file, which comes only because the parent has closed its own copy of
        // the write end. Reading before waitpid also keeps the child from blocking on a full pipe.
        QByteArray lido;
        char bloco[512];
        for (ssize_t n; (n = ::read(canal[0], bloco, sizeof bloco)) > 0;)
            lido.append(bloco, n);
        ::close(canal[0]);
        int estadoFilho = 0;
        QCOMPARE(::waitpid(filho, &estadoFilho, 0), filho);
        QVERIFY(WIFEXITED(estadoFilho));
        QCOMPARE(WEXITSTATUS(estadoFilho), 0);
        QCOMPARE(QString::fromUtf8(lido), MsgSemPermissaoLer(copia));
        // The check above uses the same function on both sides; this one fixes the wording itself.
        QCOMPARE(MsgSemPermissaoLer("/x/a.bck"),
                 QStringLiteral("Sem permissão para ler o arquivo /x/a.bck"));
    }
};

QTEST_MAIN(TesteCopiaAtaques)
#include "test_copia_ataques.moc"
