/*
 * Reads and writes one SQLite file a table at a time. BancoLocal opens the file and proves that it
 * can be read; each Instrucao prepares one statement on it, and errors from the engine end in
 * BancoLocal::falhar, which throws. The columns found by colunasLocal drive the rest: selecaoLocal
 * names them in that order, lerLocal relies on the same order to type the values, and
 * insercaoLocal makes one parameter for each. Passes that must agree on the rows need
 * iniciarLeitura before the first of them.
 */
#include "servidor/TransferenciaLocal.h"

#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

namespace Transferencia
{

BancoLocal::BancoLocal(const QString& caminho, bool protegido, bool gravar)
    : m_caminho(caminho), m_protegido(protegido)
{
    const QByteArray senha = protegido ? SenhaBanco().toUtf8() : QByteArray();
    const QByteArray nome = QFile::encodeName(caminho);
    // Only a regular file: a link could bring in any file this user may read.
    struct stat st {
    };
    // lstat looks at the link itself, where stat would follow it and report the target. No
    // connection is open yet, so these two errors carry their own codes instead of going through
    // falhar.
    if (::lstat(nome.constData(), &st) != 0)
        throw ErroDoMotor(SQLITE_CANTOPEN, QStringLiteral("missing"), caminho, protegido);
    if (!S_ISREG(st.st_mode))
        throw ErroDoMotor(SQLITE_PERM, QStringLiteral("not a regular file"), caminho, protegido);
    const int modo = gravar ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (!m_db.Abrir(caminho, modo))
        falhar();
    // The key has to be in place before the first statement reads a page of the file.
    if (protegido && ChavearConexao(m_db.db(), senha) != SQLITE_OK)
        falhar();
    m_db.EsperaOcupado(EsperaBancoSegundos() * 1000);
    // A wrong key shows on the first read.
    executar("SELECT count(*) FROM sqlite_master");
}

void BancoLocal::falhar() const
{
    throw ErroDoMotor(m_db.CodigoErro(), m_db.TextoErro(), m_caminho, m_protegido);
}

void BancoLocal::executar(const char* sql)
{
    if (m_db.Executar(sql) != SQLITE_OK)
        falhar();
}

Instrucao::Instrucao(BancoLocal& b, const QString& sql) : m_b(b)
{
    const QByteArray texto = sql.toUtf8();
    if (m_ins.Preparar(b.motor(), texto) != SQLITE_OK)
        b.falhar();
}

// True with a row ready, false at the end of the rows. Any other code throws, so a caller never
// takes an error for the end of a table.
bool Instrucao::passo()
{
    const int rc = m_ins.Passo();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_b.falhar();
}

// Parameters count from 1, as in SQLite, while result columns count from 0.
void Instrucao::ligar(int i, const Valor& v)
{
    int rc = SQLITE_OK;
    switch (v.tipo) {
    case TipoValor::Inteiro:
        rc = m_ins.LigarInteiro(i, v.i);
        break;
    case TipoValor::Real:
        rc = m_ins.LigarReal(i, v.r);
        break;
    case TipoValor::Texto:
        rc = m_ins.LigarTexto(i, v.p, v.n, true);
        break;
    case TipoValor::Bytes:
        rc = m_ins.LigarBytes(i, v.p, v.n, true);
        break;
    default:
        rc = m_ins.LigarNulo(i);
        break;
    }
    if (rc != SQLITE_OK)
        m_b.falhar();
}

namespace
{

// The tests run in the order of SQLite's own affinity rules, INT first: BIGINT is integer, DOUBLE
// is real, VARCHAR(20) is text, and FLOATING POINT is integer because POINT contains INT.
TipoDado tipoLocal(const QString& declarado)
{
    const QString d = declarado.toUpper();
    if (d.contains(QStringLiteral("INT")))
        return TipoDado::Inteiro;
    if (d.contains(QStringLiteral("REAL")) || d.contains(QStringLiteral("FLOA")) ||
        d.contains(QStringLiteral("DOUB")))
        return TipoDado::Real;
    return TipoDado::Texto;
}

// Without a key, all columns take part in the order, so rows that still tie are equal throughout
// and may swap places without changing the checksum. COLLATE BINARY sets aside a collation
// declared on the column, such as NOCASE, which would order texts differently from the server.
QString ordemLocal(const DefTabela& t, const Colunas& c)
{
    QStringList ordem;
    if (!t.chave.isEmpty()) {
        for (const QString& k : t.chave)
            ordem << aspas(k);
    } else {
        for (const Coluna& x : c)
            ordem << (x.tipo == TipoDado::Texto ? aspas(x.nome) + QStringLiteral(" COLLATE BINARY")
                                                : aspas(x.nome));
    }
    return ordem.join(QStringLiteral(", "));
}

// The value borrows the bytes of `texto`, which must outlive its use; that is why callers keep the
// name in a local variable and don't pass a temporary.
Valor valorTexto(const QByteArray& texto)
{
    return Valor{TipoValor::Texto, 0, 0, texto.constData(), texto.size()};
}

} // namespace

Colunas colunasLocal(BancoLocal& b, const DefTabela& t)
{
    // table_info gives the name in column 1 and the declared type in column 2. For a table that
    // doesn't exist it gives no rows rather than an error, hence the test for an empty list below.
    Instrucao ins(b, QStringLiteral("PRAGMA table_info(") + aspas(t.nome) + u')');
    Colunas c;
    while (ins.passo()) {
        const auto texto = [&](int i) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(ins.st(), i));
            return p ? QString::fromUtf8(p) : QString();
        };
        c.push_back({texto(1), tipoLocal(texto(2))});
    }
    if (c.empty())
        throw ErroBanco(QStringLiteral("A tabela ") + t.nome + QStringLiteral(" não existe em ") +
                        QDir::toNativeSeparators(b.caminho()) + u'.');
    return c;
}

// An integer stored in a real column is the same number on the server.
void lerLocal(BancoLocal& b, const QString& sql, const Colunas& colunas, const AoLer& aoLer)
{
    Instrucao ins(b, sql);
    // One row is reused for the whole read. Fields of an earlier row stay behind, so only those
    // that belong to `tipo` may be read.
    Linha l(colunas.size());
    while (ins.passo()) {
        for (int i = 0; i < int(colunas.size()); ++i) {
            Valor& v = l[size_t(i)];
            switch (sqlite3_column_type(ins.st(), i)) {
            case SQLITE_INTEGER:
                v.i = sqlite3_column_int64(ins.st(), i);
                // A 3 held as an integer in a real column becomes R3 in the canonical text, not
                // I3, and so matches the server's double.
                v.tipo = colunas[size_t(i)].tipo == TipoDado::Real ? TipoValor::Real
                                                                   : TipoValor::Inteiro;
                v.r = double(v.i);
                break;
            case SQLITE_FLOAT:
                v.tipo = TipoValor::Real;
                v.r = sqlite3_column_double(ins.st(), i);
                break;
            case SQLITE_TEXT:
                v.tipo = TipoValor::Texto;
                // The text is fetched before its length: the fetch may convert the value to UTF-8,
                // and sqlite3_column_bytes then counts the converted bytes.
                v.p = reinterpret_cast<const char*>(sqlite3_column_text(ins.st(), i));
                v.n = sqlite3_column_bytes(ins.st(), i);
                break;
            case SQLITE_BLOB:
                v.tipo = TipoValor::Bytes;
                v.p = static_cast<const char*>(sqlite3_column_blob(ins.st(), i));
                v.n = sqlite3_column_bytes(ins.st(), i);
                break;
            default:
                v.tipo = TipoValor::Nulo;
                break;
            }
        }
        // The next step invalidates the pointers in `l`, so the receiver must use or copy the
        // bytes before it returns.
        aoLer(l);
    }
}

QString selecaoLocal(const DefTabela& t, const Colunas& c)
{
    QStringList nomes;
    for (const Coluna& x : c)
        nomes << aspas(x.nome);
    return QStringLiteral("SELECT ") + nomes.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
           aspas(t.nome) + QStringLiteral(" ORDER BY ") + ordemLocal(t, c);
}

void iniciarLeitura(BancoLocal& b)
{
    // A plain BEGIN is deferred and fixes no view of the file; the read that follows it does.
    b.executar("BEGIN");
    b.executar("SELECT count(*) FROM sqlite_master");
}

void apagarLinhasLocal(BancoLocal& b, const DefTabela& t)
{
    b.executar(("DELETE FROM " + aspas(t.nome)).toUtf8().constData());
}

Instrucao insercaoLocal(BancoLocal& b, const DefTabela& t, const Colunas& c)
{
    QStringList nomes, marcas;
    for (const Coluna& x : c) {
        nomes << aspas(x.nome);
        marcas << QStringLiteral("?");
    }
    return Instrucao(b, QStringLiteral("INSERT INTO ") + aspas(t.nome) + QStringLiteral(" (") +
                            nomes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                            marcas.join(QStringLiteral(", ")) + u')');
}

qint64 contadorLocal(BancoLocal& b, const DefTabela& t)
{
    // SQLite creates sqlite_sequence with the first AUTOINCREMENT table, and preparing a SELECT on
    // it before then would fail. A missing table or a missing row both count as 0.
    Instrucao existe(b,
                     QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                    "'sqlite_sequence'"));
    if (!existe.passo())
        return 0;
    Instrucao ins(b, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"));
    const QByteArray nome = t.nome.toUtf8();
    ins.ligar(1, valorTexto(nome));
    return ins.passo() ? sqlite3_column_int64(ins.st(), 0) : 0;
}

void ajustarContadorLocal(BancoLocal& b, const DefTabela& t, qint64 contadorOrigem)
{
    Instrucao maximo(b, QStringLiteral("SELECT coalesce(max(intID), 0) FROM ") + aspas(t.nome));
    maximo.passo();
    // With 7 as the highest intID and 12 as the source's counter, 12 is stored and the next row
    // gets 13.
    const qint64 v = std::max(sqlite3_column_int64(maximo.st(), 0), contadorOrigem);
    const QByteArray nome = t.nome.toUtf8();
    // sqlite_sequence has no unique constraint on the name, so the old row is deleted before the
    // new one goes in. When both numbers are 0 no row is written, and numbering starts at 1.
    Instrucao apagar(b, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"));
    apagar.ligar(1, valorTexto(nome));
    apagar.passo();
    if (v > 0) {
        Instrucao inserir(b, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) "
                                            "VALUES (?, ?)"));
        inserir.ligar(1, valorTexto(nome));
        inserir.ligar(2, Valor{TipoValor::Inteiro, v});
        inserir.passo();
    }
}

void verificarLocal(BancoLocal& b)
{
    Instrucao ins(b, QStringLiteral("PRAGMA quick_check"));
    // quick_check answers with a single "ok" when it finds nothing wrong; otherwise its rows
    // describe the problems.
    if (!ins.passo() ||
        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(ins.st(), 0)), "ok") != 0)
        throw ErroBanco(QStringLiteral("O arquivo gravado não passou na verificação: ") +
                        QDir::toNativeSeparators(b.caminho()));
}

} // namespace Transferencia
