#include "InstalarModulo.h"

#include "BaixarArquivo.h"
#include "atualizacao/modAtualizacao.h"

#include "modConfig.h"
#include "modDados.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

// A signature is 64 bytes; anything much larger is not one.
constexpr qint64 LimiteAssinatura = 4096;

void avisar(const AvisoStatus& status, const QString& texto)
{
    if (status)
        status(texto);
}

} // namespace

bool GravarArquivoInteiro(const QString& caminho, const QByteArray& conteudo, bool executavel)
{
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    if (executavel)
        arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                               QFileDevice::ExeOther);
    if (arquivo.write(conteudo) != conteudo.size())
        return false;
    return arquivo.commit();
}

QByteArray BaixarAssinado(const QString& endereco, bool& valido)
{
    valido = false;
    const QByteArray chave = ChavePublicaAtualizacao();
    if (chave.isEmpty())
        return QByteArray();
    const QByteArray conteudo = BaixarArquivo(endereco);
    const QByteArray assinatura =
        BaixarArquivo(endereco + QStringLiteral(".sig"), LimiteAssinatura);
    valido = AssinaturaValida(conteudo, assinatura, chave);
    return valido ? conteudo : QByteArray();
}

bool InstalarModulo(const QString& modulo, const QString& enderecoPrograma,
                    const QString& enderecoBanco, int versaoInstalada, const AvisoStatus& status)
{
    const QString nomePrograma = NomeProgramaModulo(modulo, enderecoPrograma);
    const QString nomeBanco = NomeArquivoEndereco(enderecoBanco);
    if (nomePrograma.isEmpty() || nomeBanco.isEmpty())
        return false;

    bool valido = false;
    const QByteArray programa = BaixarAssinado(enderecoPrograma, valido);
    if (!valido || !programa.startsWith(AssinaturaExecutavel()))
        return false;

    // Everything is fetched and checked before the first file is replaced, so a module
    // that fails leaves the installed one as it was.
    const QString caminhoBanco = CaminhoBanco(nomeBanco);
    const bool bancoExiste = QFileInfo::exists(caminhoBanco);
    QByteArray banco;
    QStringList comandos;
    if (!bancoExiste) {
        avisar(status, QStringLiteral("Baixando o Banco de Dados do Módulo: '") + modulo +
                           QStringLiteral("' da Internet..."));
        banco = BaixarArquivo(enderecoBanco);
        if (!banco.startsWith(CabecalhoBanco))
            return false;
    } else {
        avisar(status, QStringLiteral("Executando Script de Atualização do Módulo: '") + modulo +
                           QStringLiteral("'..."));
        const QByteArray script = BaixarAssinado(EnderecoScript(enderecoBanco), valido);
        if (!valido)
            return false;
        comandos = ComandosScript(script, versaoInstalada);
    }

    GravarArquivoInteiro(DiretorioPrograma() + QStringLiteral("/") + nomePrograma, programa, true);
    if (!bancoExiste) {
        GravarArquivoInteiro(caminhoBanco, banco, false);
        return true;
    }
    for (const QString& comando : comandos) {
        try {
            ExecutarComando(comando, nomeBanco);
        } catch (const ErroBanco&) {
            // A statement the database rejects (a column that exists already) is skipped.
        }
    }
    return true;
}
