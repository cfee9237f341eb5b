#pragma once
// A CSV file as Brazilian spreadsheets save it, read one record at a time: ";" or ","
// (told apart by the heading line), UTF-8 with or without BOM or Windows-1252 (told
// apart by the bytes), quoted fields that hold separators, quotes and line breaks.

#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

enum class CodificacaoCsv { Automatica, Utf8, Windows1252 };

class LeitorCsv
{
public:
    // Throws ErroNorvelta, naming the file, when it cannot be read or is no text.
    explicit LeitorCsv(const QString& arquivo,
                       CodificacaoCsv codificacao = CodificacaoCsv::Automatica);

    // The next record; nullopt at the end. Throws ErroNorvelta naming the file and the
    // line for a NUL byte, a quote left open or a line past the limit.
    std::optional<QStringList> Proximo();
    // Line of the file where the record last returned began (1 is the first).
    qint64 Linha() const { return m_linhaRegistro; }
    QChar Separador() const { return m_separador; }
    CodificacaoCsv Codificacao() const { return m_codificacao; }

private:
    QString decodificar(const QByteArray& bytes) const;
    [[noreturn]] void falhar(const QString& motivo) const;
    bool lerLinhaBruta(QByteArray& linha);

    QString m_arquivo;
    QFile m_f;
    CodificacaoCsv m_codificacao;
    QChar m_separador = u';';
    qint64 m_linha = 0;
    qint64 m_linhaRegistro = 0;
};

// The longest record a file may hold, in bytes: a bigger one is not a customer.
inline constexpr qint64 MaximoRegistroCsv = 1 << 20;
