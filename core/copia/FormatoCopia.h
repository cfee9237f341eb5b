#pragma once
// The backup file format, without windows: the compressed body with its 17-byte size
// trailer, and the archive body of records (200-byte name, nine-digit length, data).
// Everything streams: neither a body nor a database file is ever held whole.

#include "modTexto.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
struct z_stream_s;

inline constexpr int TamanhoNomeRegistro = 200;
inline constexpr int TamanhoCampoTamanho = 9;
inline constexpr int TamanhoCabecalhoRegistro = TamanhoNomeRegistro + TamanhoCampoTamanho;
inline constexpr int TamanhoTrailer = 17;
inline constexpr qint64 TamanhoMaximoArquivo = 999999999;
inline constexpr qint64 TamanhoMaximoCorpo = 2147483647;

// Receives bytes piece by piece; false stops the producer.
using SaidaBytes = std::function<bool(const char*, qint64)>;

// The body compressed as one zlib stream, fed piece by piece: the same bytes as
// compress2 at the same level, followed by the size trailer.
class CompactadorCopia
{
public:
    CompactadorCopia(int nivel, SaidaBytes saida);
    ~CompactadorCopia();
    CompactadorCopia(const CompactadorCopia&) = delete;
    CompactadorCopia& operator=(const CompactadorCopia&) = delete;

    // False on a zlib or output failure, or when the body grows past its limit.
    bool Escrever(const char* dados, qint64 n);
    bool Escrever(const QByteArray& dados) { return Escrever(dados.constData(), dados.size()); }
    // Ends the stream and writes the trailer; false for an empty body too.
    bool Concluir();
    qint64 TamanhoCorpo() const { return m_corpo; }

private:
    bool deflacionar(int modo);

    std::unique_ptr<z_stream_s> m_z;
    SaidaBytes m_saida;
    QByteArray m_bloco;
    qint64 m_corpo = 0;
    bool m_ok = false;
};

// Compresses `dados` with zlib at `nivel` and appends the size trailer.
// Empty result on failure (empty input, body too long for the trailer, zlib error).
std::optional<QByteArray> CompactarDados(const QByteArray& dados, int nivel);

// The announced body length of a trailer (the last 17 bytes of `compactado`), or -1
// when the trailer is not valid.
qint64 TamanhoNoTrailer(const QByteArray& compactado);

// Checks the trailer of a whole backup file on a seekable device and expands its
// stream piece by piece, as zlib's uncompress into a buffer of the announced length
// plus one byte would; false on the same failures, or when `saida` fails.
bool DescompactarFluxo(QIODevice& arquivo, const SaidaBytes& saida);
bool DescompactarDadosPara(const QByteArray& compactado, const SaidaBytes& saida);
std::optional<QByteArray> DescompactarDados(const QByteArray& compactado);

// True for a name that a restore may write: not empty, no backslash, slash or colon,
// not only dots, no control character.
bool NomeArquivoSimples(const QString& nome);

// True for a name that a backup saves and a restore writes back: a database file,
// its name ending in ".mdb" in any case.
bool NomeBancoCopia(const QString& nome);

// The 209-byte header of a record, the name in Windows-1252; empty when the name does not fit the
// field, has a character outside Windows-1252, or the length does not fit nine digits.
std::optional<QByteArray> CabecalhoRegistro(const QString& nome, qint64 tamanho);

// Splits an archive body fed piece by piece into its records, never past its end.
class LeitorCorpo
{
public:
    enum class Evento {
        Registro,    // a header was read: Nome() and Tamanho() are those of the new record
        Dados,       // a piece of the current record's data
        FimRegistro, // the current record's data are complete
    };
    // False stops the reading.
    using Ouvinte = std::function<bool(Evento, const char* dados, qint64 n)>;

    explicit LeitorCorpo(Ouvinte ouvinte);

    // False once the body is defective or the listener stopped; later pieces are ignored.
    bool Alimentar(const char* dados, qint64 n);
    // At the end of the body: false when a record's data run past it. A remainder
    // shorter than a header is ignored.
    bool Concluir();
    // The length field is not nine digits, or the data run past the body; Nome() is
    // the record's.
    bool Defeito() const { return m_defeito; }

    const QString& Nome() const { return m_nome; }
    qint64 Tamanho() const { return m_tamanho; }

private:
    bool cabecalhoCompleto();

    Ouvinte m_ouvinte;
    QByteArray m_cabecalho;
    QString m_nome;
    qint64 m_tamanho = 0;
    qint64 m_resta = -1; // data bytes still due; -1 while reading a header
    bool m_defeito = false;
    bool m_parado = false;
};
