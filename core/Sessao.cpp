/*
 * Finds where the session's databases lie; diretorioBanco has to be filled, as LerDiretorioBanco
 * does, before CaminhoBanco is asked for a path.
 */
#include "Sessao.h"

#include "modConfig.h"
#include "servidor/ConexaoServidor.h"

#include <QFileInfo>

bool Sessao::EmServidor() const
{
    return ModoServidor();
}

void Sessao::LerDiretorioBanco()
{
    auto config = ConfigUsuario();
    const QString valor = config->value(QStringLiteral("Config/DataBase")).toString();
    diretorioBanco = valor.isEmpty() ? DiretorioPrograma() : valor;
}

QString Sessao::CaminhoBanco(const QString& banco) const
{
    // Only a name without extension is completed: "config.nv" stays as it is.
    QString nome = banco;
    // The old driver completed a name without extension with ".mdb".
    if (QFileInfo(nome).suffix().isEmpty())
        nome += QStringLiteral(".mdb");
    return diretorioBanco + QStringLiteral("/") + nome;
}

Sessao& SessaoPrograma()
{
    static Sessao sessao;
    return sessao;
}
