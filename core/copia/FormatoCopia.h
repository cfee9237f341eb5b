#pragma once
// The backup file format, without windows: the compressed body with its 17-byte size
// trailer, and the archive body of records (200-byte name, nine-digit length, data).

#include "modTexto.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QIODevice;

inline constexpr int TamanhoNomeRegistro = 200;
inline constexpr int TamanhoCampoTamanho = 9;
inline constexpr int TamanhoCabecalhoRegistro = TamanhoNomeRegistro + TamanhoCampoTamanho;
inline constexpr int TamanhoTrailer = 17;
inline constexpr qint64 TamanhoMaximoArquivo = 999999999;
inline constexpr qint64 TamanhoMaximoCorpo = 2147483647;

// Compresses `dados` with zlib's compress2 at `nivel` and appends the size trailer.
// Empty result on failure (empty input, body too long for the trailer, zlib error).
std::optional<QByteArray> CompactarDados(const QByteArray& dados, int nivel);

// Checks and removes the size trailer and expands the zlib stream into a buffer of
// the announced length plus one byte; nothing on any failure.
std::optional<QByteArray> DescompactarDados(const QByteArray& compactado);

// The announced body length of a trailer, or -1 when the trailer is not valid.
qint64 TamanhoNoTrailer(const QByteArray& compactado);

// DescompactarDados with the expanded body handed to `saida` piece by piece, so a
// large body is never held whole; false on the same failures, or when `saida` fails.
bool DescompactarDadosPara(const QByteArray& compactado,
                           const std::function<bool(const char*, qint64)>& saida);

// True for a name that a restore may write: not empty, no backslash, slash or colon,
// not only dots, no control character.
bool NomeArquivoSimples(const QString& nome);

// The 209-byte header of a record, the name in Windows-1252; empty when the name does not fit the
// field, has a character outside Windows-1252, or the length does not fit nine digits.
std::optional<QByteArray> CabecalhoRegistro(const QString& nome, qint64 tamanho);

// Reads an archive body record by record, never past its end.
class LeitorCorpo
{
public:
    enum class Passo {
        Registro, // a record header was read; its data follows
        Fim,      // end of body (a remainder shorter than a header is ignored)
        Defeito,  // length field not nine digits, or data running past the body
    };

    explicit LeitorCorpo(QIODevice& corpo);

    // Reads the next header; the data of the previous record must have been read
    // or skipped.
    Passo Proximo();

    // Of the current record: the name trimmed of spaces, and the length.
    const QString& Nome() const { return m_nome; }
    qint64 Tamanho() const { return m_tamanho; }

    // The data of the current record; false on a read error.
    bool LerDados(QByteArray& dados);
    // Copies the data of the current record to `destino` piece by piece.
    bool CopiarDados(QIODevice& destino);
    bool PularDados();

private:
    QIODevice& m_corpo;
    QString m_nome;
    qint64 m_tamanho = 0;
    bool m_dadosPendentes = false;
};
