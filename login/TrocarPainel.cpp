/*
 * Installs a panel program that waits beside the installed one. TrocarPainel returns at once when
 * nothing waits, asks PainelNovoValido for the verdict, then either deletes the program and its
 * signature or makes the program executable and renames it over the installed panel. The check
 * reads the signed manifest first and hashes the whole program last, after the cheaper tests. The
 * login calls TrocarPainel before IniciarModulo, so the panel it starts is already the new one.
 */
#include "TrocarPainel.h"

#include "atualizacao/modAtualizacao.h"

#include "modConfig.h"
#include "modDados.h"
#include "modLancamento.h"
#include "modMensagens.h"
#include "modSistema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace
{

QString caminhoNovo()
{
    return DiretorioPrograma() + QStringLiteral("/Painel.new");
}

// Gives -1 when Modulos has no row for the panel; a database error passes to the caller.
int versaoRegistrada()
{
    const RecordSet rs = AbrirRegistros(
        QStringLiteral("select numVersao from Modulos where strModulo = 'Painel'"), BancoSistema);
    return rs.Eof() ? -1 : rs.Campo(0).toInt();
}

} // namespace

bool PainelNovoValido()
{
    const QString novo = caminhoNovo();
    const QFileInfo info(novo);
    const QFileInfo infoSig(novo + QStringLiteral(".sig"));
    // Links are never followed: the file checked must be the file renamed.
    if (info.isSymLink() || !info.isFile() || infoSig.isSymLink() || !infoSig.isFile() ||
        infoSig.size() > LimiteArquivoAssinatura)
        return false;
    QFile sig(infoSig.filePath());
    if (!sig.open(QIODevice::ReadOnly))
        return false;
    const auto manifesto =
        ManifestoAssinado(sig.read(LimiteArquivoAssinatura), ChavePublicaAtualizacao());
    if (!manifesto || manifesto->modulo != QLatin1String("Painel") ||
        manifesto->tipo != TipoArquivo::Programa)
        return false;
    int registrada = -1;
    try {
        registrada = versaoRegistrada();
    } catch (const ErroBanco&) {
        return false;
    }
    if (manifesto->versao != registrada)
        return false;
    QFile arquivo(novo);
    // peek leaves the read position at the start, so the hash below still covers the first eight
    // bytes.
    if (!arquivo.open(QIODevice::ReadOnly) || !arquivo.peek(8).startsWith(AssinaturaExecutavel()))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData gives false when reading fails, so the hash of a half-read file is not compared.
    return hash.addData(&arquivo) && hash.result() == manifesto->sha256;
}

void TrocarPainel()
{
    const QString novo = caminhoNovo();
    const QFileInfo info(novo);
    // exists() follows links and is false for a dangling one; isSymLink sends that link on to be
    // refused and removed.
    if (!info.exists() && !info.isSymLink())
        return;
    if (!PainelNovoValido()) {
        // Never run; the update brings a fresh copy when one is needed.
        QFile::remove(novo);
        QFile::remove(novo + QStringLiteral(".sig"));
        return;
    }
    const QString destino = CaminhoPrograma(Programa::Painel);

    // The update writes the file runnable; make sure of it before it becomes the panel.
    QFile::Permissions p = QFile::permissions(novo);
    // Execute is added just where read is granted: 0640 becomes 0750, and others still get
    // nothing.
    if (p & QFile::ReadOwner)
        p |= QFile::ExeOwner | QFile::ExeUser;
    if (p & QFile::ReadGroup)
        p |= QFile::ExeGroup;
    if (p & QFile::ReadOther)
        p |= QFile::ExeOther;
    QFile::setPermissions(novo, p);

    // rename replaces the old file in one step, even while an ending panel still runs it.
    std::error_code erro;
    // With an error_code the rename reports failure in erro instead of throwing.
    std::filesystem::rename(std::filesystem::path(novo.toStdU16String()),
                            std::filesystem::path(destino.toStdU16String()), erro);
    if (erro)
        Mensagem(QStringLiteral("Não foi possível instalar a nova versão do Painel!\r\n") +
                     QString::fromLocal8Bit(erro.message().c_str()),
                 Icone::Erro);
    else
        QFile::remove(novo + QStringLiteral(".sig"));
}
