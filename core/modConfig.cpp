#include "modConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace
{
QString& diretorioDefinido()
{
    static QString dir;
    return dir;
}
} // namespace

QString DiretorioPrograma()
{
    if (!diretorioDefinido().isEmpty())
        return diretorioDefinido();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void DefinirDiretorioPrograma(const QString& diretorio)
{
    diretorioDefinido() = QDir::cleanPath(QDir(diretorio).absolutePath());
}

QString CaminhoConfigInstalacao()
{
    return DiretorioPrograma() + QStringLiteral("/norvelta.ini");
}

QString ConfigInstalacao(const QString& chave, const QString& padrao)
{
    const QString caminho = CaminhoConfigInstalacao();
    const QFileInfo info(caminho);
    if (!info.exists())
        throw ErroConfiguracao(QStringLiteral("Arquivo de configuração não encontrado:\r\n") +
                               caminho);
    if (!info.isFile() || !info.isReadable())
        throw ErroConfiguracao(QStringLiteral("Arquivo de configuração ilegível:\r\n") + caminho);
    QSettings ini(caminho, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw ErroConfiguracao(QStringLiteral("Arquivo de configuração inválido:\r\n") + caminho);
    return ini.value(QStringLiteral("Instalacao/") + chave, padrao).toString();
}

QString ConfigInstalacaoObrigatoria(const QString& chave)
{
    const QString valor = ConfigInstalacao(chave);
    if (valor.isEmpty())
        throw ErroConfiguracao(QStringLiteral("A configuração \"") + chave +
                               QStringLiteral("\" não está definida em:\r\n") +
                               CaminhoConfigInstalacao());
    return valor;
}

QString SenhaBanco()
{
    return ConfigInstalacaoObrigatoria(QStringLiteral("SenhaBanco"));
}

int EsperaBancoSegundos()
{
    QString texto;
    try {
        texto = ConfigInstalacao(QStringLiteral("EsperaBancoSegundos")).trimmed();
    } catch (const ErroConfiguracao&) {
        return EsperaBancoPadrao;
    }
    bool ok = false;
    const int segundos = texto.toInt(&ok);
    if (!ok)
        return EsperaBancoPadrao;
    return std::clamp(segundos, 0, EsperaBancoMaxima);
}

std::unique_ptr<QSettings> ConfigUsuario()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Norvelta"), QStringLiteral("Norvelta"));
}
