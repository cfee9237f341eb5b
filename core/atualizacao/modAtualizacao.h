#pragma once
// Window-free parts of the module update: the catalogue, the update scripts, file
// names taken from addresses and the Ed25519 signatures of the maker.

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
// name. Lines with fewer than five fields, and lines whose module name could not be a
// program file name, are left out.
std::optional<QList<ItemCatalogo>> LerCatalogo(const QByteArray& conteudo);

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

// The file name after the last "/" of an address, or empty text when it is not a plain
// file name (empty, only dots, or holding a backslash, colon or control character).
QString NomeArquivoEndereco(const QString& endereco);

// The file a module's program is written to: the module's own program name on this
// platform (an address ending in "Clientes.exe" or "Clientes" gives "Clientes" on Linux),
// "Painel.new" for the panel; empty text for any other name.
QString NomeProgramaModulo(const QString& modulo, const QString& enderecoPrograma);
// True when a catalogue's module name can stand as a program file name.
bool NomeModuloValido(const QString& modulo);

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
// The detached signature of `conteudo`; empty when the secret key is malformed.
QByteArray Assinar(const QByteArray& conteudo, const QByteArray& chaveSecreta);
// Hex form of a key as norvelta.ini and the key file keep it, and back (empty when
// the text is not hex of the expected length).
QByteArray HexParaBytes(const QByteArray& hex, int tamanho);
QByteArray BytesParaHex(const QByteArray& bytes);
