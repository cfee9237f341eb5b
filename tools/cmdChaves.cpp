// gerar-chaves and assinar: the maker's Ed25519 key pair and the signatures that the
// panel checks before it installs a program file or runs an update script.
#include "ComandosAdmin.h"

#include "atualizacao/modAtualizacao.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sodium.h>

namespace
{

const QString ArquivoChavePadrao = QStringLiteral("norvelta-atualizacao.chave");

bool gravar(const QString& caminho, const QByteArray& conteudo, QFileDevice::Permissions perm)
{
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(perm);
    return f.write(conteudo) == conteudo.size() && f.commit();
}

int gerarChaves(const QStringList& args)
{
    if (args.size() > 1) {
        Erro() << "Uso: norvelta-admin gerar-chaves [ARQUIVO_CHAVE]\n";
        return 2;
    }
    const QString arquivo = args.value(0, ArquivoChavePadrao);
    if (QFileInfo::exists(arquivo)) {
        Erro() << "O arquivo " << arquivo << " já existe; nenhuma chave foi gerada.\n";
        return 1;
    }
    const ParChaves par = GerarParChaves();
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
    Saida() << "Chave secreta gravada em " << arquivo << " (guarde-a fora do servidor).\n"
            << "Linha para o norvelta.ini das instalações:\n"
            << "ChavePublicaAtualizacao=" << QString::fromLatin1(BytesParaHex(par.publica)) << "\n";
    return 0;
}

int assinarArquivo(const QStringList& args)
{
    if (args.size() != 2) {
        Erro() << "Uso: norvelta-admin assinar ARQUIVO_CHAVE ARQUIVO\n";
        return 2;
    }
    QFile chave(args[0]);
    if (!chave.open(QIODevice::ReadOnly)) {
        Erro() << "Não foi possível ler a chave " << args[0] << ".\n";
        return 1;
    }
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
    const QByteArray conteudo = arquivo.readAll();
    const QByteArray assinatura = Assinar(conteudo, secreta);
    QByteArray publica(TamanhoChavePublica, Qt::Uninitialized);
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publica.data()),
                                 reinterpret_cast<const unsigned char*>(secreta.constData()));
    if (!AssinaturaValida(conteudo, assinatura, publica)) {
        Erro() << "O arquivo " << args[0] << " não contém uma chave secreta válida.\n";
        return 1;
    }
    const QString destino = args[1] + QStringLiteral(".sig");
    if (!gravar(destino, assinatura,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                    QFileDevice::ReadOther)) {
        Erro() << "Não foi possível gravar " << destino << ".\n";
        return 1;
    }
    Saida() << "Assinatura gravada em " << destino << "\n"
            << "Chave pública: " << QString::fromLatin1(BytesParaHex(publica)) << "\n";
    return 0;
}

const RegistroComando registroGerar(QStringLiteral("gerar-chaves"),
                                    QStringLiteral("gerar-chaves [ARQUIVO_CHAVE]"), gerarChaves);
const RegistroComando registroAssinar(QStringLiteral("assinar"),
                                      QStringLiteral("assinar ARQUIVO_CHAVE ARQUIVO"),
                                      assinarArquivo);

} // namespace
