/*
 * Copies tables between local SQLite files and a PostgreSQL server, in either direction, and
 * accepts a copy only when both sides sum to the same result. For a copied table, emparelhar
 * settles one column list, which then serves the reading, the writing and both sums. Loads into
 * the server go through carregarServidor inside one transaction of the caller's; copies out of it
 * go through gravarLocal and then conferirLocal, within one server snapshot that the caller must
 * already have opened. A mismatch throws before the server's COMMIT, or before migrated files
 * reach their final names.
 */
#include "servidor/modTransferencia.h"

#include "copia/AreaPrivada.h"
#include "modConfig.h"
#include "modDados.h"
#include "modDisco.h"
#include "modSistema.h"
#include "servidor/TransferenciaLinha.h"
#include "servidor/TransferenciaLocal.h"
#include "servidor/TransferenciaServidor.h"
#include "servidor/modBaseServidor.h"
#include "servidor/modColocacao.h"
#include "servidor/modDialeto.h"
#include "servidor/modPapeis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Transferencia;

namespace
{

// The target's columns with the source's spelling checked: the same names (case aside)
// and kinds on both sides, or nothing is copied.
Colunas emparelhar(const Colunas& origem, const Colunas& destino, const DefTabela& t)
{
    // Only builds the exception; each check below throws it itself.
    const auto falta = [&](const QString& coluna) {
        return ErroBanco(QStringLiteral("A tabela ") + t.nome + QStringLiteral(" (") + t.banco +
                         QStringLiteral(") não tem as mesmas colunas na origem e no destino: ") +
                         coluna + QStringLiteral(". Nada foi copiado."));
    };
    // The loop below looks up target columns in the source, so it cannot notice a source column
    // the target lacks. With id, nome, extra against id, nome, each target column is found and
    // only the count, 3 against 2, stops the copy.
    if (origem.size() != destino.size())
        throw falta(QString::number(origem.size()) + QStringLiteral(" colunas na origem, ") +
                    QString::number(destino.size()) + QStringLiteral(" no destino"));
    for (const Coluna& d : destino) {
        if (!nomeSimples(d.nome))
            throw falta(d.nome);
        bool achou = false;
        for (const Coluna& o : origem)
            if (o.nome.compare(d.nome, Qt::CaseInsensitive) == 0) {
                // The same name with another kind is refused, since values are carried over by
                // position and kind, not converted here.
                if (o.tipo != d.tipo)
                    throw falta(d.nome);
                achou = true;
            }
        if (!achou)
            throw falta(d.nome);
    }
    // The target's order and spelling win. A source holding (b, a) and a target holding (a, b) are
    // both read as (a, b), so value i of a row belongs to column i on either side.
    return destino;
}

// Rows are fed to the sum one at a time, so the table is never held in memory here.
// resumirServidor uses the same accumulator, which is what makes the two results comparable.
ResumoTabela resumirLocal(BancoLocal& b, const DefTabela& t, const Colunas& c)
{
    Soma s;
    lerLocal(b, selecaoLocal(t, c), c, [&s](const Linha& l) { s.linha(l); });
    return s.resumo(t);
}

ResumoTabela resumirServidor(ConexaoPg& pg, const DefTabela& t, const Colunas& c)
{
    Soma s;
    lerServidor(pg, selecaoServidor(t, c), [&s](const Linha& l) { s.linha(l); });
    return s.resumo(t);
}

void conferir(const TabelaTransferida& t)
{
    // The whole summaries are compared, not just the counts: 10 records on each side with
    // different contents still throw, and the message then shows 10 twice.
    if (t.origem == t.destino)
        return;
    throw ErroBanco(QStringLiteral("A conferência da tabela ") + t.origem.tabela +
                    QStringLiteral(" falhou (origem: ") + QString::number(t.origem.linhas) +
                    QStringLiteral(" registros, destino: ") + QString::number(t.destino.linhas) +
                    QStringLiteral(" registros, somas diferentes). Nada foi gravado."));
}

// Server rows into one fresh file (made by the same code as criar-base): the delivered
// rows go, the server's come, the counters follow.
void gravarLocal(ConexaoPg& pg, const QString& caminho, const std::vector<DefTabela>& tabelas,
                 std::vector<Colunas>& colunas)
{
    // The first table's protection flag stands for the whole file, so the list must not be empty
    // and must hold tables of one file only.
    BancoLocal b(caminho, tabelas.front().protegido(), true);
    b.executar("BEGIN IMMEDIATE");
    for (const DefTabela& t : tabelas) {
        const Colunas c = emparelhar(colunasServidor(pg, t), colunasLocal(b, t), t);
        // Appended in the order of tabelas: conferirLocal pairs the two lists by index, so the
        // caller passes an empty vector here and the same table list there.
        colunas.push_back(c);
        apagarLinhasLocal(b, t);
        Instrucao ins = insercaoLocal(b, t, c);
        lerServidor(pg, selecaoServidor(t, c), [&](const Linha& l) {
            // SQLite numbers parameters from 1 while the row counts from 0, so value 0 is bound to
            // parameter 1.
            for (int i = 0; i < int(l.size()); ++i)
                ins.ligar(i + 1, l[size_t(i)]);
            try {
                ins.passo();
            } catch (const ErroBanco& e) {
                // Thrown again with the table's name in front; type and detail are kept for
                // callers that tell errors apart by them.
                throw ErroBanco(
                    e.tipo(), QStringLiteral("Tabela ") + t.nome + QStringLiteral(": ") + e.texto(),
                    e.detalhe());
            }
            // One prepared insert serves all rows of the table, and SQLite accepts new bindings
            // only after a reset.
            ins.reiniciar();
        });
        if (t.contador)
            ajustarContadorLocal(b, t, contadorServidor(pg, t));
    }
    b.executar("COMMIT");
}

// A fresh file's checks once it is closed: the engine's own, then the rows.
void conferirLocal(ConexaoPg& pg, const QString& caminho, const std::vector<DefTabela>& tabelas,
                   const std::vector<Colunas>& colunas, QList<TabelaTransferida>& r)
{
    BancoLocal b(caminho, tabelas.front().protegido(), false);
    verificarLocal(b);
    for (size_t i = 0; i < tabelas.size(); ++i) {
        // The server is read a second time. That is sound only because the callers hold a
        // REPEATABLE READ transaction: rows changed by others since gravarLocal stay invisible and
        // cannot cause a false mismatch.
        TabelaTransferida t{resumirServidor(pg, tabelas[i], colunas[i]),
                            resumirLocal(b, tabelas[i], colunas[i])};
        conferir(t);
        r << t;
    }
}

// Loads the tables of one file into the server inside the caller's transaction.
void carregarServidor(ConexaoPg& pg, BancoLocal& origem, const std::vector<DefTabela>& tabelas,
                      QList<TabelaTransferida>& r)
{
    std::vector<Colunas> todas;
    for (const DefTabela& t : tabelas) {
        const Colunas c = emparelhar(colunasLocal(origem, t), colunasServidor(pg, t), t);
        todas.push_back(c);
        {
            // The inner block ends the copy object's life before pg is used again for the counter.
            CopiaServidor copia(pg, t, c);
            lerLocal(origem, selecaoLocal(t, c), c, [&copia](const Linha& l) { copia.linha(l); });
            copia.concluir();
        }
        if (t.contador)
            ajustarContadorServidor(pg, t, contadorLocal(origem, t));
    }
    // A second pass, after all tables are loaded, sums what the server really holds by then,
    // including anything a trigger changed on the way in.
    for (size_t i = 0; i < tabelas.size(); ++i) {
        TabelaTransferida t{resumirLocal(origem, tabelas[i], todas[i]),
                            resumirServidor(pg, tabelas[i], todas[i])};
        conferir(t);
        r << t;
    }
}

void removerBanco(const QString& caminho)
{
    // The journal goes too, because SQLite could apply a leftover one to a new database of the
    // same name. Results are ignored: a file that is already gone is no error.
    for (const char* resto : {"", "-journal"})
        ::unlink(QFile::encodeName(caminho + QLatin1String(resto)).constData());
}

bool existeNome(const QString& caminho)
{
    struct stat st {
    };
    // lstat does not follow links, so a symbolic link pointing nowhere still counts as a taken
    // name.
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0;
}

} // namespace

QList<TabelaTransferida> MigrarDiretorioParaServidor(const QString& diretorio,
                                                     const ServidorBanco& servidor)
{
    BancoLocal sistema(diretorio + u'/' + ArquivoSistema, true, false);
    BancoLocal clientes(diretorio + u'/' + ArquivoClientes, false, false);
    iniciarLeitura(sistema);
    iniciarLeitura(clientes);

    ConexaoPg pg(servidor);
    // One of the two schemas is enough to refuse, so a partly set up database is not written to
    // either.
    if (esquemaExiste(pg, QStringLiteral("config")) ||
        esquemaExiste(pg, QStringLiteral("clientes")))
        throw ErroBanco(QStringLiteral("O banco do servidor ") +
                        DescricaoServidor(servidor.conexao) +
                        QStringLiteral(" já contém as tabelas do Norvelta e não será "
                                       "substituído."));
    // One transaction: until COMMIT the server holds nothing of this run.
    pg.executar(QStringLiteral("BEGIN"));
    pg.script(ScriptBaseServidor());
    // Rows the base script puts in these tables would add to the source's and make the comparison
    // fail.
    for (const DefTabela& t : tabelasSistema())
        pg.executar(QStringLiteral("DELETE FROM ") + t.nomeServidor());
    // The folded names are copied as they stand, nulls included, like every other value.
    pg.executar(
        QStringLiteral("ALTER TABLE clientes.clientes DISABLE TRIGGER trgClientesNomeOrdem"));
    QList<TabelaTransferida> r;
    carregarServidor(pg, sistema, tabelasSistema(), r);
    carregarServidor(pg, clientes, tabelasClientes(), r);
    pg.executar(
        QStringLiteral("ALTER TABLE clientes.clientes ENABLE TRIGGER trgClientesNomeOrdem"));
    // Must follow the load and its checks: this script empties the password column, so the users'
    // table would no longer match the source if it ran earlier.
    pg.script(ScriptPapeisServidor());
    pg.executar(QStringLiteral("COMMIT"));
    return r;
}

QList<TabelaTransferida> MigrarServidorParaDiretorio(const ServidorBanco& servidor,
                                                     const QString& diretorioDado)
{
    const QString diretorio = QDir::cleanPath(QDir(diretorioDado).absolutePath());
    // An unreadable norvelta.ini is told before anything is made.
    SenhaBanco();
    const QString sistema = diretorio + u'/' + ArquivoSistema;
    const QString clientes = diretorio + u'/' + ArquivoClientes;
    // A run killed while it put the files in place is undone, and this one starts anew.
    DesfazerColocacaoInterrompida(diretorio);
    // Checked after the undo above, or files left by an interrupted run would be refused here as
    // existing ones.
    for (const QString& f : {sistema, clientes})
        if (existeNome(f))
            throw ErroBanco(QStringLiteral("O arquivo já existe e não será substituído: ") +
                            QDir::toNativeSeparators(f));
    if (existeNome(diretorio) && !QFileInfo(diretorio).isDir())
        throw ErroBanco(QStringLiteral("Não é um diretório: ") +
                        QDir::toNativeSeparators(diretorio));

    ConexaoPg pg(servidor);
    // One snapshot covers both schemas, the copying and the later sums, so the two files show the
    // same moment.
    pg.executar(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    exigirEsquemas(pg, servidor, {QStringLiteral("config"), QStringLiteral("clientes")});

    QStringList criados;
    QStringList temporarios;
    bool concluido = false;
    // Runs on every exit, but acts only on failure. Files go first, since rmdir removes only empty
    // folders; the folders then go in reverse, so /a, /a/b is removed as /a/b, then /a. A folder
    // in which something else was put stays.
    const auto limpeza = qScopeGuard([&] {
        if (concluido)
            return;
        for (const QString& f : std::as_const(temporarios))
            removerBanco(f);
        for (auto it = criados.crbegin(); it != criados.crend(); ++it)
            ::rmdir(QFile::encodeName(*it).constData());
    });
    if (!CriarDiretoriosBanco(diretorio, &criados))
        throw ErroBanco(QStringLiteral("Não foi possível criar o diretório: ") +
                        QDir::toNativeSeparators(diretorio));
    exigirEspacoServidor(pg, diretorio);
    // Built in a folder of this run only, on the target's file system.
    AreaPrivada area;
    if (!area.Criar(diretorio, QStringLiteral("migracao")))
        throw ErroBanco(QStringLiteral("Não foi possível criar o diretório: ") +
                        QDir::toNativeSeparators(diretorio));
    const QString tempSistema = area.Caminho() + u'/' + ArquivoSistema;
    const QString tempClientes = area.Caminho() + u'/' + ArquivoClientes;
    // Noted before the file is made, so that a creation failing halfway is cleaned up as well.
    temporarios << tempSistema;
    CriarBancoSistema(tempSistema);
    temporarios << tempClientes;
    CriarBancoClientes(tempClientes);

    std::vector<Colunas> colunasSistema, colunasClientes;
    gravarLocal(pg, tempSistema, tabelasSistema(), colunasSistema);
    gravarLocal(pg, tempClientes, tabelasClientes(), colunasClientes);
    QList<TabelaTransferida> r;
    conferirLocal(pg, tempSistema, tabelasSistema(), colunasSistema, r);
    conferirLocal(pg, tempClientes, tabelasClientes(), colunasClientes, r);

    // The new files get the directory's group and mode before they are put in place.
    for (const QString& de : {tempSistema, tempClientes}) {
        // O_NOFOLLOW makes the open fail on a symbolic link, and group and mode are then set
        // through the descriptor, on the very file opened.
        const int fd = ::open(QFile::encodeName(de).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            throw ErroBanco(QStringLiteral("Não foi possível gravar o arquivo: ") +
                            QDir::toNativeSeparators(de));
        AjustarArquivoBanco(fd, diretorio, nullptr);
        ::close(fd);
    }
    // Both or neither, config.nv last: until it is there the directory is no database.
    ColocarArquivos(diretorio, {{tempClientes, clientes}, {tempSistema, sistema}});
    // Set only once both files are in place; until then a failure also takes back the folders made
    // above.
    concluido = true;
    return r;
}

// Each file is opened and read on its own, so the two need not show the same moment. The result
// lists the system tables first, then the customers', the same order as ResumirServidor.
QList<ResumoTabela> ResumirDiretorio(const QString& diretorio)
{
    QList<ResumoTabela> r;
    for (const auto* tabelas : {&tabelasSistema(), &tabelasClientes()}) {
        BancoLocal b(diretorio + u'/' + tabelas->front().banco, tabelas->front().protegido(),
                     false);
        iniciarLeitura(b);
        for (const DefTabela& t : *tabelas)
            r << resumirLocal(b, t, colunasLocal(b, t));
    }
    return r;
}

QList<ResumoTabela> ResumirServidor(const ServidorBanco& servidor)
{
    ConexaoPg pg(servidor);
    pg.executar(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    exigirEsquemas(pg, servidor, {QStringLiteral("config"), QStringLiteral("clientes")});
    QList<ResumoTabela> r;
    for (const auto* tabelas : {&tabelasSistema(), &tabelasClientes()})
        for (const DefTabela& t : *tabelas)
            r << resumirServidor(pg, t, colunasServidor(pg, t));
    return r;
}

void ExportarClientesDoServidor(const QString& arquivo)
{
    const ServidorBanco servidor = ServidorEmUso();
    ConexaoPg pg(servidor);
    pg.executar(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    exigirEsquemas(pg, servidor, {QStringLiteral("clientes")});
    CriarBancoClientes(arquivo);
    bool concluido = false;
    // Armed only after the file was created: when CriarBancoClientes throws, whatever stands under
    // that name is not removed here.
    const auto limpeza = qScopeGuard([&] {
        if (!concluido)
            removerBanco(arquivo);
    });
    std::vector<Colunas> colunas;
    gravarLocal(pg, arquivo, tabelasClientes(), colunas);
    QList<TabelaTransferida> r;
    conferirLocal(pg, arquivo, tabelasClientes(), colunas, r);
    concluido = true;
}

void CarregarClientesNoServidor(const QString& arquivo, int esperaTravaMs)
{
    BancoLocal origem(arquivo, false, false);
    iniciarLeitura(origem);
    const ServidorBanco servidor = ServidorEmUso();
    ConexaoPg pg(servidor);
    pg.executar(QStringLiteral("BEGIN"));
    exigirEsquemas(pg, servidor, {QStringLiteral("clientes")});
    // PostgreSQL takes 0 as waiting without limit, so 0 or a negative wait becomes 1 ms. LOCAL
    // ends the setting with the transaction.
    pg.executar(QStringLiteral("SET LOCAL lock_timeout = ") +
                QString::number(std::max(esperaTravaMs, 1)));
    // Writers wait until the new rows are in; readers see the old ones meanwhile.
    pg.executar(QStringLiteral("LOCK TABLE clientes.clientes IN EXCLUSIVE MODE"));
    // DELETE rather than TRUNCATE, which would need a lock that shuts out readers too.
    pg.executar(QStringLiteral("DELETE FROM clientes.clientes"));
    // Only the table's owner may switch its trigger off; for any other role the trigger
    // fills a missing folded name, and the check below then refuses the restore.
    const bool dono = donoDaTabela(pg, QStringLiteral("clientes.clientes"));
    if (dono)
        pg.executar(
            QStringLiteral("ALTER TABLE clientes.clientes DISABLE TRIGGER trgClientesNomeOrdem"));
    QList<TabelaTransferida> r;
    carregarServidor(pg, origem, tabelasClientes(), r);
    if (dono)
        pg.executar(
            QStringLiteral("ALTER TABLE clientes.clientes ENABLE TRIGGER trgClientesNomeOrdem"));
    // The deletion and the new rows become visible together. If the load or its check throws, this
    // is not reached and the old customers remain.
    pg.executar(QStringLiteral("COMMIT"));
}
