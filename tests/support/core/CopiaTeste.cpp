/*
 * Builds backup files for the tests and takes them apart again. Records are joined into a body,
 * which ArquivoCopia compresses and closes with a trailer; RegistrosDaCopia reverses this with
 * zlib alone, while LerCorpoEmPedacos drives LeitorCorpo over an uncompressed body.
 */
#include "CopiaTeste.h"

#include "SuporteTestes.h"
#include "copia/FormatoCopia.h"
#include "motor/ConexaoSqlite.h"

#include <QTemporaryDir>
#include <sqlite3.h>

#include <zlib.h>

// Five bytes of data give the size field "000000005" and a record of 200 + 9 + 5 = 214 bytes.
// leftJustified does not cut, so a longer name would shift the size field.
QByteArray RegistroCopia(const QByteArray& nome, const QByteArray& dados)
{
    return nome.leftJustified(200, ' ') + QByteArray::number(dados.size()).rightJustified(9, '0') +
           dados;
}

QByteArray ArquivoCopia(const QByteArray& corpo, int nivel)
{
    uLongf n = compressBound(uLong(corpo.size()));
    QByteArray saida(qsizetype(n), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(saida.data()), &n,
              reinterpret_cast<const Bytef*>(corpo.constData()), uLong(corpo.size()), nivel);
    saida.resize(qsizetype(n));
    // The size fills the trailer from offset 5, and the zeros after it end the number: a 214-byte
    // body puts "214" at offsets 5 to 7.
    QByteArray trailer(17, '\0');
    const QByteArray tamanho = QByteArray::number(corpo.size());
    trailer.replace(5, tamanho.size(), tamanho);
    return saida + trailer;
}

QList<QPair<QByteArray, QByteArray>> RegistrosDaCopia(const QString& caminho)
{
    const QByteArray arquivo = LerArquivo(caminho);
    QList<QPair<QByteArray, QByteArray>> r;
    if (arquivo.size() < 17)
        return r;
    const QByteArray campo = arquivo.right(12);
    const qsizetype n = campo.left(campo.indexOf('\0')).toLongLong();
    QByteArray corpo(n, Qt::Uninitialized);
    uLongf tam = uLongf(n);
    if (uncompress(reinterpret_cast<Bytef*>(corpo.data()), &tam,
                   reinterpret_cast<const Bytef*>(arquivo.constData()),
                   uLong(arquivo.size() - 17)) != Z_OK ||
        qsizetype(tam) != n)
        return r;
    // Names keep their padding here; NomesDaCopia trims it. A tail shorter than a 209-byte header
    // is ignored.
    for (qsizetype p = 0; p + 209 <= corpo.size();) {
        const QByteArray nome = corpo.mid(p, 200);
        const qsizetype t = corpo.mid(p + 200, 9).toLongLong();
        r.append({nome, corpo.mid(p + 209, t)});
        p += 209 + t;
    }
    return r;
}

QStringList NomesDaCopia(const QList<QPair<QByteArray, QByteArray>>& registros)
{
    QStringList r;
    for (const auto& x : registros)
        r << QString::fromLatin1(x.first).trimmed();
    return r;
}

LeituraCorpo LerCorpoEmPedacos(const QByteArray& corpo, qsizetype pedaco)
{
    LeituraCorpo r;
    QByteArray dados;
    // The callback needs the reader's name but is created before the reader, so the pointer is set
    // before the first Alimentar.
    LeitorCorpo* eu = nullptr;
    LeitorCorpo leitor([&](LeitorCorpo::Evento e, const char* d, qint64 n) {
        if (e == LeitorCorpo::Evento::Registro)
            dados.clear();
        else if (e == LeitorCorpo::Evento::Dados)
            dados.append(d, qsizetype(n));
        else
            r.registros.append({eu->Nome(), dados});
        return true;
    });
    eu = &leitor;
    // pedaco must be positive or the loop would not advance. Ten bytes in pieces of 4 arrive as 4,
    // 4 and 2.
    for (qsizetype p = 0; p < corpo.size(); p += pedaco)
        if (!leitor.Alimentar(corpo.constData() + p, std::min(pedaco, corpo.size() - p)))
            break;
    r.defeito = !leitor.Concluir();
    if (r.defeito)
        r.defeituoso = leitor.Nome();
    return r;
}

// Bytes 24 to 99 of the SQLite header, which include the change counter, may differ.
bool MesmasPaginas(const QByteArray& copia, const QByteArray& original)
{
    return copia.size() == original.size() && copia.size() >= 100 &&
           copia.left(24) == original.left(24) && copia.mid(100) == original.mid(100);
}

QByteArray BancoTeste(const QByteArray& marca)
{
    QTemporaryDir dir;
    // The inner block destroys the statement, then the connection, before the file is read.
    const QString caminho = dir.path() + QStringLiteral("/b.db");
    {
        ConexaoSqlite db;
        if (!db.Abrir(caminho, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
            return {};
        db.Executar("CREATE TABLE marca (texto TEXT)");
        InstrucaoSqlite ins;
        ins.Preparar(db, "INSERT INTO marca VALUES (?)");
        ins.LigarTexto(1, marca.constData(), marca.size());
        ins.Passo();
    }
    return LerArquivo(caminho);
}
