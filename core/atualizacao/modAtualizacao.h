#pragma once
// Window-free parts of the module update: the catalogue, the update scripts, file
// names taken from addresses and the Ed25519 signatures of the maker.

#include "modErros.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// First line of every catalogue.
inline const QByteArray AssinaturaCatalogo = QByteArrayLiteral("norvelta.file");

// One module line of "norvelta.file".
struct ItemCatalogo {
    int indice = 0;           // line 2 of the file is 1
    QString modulo;           // field 1
    QString versao;           // field 2, as served
    QString enderecoPrograma; // field 3
    QString enderecoBanco;    // field 4
    bool obrigatorio = false; // field 5 is "S"
    bool opcional = false;    // field 5 is "N"
    QString chave() const { return QStringLiteral("N") + QString::number(indice); }
};

// The module lines of a catalogue; nullopt when its first line is not the catalogue's
// name or the catalogue is over its limits. Lines with fewer than five fields, and lines
// whose module name could not be a program file name, are left out.
std::optional<QList<ItemCatalogo>> LerCatalogo(const QByteArray& conteudo);

// Limits of a catalogue: a maker's catalogue lists a handful of modules, so anything
// near these is no catalogue of ours and is refused whole, before any line is looked at.
inline constexpr int LimiteLinhasCatalogo = 1000;
inline constexpr qint64 LimiteBytesCatalogo = 1024 * 1024;

struct LeituraCatalogo {
    enum class Estado { Ok, NaoCatalogo, GrandeDemais };
    Estado estado = Estado::NaoCatalogo;
    QList<ItemCatalogo> itens; // the lines that can be offered
    QStringList recusados;     // names of mandatory lines that cannot be offered
};
// The catalogue with its limits applied; items that fail ItemAceitavel are left out of
// `itens`, and the mandatory ones among them are named in `recusados`.
LeituraCatalogo LerCatalogoLimitado(const QByteArray& conteudo);

// True when a catalogue line can be installed as it stands: a usable module name that is
// not one of the suite's own files, a three-digit version, the module's own program file
// name and a database file name ending in ".mdb".
bool ItemAceitavel(const ItemCatalogo& item);

// Downloaded text: UTF-8 when it is valid UTF-8, otherwise the Windows code page 1252
// in which the maker's files have always been written.
QString TextoBaixado(const QByteArray& bytes);

// The whole-number value of the leading digits ("102" -> 102, "12a" -> 12, "" -> 0),
// saturated at the largest int.
int ValorInteiro(const QString& texto);

// "102" -> "1.02": first character, ".", the next two.
QString VersaoCatalogo(const QString& campo);
// "1.02" -> 102: the shown version without its point.
int CodigoVersao(const QString& versaoMostrada);

// One line of an update script: the version from which it applies and its statements.
struct LinhaScript {
    int versao = 0;
    QStringList comandos;
};

// Lines of an update script in order; lines without a version number are left out,
// and so is text after the last ";" of a line.
QList<LinhaScript> DividirScript(const QByteArray& script);
// The statements that apply to a database at `versaoInstalada`, in order.
QStringList ComandosScript(const QByteArray& script, int versaoInstalada);

// True when the engine refused a script statement only because what it makes is there
// already: a table, view, trigger, index or column of that name, or a repeated key. Such
// a statement is skipped; any other refusal (busy, disk full or failing, damaged file,
// a statement the engine does not know) fails the update.
bool RecusaPorJaExistir(const ErroBanco& erro);

// The file name after the last "/" of an address, or empty text when it is not a plain
// file name (empty, only dots, or holding a backslash, colon or control character).
QString NomeArquivoEndereco(const QString& endereco);

// The file a module's program is written to: the module's own program name on this
// platform (an address ending in "Clientes.exe" or "Clientes" gives "Clientes" on Linux),
// "Painel.new" for the panel; empty text for any other name.
QString NomeProgramaModulo(const QString& modulo, const QString& enderecoPrograma);
// True when a catalogue's module name can stand as a program file name.
bool NomeModuloValido(const QString& modulo);
// True for names that are the suite's own files (the login, the admin tool, the settings,
// the system database, the panel's replacement, pictures, signatures, databases): no
// module may be installed under them.
bool NomeReservado(const QString& modulo);
// The database file named by a module's database address: a plain name ending in ".mdb"
// that is not config.nv; empty otherwise.
QString NomeBancoModulo(const QString& enderecoBanco);
// True for a version field of exactly three digits ("102").
bool VersaoValida(const QString& campo);

// Address of a module's update script: each ".mdb" of the database address as ".nbd".
QString EnderecoScript(const QString& enderecoBanco);

// Start of every program file accepted here ("\x7f" "ELF"; "MZ" on Windows).
QByteArray AssinaturaExecutavel();
// Start of every database file accepted here.
inline const QByteArray CabecalhoBanco = QByteArray("SQLite format 3\0", 16);

// --- signatures -------------------------------------------------------------------

inline constexpr int TamanhoAssinatura = 64; // Ed25519 detached signature
inline constexpr int TamanhoChavePublica = 32;
inline constexpr int TamanhoChaveSecreta = 64;

// The maker's public key from norvelta.ini (ChavePublicaAtualizacao, hex); empty when
// unset or malformed, in which case nothing verifies.
QByteArray ChavePublicaAtualizacao();
// True only for a 64-byte signature of `conteudo` made with the secret half of `chave`.
// This and the two below throw ErroNorvelta when the crypto library cannot start.
bool AssinaturaValida(const QByteArray& conteudo, const QByteArray& assinatura,
                      const QByteArray& chavePublica);

// A fresh key pair: the public half (32 bytes) and the secret half (64 bytes).
struct ParChaves {
    QByteArray publica;
    QByteArray secreta;
};
ParChaves GerarParChaves();
// --- what a signature covers ------------------------------------------------------
//
// A file's signature (its address + ".sig") is the canonical text below followed by the
// 64-byte Ed25519 signature of that text:
//     NV-ASSINATURA-1\n modulo=<name>\n versao=<number>\n tipo=<kind>\n
//     banco=<database file>\n sha256=<64 lowercase hex>\n      (no blanks)
// so one genuine signature cannot be offered for another module, version, kind of file
// or target database, nor for other bytes.

enum class TipoArquivo { Programa, Banco, Script };
QString NomeTipoArquivo(TipoArquivo tipo); // "programa", "banco", "script"

struct Manifesto {
    QString modulo;
    int versao = 0;
    TipoArquivo tipo = TipoArquivo::Programa;
    QString banco;     // the module's database file name
    QByteArray sha256; // 32 bytes
    bool operator==(const Manifesto&) const = default;
};

inline const QByteArray CabecalhoManifesto = QByteArrayLiteral("NV-ASSINATURA-1\n");
inline constexpr qint64 LimiteArquivoAssinatura = 4096;

// The canonical text (UTF-8); empty when a field cannot be written canonically.
QByteArray TextoManifesto(const Manifesto& m);
// The fields of a canonical text; nullopt for anything else (TextoManifesto of the
// result gives back exactly `texto`).
std::optional<Manifesto> LerManifesto(const QByteArray& texto);
// Text followed by signature: the content of a ".sig" file. Empty on a bad key or field.
QByteArray AssinarManifesto(const Manifesto& m, const QByteArray& chaveSecreta);
// The manifest of a ".sig" file when its signature verifies with `chavePublica`.
std::optional<Manifesto> ManifestoAssinado(const QByteArray& arquivoSig,
                                           const QByteArray& chavePublica);
// True only when the ".sig" verifies and states exactly `esperado`.
bool AssinaturaConfere(const QByteArray& arquivoSig, const Manifesto& esperado,
                       const QByteArray& chavePublica);

// The detached signature of `conteudo`; empty when the secret key is malformed.
QByteArray Assinar(const QByteArray& conteudo, const QByteArray& chaveSecreta);
// Hex form of a key as norvelta.ini and the key file keep it, and back (empty when
// the text is not hex of the expected length).
QByteArray HexParaBytes(const QByteArray& hex, int tamanho);
QByteArray BytesParaHex(const QByteArray& bytes);
