/*
 * Reads and rewrites the [Instalacao] group of norvelta.ini and opens the per-user store. Reads go
 * through ConfigInstalacao, which keeps one parsed QSettings behind a mutex and opens it again
 * when the path or the file's state differs; the other getters add a required check or a fallback
 * on top. Writing goes round QSettings: the text is edited line by line, swapped in by a rename,
 * and the kept reading is then dropped.
 */
#include "modConfig.h"

#include "modDisco.h"

#include "modCripto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace
{
// Built on first use, so it is ready however early a caller comes. No lock guards it: set the
// directory before other threads read settings.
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
    // Without an application object the current directory answers, so the result may change once
    // QCoreApplication is created.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void DefinirDiretorioPrograma(const QString& diretorio)
{
    // Made absolute now, so that a later change of the current directory does not move it.
    diretorioDefinido() = QDir::cleanPath(QDir(diretorio).absolutePath());
}

QString CaminhoConfigInstalacao()
{
    return DiretorioPrograma() + QStringLiteral("/norvelta.ini");
}

namespace
{

// The file opened once per state instead of on every call (a data-layer call asks for
// the mode each time). The settings object stays open: QSettings shares its parsed file
// among all objects of the process on the same path, so a value another object sets
// here, synced or not, is read at once, as before; only a new state of the file on disk
// opens it again.
struct LeituraIni {
    QMutex trava;
    // Part of the comparison because DefinirDiretorioPrograma can point to another file between
    // two reads.
    QString caminho;
    EstadoArquivo estado;
    std::unique_ptr<QSettings> ini;
};

// Never destroyed: no settings object outlives Qt's own state at exit.
LeituraIni& leituraIni()
{
    static auto* l = new LeituraIni;
    return *l;
}

} // namespace

void DescartarLeituraConfig()
{
    LeituraIni& l = leituraIni();
    const QMutexLocker trava(&l.trava);
    l.ini.reset();
    l.caminho.clear();
}

QString ConfigInstalacao(const QString& chave, const QString& padrao)
{
    const QString caminho = CaminhoConfigInstalacao();
    LeituraIni& l = leituraIni();
    const QMutexLocker trava(&l.trava);
    // The state is taken before the file is opened: a write that falls in between leaves an older
    // state stored, and the next call reads again.
    struct stat st {
    };
    const bool existe = ::stat(QFile::encodeName(caminho).constData(), &st) == 0;
    // Another file renamed in, bytes written in place, a change of mode or owner.
    const EstadoArquivo estado = existe ? EstadoDe(st) : EstadoArquivo{};
    if (!l.ini || l.caminho != caminho || !(l.estado == estado)) {
        // The old object goes first, since a new one on the same path would share its parsed data.
        // If a check below throws, nothing stays kept and the next call starts over.
        l.ini.reset();
        l.caminho.clear();
        const QFileInfo info(caminho);
        if (!info.exists())
            throw ErroConfiguracao(QStringLiteral("Arquivo de configuração não encontrado:\r\n") +
                                   caminho);
        if (!info.isFile() || !info.isReadable())
            throw ErroConfiguracao(QStringLiteral("Arquivo de configuração ilegível:\r\n") +
                                   caminho);
        auto ini = std::make_unique<QSettings>(caminho, QSettings::IniFormat);
        if (ini->status() != QSettings::NoError)
            throw ErroConfiguracao(QStringLiteral("Arquivo de configuração inválido:\r\n") +
                                   caminho);
        l.ini = std::move(ini);
        l.caminho = caminho;
        l.estado = estado;
    }
    return l.ini->value(QStringLiteral("Instalacao/") + chave, padrao).toString();
}

QString ConfigInstalacaoObrigatoria(const QString& chave)
{
    const QString valor = ConfigInstalacao(chave);
    // An absent key comes back as the null default, so this one test covers both absent and empty.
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
        // Swallowed because the data layer asks for this from inside SQLite's busy handler,
        // through which no exception may pass.
        return EsperaBancoPadrao;
    }
    bool ok = false;
    const int segundos = texto.toInt(&ok);
    if (!ok)
        return EsperaBancoPadrao;
    // "900" gives 300 and "-3" gives 0, while "2.5" or an empty text is no integer and has already
    // returned 5.
    return std::clamp(segundos, 0, EsperaBancoMaxima);
}

bool SenhaBancoDeFabrica()
{
    // The value norvelta.ini ships with; known to everyone who has the suite.
    return SenhaBanco() == QLatin1String("qorbit7731vemplaxtun");
}

QString GerarSenhaBanco()
{
    IniciarSodium();
    static const char alfabeto[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString senha;
    // The array holds 37 bytes with its terminating zero, so the bound is 36 and the index runs
    // from 0 to 35. randombytes_uniform draws without the bias a plain remainder would bring.
    for (int i = 0; i < 20; ++i)
        senha += QLatin1Char(alfabeto[randombytes_uniform(sizeof alfabeto - 1)]);
    return senha;
}

void GravarConfigInstalacao(const QList<QPair<QString, QString>>& valores)
{
    static const QRegularExpression valorSeguro(QStringLiteral("^[A-Za-z0-9._+-]*$"));
    static const QRegularExpression nomeSeguro(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    // Every pair is checked before the file is touched, so one bad pair leaves it unchanged. A
    // null value passes, as the pattern accepts empty text.
    for (const auto& [chave, valor] : valores)
        if (!nomeSeguro.match(chave).hasMatch() || !valorSeguro.match(valor).hasMatch())
            throw ErroConfiguracao(QStringLiteral("Valor inválido para a configuração \"") + chave +
                                   QStringLiteral("\"."));

    const QString caminho = CaminhoConfigInstalacao();
    QFile entrada(caminho);
    if (!entrada.open(QIODevice::ReadOnly))
        throw ErroConfiguracao(QStringLiteral("Arquivo de configuração ilegível:\r\n") + caminho);
    const QByteArray original = entrada.readAll();
    entrada.close();
    // A single CRLF anywhere makes the whole file be written with CRLF.
    const QByteArray fimLinha = original.contains("\r\n") ? "\r\n" : "\n";
    QList<QByteArray> linhas = original.split('\n');
    // "a\nb\n" splits into "a", "b" and an empty piece; kept, that piece would add a blank line at
    // each save.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    for (QByteArray& l : linhas)
        if (l.endsWith('\r'))
            l.chop(1);

    QList<QByteArray> saida;
    // Keys already dealt with, whether written or removed, so that completar does not add them
    // again.
    QSet<QString> feitas;
    bool naSecao = false;
    bool secaoVista = false;
    // Appends the keys the section did not have. Null ones are skipped: there is nothing to
    // remove.
    const auto completar = [&] {
        for (const auto& [chave, valor] : valores)
            if (!valor.isNull() && !feitas.contains(chave)) {
                saida << (chave + u'=' + valor).toUtf8();
                feitas.insert(chave);
            }
    };
    for (const QByteArray& l : std::as_const(linhas)) {
        const QByteArray t = l.trimmed();
        if (t.startsWith('[')) {
            // The next header closes the section, so missing keys must go in before that header is
            // copied.
            if (naSecao)
                completar();
            naSecao = t == "[Instalacao]";
            secaoVista = secaoVista || naSecao;
            saida << l;
            continue;
        }
        if (naSecao) {
            // A comment such as "; Chave=1" yields the name "; Chave", which matches no valid key,
            // so the line is copied as it stands.
            const qsizetype igual = t.indexOf('=');
            const QString nome = igual > 0 ? QString::fromUtf8(t.left(igual).trimmed()) : QString();
            auto it = std::find_if(valores.cbegin(), valores.cend(),
                                   [&](const auto& v) { return v.first == nome; });
            if (!nome.isEmpty() && it != valores.cend()) {
                // A key given twice keeps only its first line.
                if (!it->second.isNull() && !feitas.contains(nome))
                    saida << (nome + u'=' + it->second).toUtf8();
                // Marked for a null value too. With A=1 and B null, the lines A=0, B=2, A=5 become
                // just A=1.
                feitas.insert(nome);
                continue;
            }
        }
        saida << l;
    }
    // A section that ends the file has no following header to trigger this.
    if (naSecao)
        completar();
    if (!secaoVista) {
        saida << QByteArrayLiteral("[Instalacao]");
        completar();
    }

    QSaveFile arquivo(caminho);
    QByteArray texto = saida.join(fimLinha) + fimLinha;
    // The order matters: the data reaches the disk before commit renames it over the old file, so
    // the name never leads to unwritten content. A failure at any step leaves the old file in
    // place.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(texto) != texto.size() ||
        !arquivo.flush() || ::fsync(arquivo.handle()) != 0 || !arquivo.commit()) {
        arquivo.cancelWriting();
        throw ErroConfiguracao(
            QStringLiteral("Não foi possível gravar o arquivo de configuração:\r\n") + caminho);
    }
    DescartarLeituraConfig();
    // The rename reaches the disk too: a password change relies on the new file's value.
    const int pasta = ::open(QFile::encodeName(QFileInfo(caminho).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so a directory that cannot be opened is not reported
    // as a failed save.
    if (pasta >= 0) {
        ::fsync(pasta);
        ::close(pasta);
    }
}

std::unique_ptr<QSettings> ConfigUsuario()
{
    // Each call gives the caller an object of its own; Qt shares the parsed file among those alive
    // in the process, so they see one another's values.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Norvelta"), QStringLiteral("Norvelta"));
}
