#include "TrocarPainel.h"

#include "modConfig.h"
#include "modLancamento.h"
#include "modMensagens.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

void TrocarPainel()
{
    const QString novo = DiretorioPrograma() + QStringLiteral("/Painel.new");
    if (!QFileInfo::exists(novo))
        return;
    const QString destino = CaminhoPrograma(Programa::Painel);

    // The update writes the file runnable; make sure of it before it becomes the panel.
    QFile::Permissions p = QFile::permissions(novo);
    if (p & QFile::ReadOwner)
        p |= QFile::ExeOwner | QFile::ExeUser;
    if (p & QFile::ReadGroup)
        p |= QFile::ExeGroup;
    if (p & QFile::ReadOther)
        p |= QFile::ExeOther;
    QFile::setPermissions(novo, p);

    // rename replaces the old file in one step, even while an ending panel still runs it.
    std::error_code erro;
    std::filesystem::rename(std::filesystem::path(novo.toStdU16String()),
                            std::filesystem::path(destino.toStdU16String()), erro);
    if (erro)
        Mensagem(QStringLiteral("Não foi possível instalar a nova versão do Painel!\r\n") +
                     QString::fromLocal8Bit(erro.message().c_str()),
                 Icone::Erro);
}
