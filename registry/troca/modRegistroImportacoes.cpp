/*
 * Records each import with the rows it wrote and undoes one as a whole. An import calls
 * RegistrarImportacao for a number, RegistrarLinhaImportada for each customer and
 * ConcluirImportacao at the end, all in the caller's transaction, so a rollback takes the record
 * with it. DesfazerImportacao later makes each digest again from the row as it stands and deletes
 * only when none differs. In server mode the closing count and the undo are left to database
 * functions, whose answers are turned into errors here.
 */
#include "modRegistroImportacoes.h"

#include "Sessao.h"
#include "modDados.h"
#include "modEsquema.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"

#include <QCryptographicHash>

namespace
{

// Both writes and reads the stored dates. Were it changed, older texts would parse as invalid
// dates, and ListarImportacoes would give an undone import as still standing.
const QString FormatoData = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// Local time to the second; no time zone is stored with it.
QString agora()
{
    return QDateTime::currentDateTime().toString(FormatoData);
}

QDateTime lerData(const QVariant& v)
{
    return v.isNull() ? QDateTime() : QDateTime::fromString(v.toString(), FormatoData);
}

// Rows compared per read: the check of a large import holds no more than this at once.
constexpr int LinhasPorLeitura = 1000;

QString textoAlterada(qint64 importacao, qint64 mudados, qint64 total)
{
    return QStringLiteral("A importação %1 não pode ser desfeita: %2 dos %3 cadastros que ela "
                          "gravou foram alterados ou excluídos depois dela.")
               .arg(importacao)
               .arg(mudados)
               .arg(total) +
           QStringLiteral("\r\nNenhum cadastro foi excluído.");
}

// On a server, deleting customers is the "Alterar" grant: the server's own function
// checks, locks and deletes for the user who made the import.
qint64 desfazerNoServidor(LoteTransacao& lote, qint64 importacao)
{
    const RecordSet rs = lote.Consultar(
        QStringLiteral("Select situacao, total, mudados, removidos from desfazer_importacao(?)"),
        {importacao});
    // The function reports a refusal as a word in its row. No row, or a word not tested here,
    // falls through to the "not found" error at the end.
    const QString situacao = rs.Eof() ? QString() : rs.Campo(0).toString();
    if (situacao == QLatin1String("feita"))
        return rs.Campo(3).toLongLong();
    if (situacao == QLatin1String("alterada"))
        throw ErroNorvelta(
            textoAlterada(importacao, rs.Campo(2).toLongLong(), rs.Campo(1).toLongLong()));
    if (situacao == QLatin1String("alheia"))
        throw ErroNorvelta(QStringLiteral("A importação %1 foi feita por outro usuário: só ele, "
                                          "ou quem pode alterar cadastros, pode desfazê-la.")
                               .arg(importacao));
    if (situacao == QLatin1String("desfeita"))
        throw ErroNorvelta(QStringLiteral("A importação %1 já foi desfeita.").arg(importacao));
    throw ErroNorvelta(QStringLiteral("A importação %1 não foi encontrada.").arg(importacao));
}

} // namespace

void GarantirTabelasImportacao()
{
    if (ModoServidor())
        return;
    // Only a database error is held back; any other exception reaches the caller.
    try {
        GarantirTabelasNovas();
    } catch (const ErroBanco&) {
        // The import itself reports a file that cannot be written.
    }
}

// Depends on the order of ParametrosCliente and on each value's text form. A change in either
// makes the digests already stored differ, and those imports could no longer be undone.
QByteArray ResumoCliente(const DadosCliente& dados)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QVariant& v : ParametrosCliente(dados)) {
        // A null and an empty text differ; the separator cannot occur in a value's length.
        if (v.isNull()) {
            h.addData("N;");
            continue;
        }
        const QByteArray b = v.toString().toUtf8();
        // The length in front keeps neighbouring values apart: "ab","c" gives 2:ab1:c and "a","bc"
        // gives 1:a2:bc, where plain joining would give abc for both. An empty text gives 0: and a
        // null N;.
        h.addData(QByteArray::number(b.size()) + ':');
        h.addData(b);
    }
    // Base64 is plain ASCII, so the Latin-1 conversions on storing and comparing lose nothing.
    return h.result().toBase64();
}

qint64 RegistrarImportacao(LoteTransacao& lote, const AutorImportacao& autor, const QString& origem)
{
    // The row count starts at 0 and is filled in by ConcluirImportacao. An empty user name is
    // stored as null.
    lote.Executar(QStringLiteral("Insert into Importacoes (datQuando, intIDUsuario, strUsuario, "
                                 "strOrigem, intLinhas) values (?, ?, ?, ?, 0)"),
                  {agora(), autor.idUsuario,
                   autor.usuario.isEmpty() ? QVariant() : QVariant(autor.usuario), origem});
    // Read straight after the insert, before another one in this transaction can change the last
    // number.
    return lote.UltimoId();
}

void RegistrarLinhaImportada(LoteTransacao& lote, qint64 importacao, qint64 idCliente,
                             const DadosCliente& dados)
{
    // The digest comes from `dados`, not from the stored row. They must hold the same values, or
    // the undo will take the row for changed.
    lote.Executar(QStringLiteral("Insert into ImportacoesClientes (intIDImportacao, intIDCliente, "
                                 "strResumo) values (?, ?, ?)"),
                  {importacao, idCliente, QString::fromLatin1(ResumoCliente(dados))});
}

void ConcluirImportacao(LoteTransacao& lote, qint64 importacao, qint64 linhas)
{
    // A server counts the rows itself: its users may not rewrite the record.
    if (ModoServidor()) {
        const qint64 contadas =
            lote.Consultar(QStringLiteral("Select concluir_importacao(?)"), {importacao})
                .Campo(0)
                .toLongLong();
        if (contadas != linhas)
            throw ErroNorvelta(QStringLiteral("O registro da importação não confere (%1 de %2 "
                                              "linhas). Nada foi gravado.")
                                   .arg(contadas)
                                   .arg(linhas));
        return;
    }
    lote.Executar(QStringLiteral("Update Importacoes set intLinhas = ? where intID = ?"),
                  {linhas, importacao});
}

QList<ImportacaoRegistrada> ListarImportacoes()
{
    // A database file older than these tables would otherwise fail in the query below.
    GarantirTabelasImportacao();
    QList<ImportacaoRegistrada> r;
    // Columns are read by position, in the order of the members of ImportacaoRegistrada, so the
    // two change together. The number, not the date, gives the order.
    for (RecordSet rs = AbrirRegistros(
             QStringLiteral("Select intID, datQuando, intIDUsuario, strUsuario, strOrigem, "
                            "intLinhas, datDesfeita from Importacoes order by intID desc"),
             BancoClientes);
         !rs.Eof(); rs.MoveNext())
        r << ImportacaoRegistrada{rs.Campo(0).toLongLong(), lerData(rs.Campo(1)),
                                  rs.Campo(2).toInt(),      rs.Campo(3).toString(),
                                  rs.Campo(4).toString(),   rs.Campo(5).toLongLong(),
                                  lerData(rs.Campo(6))};
    return r;
}

qint64 DesfazerImportacao(qint64 importacao, const DireitosModulo& direitos)
{
    // Undoing asks for the right to add customers, not the one to change them, and is refused
    // before the database is touched.
    if (!direitos.novo)
        throw ErroNorvelta(QStringLiteral("Você não tem permissão para incluir cadastros: "
                                          "não pode desfazer uma importação."));
    GarantirTabelasImportacao();
    qint64 removidos = 0;
    ExecutarEmLote(BancoClientes, [&](LoteTransacao& lote) {
        const RecordSet imp = lote.Consultar(
            QStringLiteral("Select datDesfeita from Importacoes where intID = ?"), {importacao});
        if (imp.Eof())
            throw ErroNorvelta(
                QStringLiteral("A importação %1 não foi encontrada.").arg(importacao));
        if (!imp.Campo(0).isNull())
            throw ErroNorvelta(
                QStringLiteral("A importação %1 já foi desfeita em %2.")
                    .arg(importacao)
                    .arg(lerData(imp.Campo(0)).toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        // The server's function does the whole undo, so the steps below are for a database file
        // only.
        if (ModoServidor()) {
            removidos = desfazerNoServidor(lote, importacao);
            return true;
        }
        // One subquery picks the rows for both the holding update and the delete, so they cover
        // the same customers.
        const QString dela = QStringLiteral(
            "(Select intIDCliente from ImportacoesClientes where intIDImportacao = ?)");
        // A write that changes nothing holds the rows (and the file) until the end: no
        // other workstation changes one between the check and the delete.
        lote.Executar(QStringLiteral("Update Clientes set blnAtivo = blnAtivo where intID in ") +
                          dela,
                      {importacao});
        // Each read asks for numbers above the last one seen: 2,500 rows come as 1,000, 1,000 and
        // 500, and a fourth, empty read ends the loop.
        qint64 total = 0, mudados = 0, ultimo = -1;
        for (;;) {
            // The left join keeps the line of a customer deleted since, with a null intID. The
            // aliases keep the record's own columns apart from those that c.* brings.
            RecordSet rs = lote.Consultar(
                QStringLiteral("Select l.intIDCliente as intIDLigado, l.strResumo as "
                               "strResumoLigado, c.* from ImportacoesClientes l left join "
                               "Clientes c on c.intID = l.intIDCliente where l.intIDImportacao "
                               "= ? and l.intIDCliente > ? order by l.intIDCliente limit %1")
                    .arg(LinhasPorLeitura),
                {importacao, ultimo});
            if (rs.Eof())
                break;
            for (; !rs.Eof(); rs.MoveNext()) {
                ++total;
                ultimo = rs.Campo(QStringLiteral("intIDLigado")).toLongLong();
                // The null test comes first, so no digest is made of a customer that is gone; such
                // a row counts as changed.
                if (rs.Campo(QStringLiteral("intID")).isNull() ||
                    ResumoCliente(DadosClienteDaLinha(rs)) !=
                        rs.Campo(QStringLiteral("strResumoLigado")).toString().toLatin1())
                    ++mudados;
            }
        }
        // Decided after the last read, so that the message gives complete counts. An import that
        // wrote no rows passes with 0 and is simply marked undone.
        if (mudados > 0)
            throw ErroNorvelta(textoAlterada(importacao, mudados, total));
        removidos = lote.Executar(QStringLiteral("Delete from Clientes where intID in ") + dela,
                                  {importacao});
        // Must follow the delete of the customers: their subquery reads this table and would find
        // none once it is emptied.
        lote.Executar(QStringLiteral("Delete from ImportacoesClientes where intIDImportacao = ?"),
                      {importacao});
        // The import's own row stays, and its date is what refuses a second undo.
        lote.Executar(QStringLiteral("Update Importacoes set datDesfeita = ? where intID = ?"),
                      {agora(), importacao});
        return true;
    });
    return removidos;
}
