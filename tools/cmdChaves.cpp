// gerar-chaves and assinar: the maker's Ed25519 key pair and the signatures that the
// panel checks before it installs a program file or runs an update script.
#include "ComandosAdmin.h"

#include "atualizacao/modAtualizacao.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sodium.h>

namespace
{

// A relative name, so by default the key lands in the current working directory.
const QString ArquivoChavePadrao = QStringLiteral("norvelta-atualizacao.chave");

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
// leaves an existing target as it was.
bool gravar(const QString& caminho, const QByteArray& conteudo, QFileDevice::Permissions perm)
{
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Set before the content is written, so that the secret key does not first sit in a file with
    // wider permissions.
    f.setPermissions(perm);
    // commit runs only if every byte was accepted; otherwise the temporary file is discarded when
    // f is destroyed.
    return f.write(conteudo) == conteudo.size() && f.commit();
}

int gerarChaves(const QStringList& args)
{
    if (args.size() > 1) {
        Erro() << "Uso: norvelta-admin gerar-chaves [ARQUIVO_CHAVE]\n";
        return 2;
    }
    const QString arquivo = args.value(0, ArquivoChavePadrao);
    // gravar would replace the file, and with it a secret key that may still be needed to sign for
    // existing installations.
    if (QFileInfo::exists(arquivo)) {
        Erro() << "O arquivo " << arquivo << " já existe; nenhuma chave foi gerada.\n";
        return 1;
    }
    const ParChaves par = GerarParChaves();
    // An empty secret half is how a failed generation shows.
    if (par.secreta.isEmpty()) {
        Erro() << "Não foi possível gerar as chaves.\n";
        return 1;
    }
    // The secret half only ever goes to a file that its owner alone can read.
    if (!gravar(arquivo, BytesParaHex(par.secreta) + "\n",
                QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        Erro() << "Não foi possível gravar " << arquivo << ".\n";
        return 1;
    }
    // Only the path of the secret half is printed; the public half is shown as a complete
    // configuration line.
    Saida() << "Chave secreta gravada em " << arquivo << " (guarde-a fora do servidor).\n"
            << "Linha para o norvelta.ini das instalações:\n"
            << "ChavePublicaAtualizacao=" << QString::fromLatin1(BytesParaHex(par.publica)) << "\n";
    return 0;
}

const char* const UsoAssinar =
    "Uso: norvelta-admin assinar ARQUIVO_CHAVE ARQUIVO MODULO VERSAO TIPO BANCO\n"
    "  TIPO: programa, banco ou script; VERSAO: os três dígitos do catálogo (102);\n"
    "  BANCO: o arquivo do banco de dados do módulo (campo 4 do catálogo, dbClientes.mdb).\n";

// Checks the textual arguments first (code 2), then reads the key and the file (code 1). The
// signature covers the manifest, which represents the file by its SHA-256, and it is verified
// before it is written.
int assinarArquivo(const QStringList& args)
{
    if (args.size() != 6) {
        Erro() << UsoAssinar;
        return 2;
    }
    Manifesto m;
    m.modulo = args[2];
    if (!NomeModuloValido(m.modulo) || NomeReservado(m.modulo)) {
        Erro() << "O nome de módulo " << m.modulo << " não pode ser usado.\n";
        return 2;
    }
    if (!VersaoValida(args[3])) {
        Erro() << "A versão deve ter três dígitos, como no catálogo (102).\n";
        return 2;
    }
    // Converted without an ok flag because VersaoValida has already accepted the text.
    m.versao = args[3].toInt();
    if (args[4] == QLatin1String("programa"))
        m.tipo = TipoArquivo::Programa;
    else if (args[4] == QLatin1String("banco"))
        m.tipo = TipoArquivo::Banco;
    else if (args[4] == QLatin1String("script"))
        m.tipo = TipoArquivo::Script;
    else {
        Erro() << "O tipo deve ser programa, banco ou script.\n" << UsoAssinar;
        return 2;
    }
    // The result must equal the argument, so a name that NomeBancoModulo would alter is refused,
    // and the signed name is exactly the one typed.
    m.banco = NomeBancoModulo(args[5]);
    if (m.banco.isEmpty() || m.banco != args[5]) {
        Erro() << "O banco deve ser um nome de arquivo terminado em .mdb (dbClientes.mdb).\n";
        return 2;
    }
    QFile chave(args[0]);
    if (!chave.open(QIODevice::ReadOnly)) {
        Erro() << "Não foi possível ler a chave " << args[0] << ".\n";
        return 1;
    }
    // Reads at most 4096 bytes, which bounds the work when a wrong, large file is named. The
    // expected key length goes along, and an empty result means that the text was not such a key.
    const QByteArray secreta = HexParaBytes(chave.read(4096), TamanhoChaveSecreta);
    if (secreta.isEmpty()) {
        Erro() << "O arquivo " << args[0] << " não contém uma chave secreta válida.\n";
        return 1;
    }
    QFile arquivo(args[1]);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        Erro() << "Não foi possível ler " << args[1] << ".\n";
        return 1;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end without loading the whole file at once, and returns false if
    // that fails.
    if (!hash.addData(&arquivo)) {
        Erro() << "Não foi possível ler " << args[1] << ".\n";
        return 1;
    }
    // Must be set before signing, or the signature would not be tied to the content of the file.
    m.sha256 = hash.result();
    const QByteArray sig = AssinarManifesto(m, secreta);
    // Left uninitialized because the next call fills it. An Ed25519 secret key in libsodium's
    // format carries its public key, so no separate file is needed.
    QByteArray publica(TamanhoChavePublica, Qt::Uninitialized);
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publica.data()),
                                 reinterpret_cast<const unsigned char*>(secreta.constData()));
    // Verifying with the extracted public key catches data of the right length whose two halves do
    // not belong together. The empty test comes first, so a failed signing is not passed on to the
    // check.
    if (sig.isEmpty() || !AssinaturaConfere(sig, m, publica)) {
        Erro() << "O arquivo " << args[0] << " não contém uma chave secreta válida.\n";
        return 1;
    }
    // The suffix is appended to the full name, so "modulo.dll" gives "modulo.dll.sig" beside it.
    // An earlier signature there is replaced.
    const QString destino = args[1] + QStringLiteral(".sig");
    // Group and others may read the signature, unlike the key file, because it holds nothing
    // secret.
    if (!gravar(destino, sig,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                    QFileDevice::ReadOther)) {
        Erro() << "Não foi possível gravar " << destino << ".\n";
        return 1;
    }
    // Shows the signed manifest and the public key, which can be compared with
    // ChavePublicaAtualizacao in an installation's norvelta.ini.
    Saida() << "Assinatura gravada em " << destino << "\n"
            << QString::fromUtf8(TextoManifesto(m))
            << "Chave pública: " << QString::fromLatin1(BytesParaHex(publica)) << "\n";
    return 0;
}

const RegistroComando registroGerar(QStringLiteral("gerar-chaves"),
                                    QStringLiteral("gerar-chaves [ARQUIVO_CHAVE]"), gerarChaves);
const RegistroComando
    registroAssinar(QStringLiteral("assinar"),
                    QStringLiteral("assinar ARQUIVO_CHAVE ARQUIVO MODULO VERSAO TIPO BANCO"),
                    assinarArquivo);

} // namespace
