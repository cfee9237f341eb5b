#include "modLancamento.h"

#include "servidor/ConexaoServidor.h"

#include "modConfig.h"
#include "modCripto.h"
#include "modMensagens.h"
#include "modSistema.h"
#include "modTexto.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

// The user whose start this process verified (0: none), so that a long-running panel can
// hand its modules a fresh credential for that user after its own one has aged out.
static int usuarioVerificado = 0;

namespace
{

// Version of the credential text; a new format gets a new prefix. "NV1" (no target,
// hours of life) is no longer accepted.
const QString PrefixoCredencial = QStringLiteral("NV2");
// Programs of the suite run on one machine and one clock: a small allowance is enough.
constexpr qint64 ToleranciaRelogioSegundos = 5;
constexpr std::size_t BytesNonce = 16;

// The HMAC key, derived from the installation secret under a label of its own, so
// that it is never the database password itself.
QByteArray ChaveCredencial()
{
    IniciarSodium();
    static const QByteArray rotulo = QByteArrayLiteral("Norvelta: credencial de lancamento v2");
    static_assert(crypto_auth_KEYBYTES >= crypto_generichash_BYTES_MIN);
    const QByteArray segredo = SenhaBanco().toUtf8();
    QByteArray chave(crypto_auth_KEYBYTES, Qt::Uninitialized);
    crypto_generichash(
        reinterpret_cast<unsigned char*>(chave.data()), std::size_t(chave.size()),
        reinterpret_cast<const unsigned char*>(segredo.constData()), std::size_t(segredo.size()),
        reinterpret_cast<const unsigned char*>(rotulo.constData()), std::size_t(rotulo.size()));
    return chave;
}

QByteArray Autenticar(const QByteArray& mensagem, const QByteArray& chave)
{
    QByteArray mac(crypto_auth_BYTES, Qt::Uninitialized);
    crypto_auth(reinterpret_cast<unsigned char*>(mac.data()),
                reinterpret_cast<const unsigned char*>(mensagem.constData()),
                std::size_t(mensagem.size()),
                reinterpret_cast<const unsigned char*>(chave.constData()));
    return mac;
}

// The target as it stands in the credential; empty for the login, which takes none.
QString NomeAlvo(Programa alvo)
{
    switch (alvo) {
    case Programa::Painel:
        return QStringLiteral("Painel");
    case Programa::Clientes:
        return QStringLiteral("Clientes");
    case Programa::Seguranca:
        return QStringLiteral("Seguranca");
    case Programa::Norvelta:
        break;
    }
    return QString();
}

QString MontarCredencial(Programa alvo, int idUsuario, qint64 emitidaEm, const QByteArray& nonce)
{
    return PrefixoCredencial + u'.' + NomeAlvo(alvo) + u'.' + QString::number(idUsuario) + u'.' +
           QString::number(emitidaEm) + u'.' + QString::fromLatin1(nonce.toHex());
}

// Reads a variable and removes it from the environment, wiping its text in place:
// the block the process started with is what /proc/PID/environ shows.
QString TomarVariavel(const QString& nome)
{
    const QByteArray chave = nome.toLatin1();
    char* valor = std::getenv(chave.constData());
    if (!valor)
        return QString();
    const QString texto = QString::fromLatin1(valor);
    sodium_memzero(valor, std::strlen(valor));
    qunsetenv(chave.constData());
    return texto;
}

// --- used credentials ---------------------------------------------------------------
// Each accepted credential leaves an empty file "<issue time>-<nonce>" in a folder of the
// user's runtime folder, so that a copy taken while it is valid starts nothing more.

const char* const PastaCredenciaisUsadas = "norvelta-credenciais";
// Kept past their validity, so a clock set back a little does not bring one back.
constexpr qint64 GuardaCredencialSegundos = 2 * ValidadeCredencialSegundos;

// A directory of this user that nobody else may enter.
bool pastaPrivada(int fd)
{
    struct stat st {
    };
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

void limparCredenciaisVencidas(int pasta, qint64 agora)
{
    static const QRegularExpression nomeRegistro(
        QStringLiteral("^([1-9][0-9]{0,17})-[0-9a-f]{32}$"));
    const int copia = ::dup(pasta);
    if (copia < 0)
        return;
    DIR* dir = ::fdopendir(copia);
    if (!dir) {
        ::close(copia);
        return;
    }
    QList<QByteArray> vencidos;
    while (const dirent* e = ::readdir(dir)) {
        const QRegularExpressionMatch m = nomeRegistro.match(QString::fromLatin1(e->d_name));
        if (m.hasMatch() && agora - m.captured(1).toLongLong() > GuardaCredencialSegundos)
            vencidos << QByteArray(e->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& nome : std::as_const(vencidos))
        ::unlinkat(pasta, nome.constData(), 0);
}

// Records the credential as used; false when it was used before or no private place to
// record it exists (a runtime folder that is missing, a link, or not this user's alone).
bool consumirCredencial(const QString& credencial, qint64 agora)
{
    const QStringList partes = credencial.split(u'.');
    if (partes.size() != 6)
        return false;
    const QString execucao = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (execucao.isEmpty() || !QDir::isAbsolutePath(execucao))
        return false;
    const int base = ::open(QFile::encodeName(execucao).constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (base < 0)
        return false;
    const auto fecharBase = qScopeGuard([base] { ::close(base); });
    if (!pastaPrivada(base))
        return false;
    if (::mkdirat(base, PastaCredenciaisUsadas, 0700) != 0 && errno != EEXIST)
        return false;
    const int pasta =
        ::openat(base, PastaCredenciaisUsadas, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pasta < 0)
        return false;
    const auto fecharPasta = qScopeGuard([pasta] { ::close(pasta); });
    if (!pastaPrivada(pasta))
        return false;
    limparCredenciaisVencidas(pasta, agora);
    const QByteArray nome = (partes.at(3) + u'-' + partes.at(4)).toLatin1();
    // O_EXCL makes the check and the record one step: of two starts with one credential,
    // only one creates the file.
    const int registro = ::openat(pasta, nome.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (registro < 0)
        return false;
    ::close(registro);
    return true;
}

QString NomeWindows(Programa programa)
{
    switch (programa) {
    case Programa::Norvelta:
        return QStringLiteral("Norvelta.exe");
    case Programa::Painel:
        return QStringLiteral("Painel.exe");
    case Programa::Clientes:
        return QStringLiteral("Clientes.exe");
    case Programa::Seguranca:
        return QStringLiteral("Seguranca.exe");
    }
    return QString();
}

} // namespace

QString TagPrograma(Programa alvo)
{
    switch (alvo) {
    case Programa::Painel:
        return DecodificarWindows1252("\x83\xB1\xD8"); // ƒ±Ø
    case Programa::Clientes:
        return DecodificarWindows1252("\x99\xAE\xE7"); // ™®ç
    case Programa::Seguranca:
        return DecodificarWindows1252("\x87\xA7\xF8"); // ‡§ø
    case Programa::Norvelta:
        break;
    }
    return QString();
}

QString MontarArgumento(int idUsuario, Programa alvo)
{
    return QString::number(idUsuario) + SeparadorArgumento + TagPrograma(alvo);
}

int LerIdArgumento(const QString& argumento)
{
    const qsizetype fim = argumento.indexOf(SeparadorArgumento);
    if (fim < 0)
        return 0;
    bool ok = false;
    const int id = argumento.left(fim).toInt(&ok);
    return ok ? id : 0;
}

QString NomeArquivoPrograma(const QString& nomeWindows)
{
#ifdef Q_OS_WIN
    return nomeWindows;
#else
    if (nomeWindows.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return nomeWindows.left(nomeWindows.size() - 4);
    return nomeWindows;
#endif
}

QString NomeArquivoPrograma(Programa programa)
{
    return NomeArquivoPrograma(NomeWindows(programa));
}

QString CaminhoPrograma(Programa programa)
{
    return DiretorioPrograma() + QStringLiteral("/") + NomeArquivoPrograma(programa);
}

QString EmitirCredencial(int idUsuario, Programa alvo)
{
    if (NomeAlvo(alvo).isEmpty() || idUsuario <= 0)
        return QString();
    const QByteArray chave = ChaveCredencial();
    QByteArray nonce(BytesNonce, Qt::Uninitialized);
    randombytes_buf(nonce.data(), std::size_t(nonce.size()));
    const QString corpo =
        MontarCredencial(alvo, idUsuario, QDateTime::currentSecsSinceEpoch(), nonce);
    const QByteArray mac = Autenticar(corpo.toLatin1(), chave);
    return corpo + u'.' + QString::fromLatin1(mac.toHex());
}

bool VerificarCredencial(const QString& credencial, int idUsuario, Programa alvo,
                         qint64 agoraSegundos)
{
    static const QRegularExpression formato(
        QStringLiteral("^NV2\\.(Painel|Clientes|Seguranca)\\.([1-9][0-9]{0,9})\\.([1-9][0-9]{0,17})"
                       "\\.([0-9a-f]{32})\\.([0-9a-f]{64})$"));
    const QRegularExpressionMatch m = formato.match(credencial);
    if (!m.hasMatch() || m.captured(1) != NomeAlvo(alvo))
        return false;
    bool ok = false;
    const int id = m.captured(2).toInt(&ok);
    if (!ok || id != idUsuario)
        return false;
    const qint64 emitidaEm = m.captured(3).toLongLong(&ok);
    if (!ok || emitidaEm > agoraSegundos + ToleranciaRelogioSegundos ||
        agoraSegundos - emitidaEm > ValidadeCredencialSegundos)
        return false;
    QByteArray chave;
    try {
        chave = ChaveCredencial();
    } catch (const ErroNorvelta&) {
        // Without the installation secret nothing can be verified.
        return false;
    }
    const QByteArray corpo = credencial.left(m.capturedStart(5) - 1).toLatin1();
    const QByteArray mac = QByteArray::fromHex(m.captured(5).toLatin1());
    return crypto_auth_verify(reinterpret_cast<const unsigned char*>(mac.constData()),
                              reinterpret_cast<const unsigned char*>(corpo.constData()),
                              std::size_t(corpo.size()),
                              reinterpret_cast<const unsigned char*>(chave.constData())) == 0;
}

bool VerificarCredencial(const QString& credencial, int idUsuario, Programa alvo)
{
    return VerificarCredencial(credencial, idUsuario, alvo, QDateTime::currentSecsSinceEpoch());
}

QString CredencialRecebida()
{
    return qEnvironmentVariable(qPrintable(VariavelCredencial));
}

bool VerificarEntrada(Programa proprio, const QStringList& argumentos, Sessao& sessao)
{
    const QString credencial = TomarVariavel(VariavelCredencial);
    const QString chaveBanco = TomarVariavel(VariavelChaveBanco);
    const QString papel = TomarVariavel(VariavelPapelServidor);
    const QString senhaPapel =
        QString::fromUtf8(QByteArray::fromHex(TomarVariavel(VariavelSenhaPapel).toLatin1()));
    const QString texto = argumentos.join(u' ');
    const QString tag = TagPrograma(proprio);
    bool valida = !tag.isEmpty() && !texto.isEmpty() && texto.endsWith(tag);
    int id = 0;
    if (valida) {
        id = LerIdArgumento(texto);
        // Only the exact form a starting program builds: no blanks, signs or zeros.
        valida = id > 0 && texto == MontarArgumento(id, proprio) &&
                 VerificarCredencial(credencial, id, proprio) &&
                 consumirCredencial(credencial, QDateTime::currentSecsSinceEpoch());
    }
    if (valida)
        OferecerChaveBanco(chaveBanco.toLatin1());
    // The server checks the password at the first connection.
    if (valida && !papel.isEmpty())
        DefinirUsuarioServidor(papel, senhaPapel);
    if (!valida) {
        Mensagem(TextoEntradaInvalida, Icone::Erro);
        return false;
    }
    sessao.idUsuario = id;
    usuarioVerificado = id;
    return true;
}

bool IniciarModulo(Programa alvo, int idUsuario, const QString& credencial)
{
    QProcessEnvironment ambiente;
    QString entregue = credencial;
    // Only a process whose own start verified for this user may vouch for it; a
    // received credential is never passed on (it names this program only).
    if (entregue.isEmpty() && usuarioVerificado > 0 && idUsuario == usuarioVerificado)
        entregue = EmitirCredencial(idUsuario, alvo);
    ambiente.insert(VariavelCredencial, entregue);
    ambiente.insert(VariavelChaveBanco,
                    entregue.isEmpty() ? QString()
                                       : QString::fromLatin1(ChaveBancoParaEntrega(BancoSistema)));
    const bool papel = !entregue.isEmpty() && !PapelServidorEmUso().isEmpty();
    ambiente.insert(VariavelPapelServidor, papel ? PapelServidorEmUso() : QString());
    ambiente.insert(VariavelSenhaPapel,
                    papel ? QString::fromLatin1(SenhaPapelServidorEmUso().toUtf8().toHex())
                          : QString());
    return IniciarPrograma(CaminhoPrograma(alvo), {MontarArgumento(idUsuario, alvo)}, ambiente);
}

bool IniciarLogin(const QString& argumento)
{
    // The login issues its own credentials; it is not handed this one.
    QProcessEnvironment ambiente;
    ambiente.insert(VariavelCredencial, QString());
    ambiente.insert(VariavelChaveBanco, QString());
    ambiente.insert(VariavelPapelServidor, QString());
    ambiente.insert(VariavelSenhaPapel, QString());
    QStringList argumentos;
    if (!argumento.isEmpty())
        argumentos << argumento;
    return IniciarPrograma(CaminhoPrograma(Programa::Norvelta), argumentos, ambiente);
}

QString TituloModulo(const RecordSet& modulo)
{
    const QString versao = modulo.Campo(QStringLiteral("numVersao")).toString();
    return QStringLiteral(" ") + modulo.Campo(QStringLiteral("strModulo")).toString() +
           QStringLiteral(" > Norvelta - versão ") + versao.left(1) + QStringLiteral(".") +
           versao.mid(1, 2);
}

QString TituloModulo(const QString& strModulo)
{
    const RecordSet modulo = AbrirRegistros(
        QStringLiteral("Select * from Modulos where strModulo = ?"), BancoSistema, {strModulo});
    return modulo.Eof() ? QString() : TituloModulo(modulo);
}
