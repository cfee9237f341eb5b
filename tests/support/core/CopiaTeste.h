#pragma once
// The backup file format written and read by the tests' own code, on zlib alone, so
// that the program's reader and writer are checked against an independent one.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One record of a backup body: the name blank-padded to 200 bytes, the size in 9
// digits, the bytes.
QByteArray RegistroCopia(const QByteArray& nome, const QByteArray& dados);
// A whole backup file: one zlib stream of the body at the given level, then the
// 17-byte trailer (5 zero bytes, the body size in digits, zero padding).
QByteArray ArquivoCopia(const QByteArray& corpo, int nivel = 6);

// The records of a backup file as (name field, bytes); empty when it cannot be read.
QList<QPair<QByteArray, QByteArray>> RegistrosDaCopia(const QString& caminho);
// The names of those records, without their padding.
QStringList NomesDaCopia(const QList<QPair<QByteArray, QByteArray>>& registros);

// A body split by the program's streaming reader, fed in pieces of `pedaco` bytes:
// the complete records in order, and the record found defective, if any.
struct LeituraCorpo {
    QList<QPair<QString, QByteArray>> registros;
    bool defeito = false;
    QString defeituoso;
};
LeituraCorpo LerCorpoEmPedacos(const QByteArray& corpo, qsizetype pedaco);

// The engine's online backup copies every page as it stands and rewrites only the
// change counters and the schema cookie of the header: true when `copia` holds the
// pages of `original` so.
bool MesmasPaginas(const QByteArray& copia, const QByteArray& original);

// The bytes of a small database of the engine holding `marca` in its one table: what a
// restore accepts as a database record.
QByteArray BancoTeste(const QByteArray& marca);
