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
