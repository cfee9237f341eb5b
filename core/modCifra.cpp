#include "modCifra.h"

#include <QRegularExpression>

#include <sqlite3.h>

QStringList AjustesCompatibilidadeCifra(const QString& versao)
{
    static const QRegularExpression numero(QStringLiteral("^\\s*(\\d+)\\."));
    const QRegularExpressionMatch m = numero.match(versao);
    if (!m.hasMatch() || m.captured(1).toInt() < 4)
        return {};
    // 64000 PBKDF2-HMAC-SHA1 rounds, HMAC-SHA1 per page, 1024-byte pages: the 3.x format.
    return {QStringLiteral("PRAGMA cipher_compatibility = 3")};
}

QString VersaoCifra()
{
    static const QString versao = [] {
        QString v;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return v;
    }();
    return versao;
}

int ChavearConexao(sqlite3* db, const QByteArray& chave)
{
    int rc = sqlite3_key(db, chave.constData(), int(chave.size()));
    if (rc != SQLITE_OK)
        return rc;
    static const QStringList ajustes = AjustesCompatibilidadeCifra(VersaoCifra());
    for (const QString& a : ajustes) {
        rc = sqlite3_exec(db, a.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}
