#include "modAtualizacao.h"

#include "modLancamento.h"

#include "modConfig.h"
#include "modCripto.h"
#include "modTexto.h"

#include <QStringDecoder>
#include <cctype>
#include <climits>
#include <sodium.h>

namespace
{

const QString FimLinha = QStringLiteral("\r\n");

bool TemCaractereControle(const QString& texto)
{
    for (const QChar c : texto)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

bool SoPontos(const QString& texto)
{
    for (const QChar c : texto)
        if (c != QLatin1Char('.'))
            return false;
    return true;
}

} // namespace

QString TextoBaixado(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (!utf8.hasError())
        return texto;
    return DecodificarWindows1252(bytes);
}

int ValorInteiro(const QString& texto)
{
    int i = 0;
    while (i < texto.size() && (texto[i] == QLatin1Char(' ') || texto[i] == QLatin1Char('\t')))
        ++i;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == QLatin1Char('-') || texto[i] == QLatin1Char('+'))) {
        negativo = texto[i] == QLatin1Char('-');
        ++i;
    }
    qint64 valor = 0;
    for (; i < texto.size() && texto[i] >= QLatin1Char('0') && texto[i] <= QLatin1Char('9'); ++i) {
        valor = valor * 10 + (texto[i].unicode() - '0');
        if (valor > INT_MAX) {
            valor = INT_MAX;
            break;
        }
    }
    return int(negativo ? -valor : valor);
}

QString VersaoCatalogo(const QString& campo)
{
    return campo.left(1) + QStringLiteral(".") + campo.mid(1, 2);
}

int CodigoVersao(const QString& versaoMostrada)
{
    QString s = versaoMostrada;
    return ValorInteiro(s.remove(QLatin1Char('.')));
}

bool NomeModuloValido(const QString& modulo)
{
    if (modulo.isEmpty() || SoPontos(modulo) || TemCaractereControle(modulo))
        return false;
    // "*" marks a mandatory item in the list; the rest would leave the program directory.
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('*')})
        if (modulo.contains(c))
            return false;
    return true;
}

std::optional<QList<ItemCatalogo>> LerCatalogo(const QByteArray& conteudo)
{
    const QStringList linhas = TextoBaixado(conteudo).split(FimLinha);
    if (linhas.first() != QString::fromLatin1(AssinaturaCatalogo))
        return std::nullopt;
    QList<ItemCatalogo> itens;
    for (int i = 1; i < linhas.size(); ++i) {
        const QStringList campos = linhas[i].split(QLatin1Char('\t'));
        if (campos.size() < 5 || !NomeModuloValido(campos[0]))
            continue;
        ItemCatalogo item;
        item.indice = i;
        item.modulo = campos[0];
        item.versao = campos[1];
        item.enderecoPrograma = campos[2];
        item.enderecoBanco = campos[3];
        item.obrigatorio = campos[4] == QLatin1String("S");
        item.opcional = campos[4] == QLatin1String("N");
        itens.append(item);
    }
    return itens;
}

QList<LinhaScript> DividirScript(const QByteArray& script)
{
    QList<LinhaScript> resultado;
    const QStringList linhas = TextoBaixado(script).split(FimLinha);
    for (const QString& linha : linhas) {
        const QString numero = linha.left(3).trimmed();
        if (numero.isEmpty())
            continue;
        bool digitos = true;
        for (const QChar c : numero)
            digitos = digitos && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digitos)
            continue;
        LinhaScript l;
        l.versao = numero.toInt();
        QStringList pedacos = linha.mid(3).split(QLatin1Char(';'));
        pedacos.removeLast(); // not followed by ";"
        for (const QString& p : pedacos) {
            const QString comando = p.trimmed();
            if (!comando.isEmpty())
                l.comandos << comando;
        }
        resultado.append(l);
    }
    return resultado;
}

QStringList ComandosScript(const QByteArray& script, int versaoInstalada)
{
    QStringList comandos;
    for (const LinhaScript& l : DividirScript(script))
        if (l.versao > versaoInstalada)
            comandos << l.comandos;
    return comandos;
}

QString NomeArquivoEndereco(const QString& endereco)
{
    const QString nome = endereco.mid(endereco.lastIndexOf(QLatin1Char('/')) + 1);
    if (nome.isEmpty() || SoPontos(nome) || TemCaractereControle(nome) ||
        nome.contains(QLatin1Char('\\')) || nome.contains(QLatin1Char(':')))
        return QString();
    return nome;
}

QString NomeProgramaModulo(const QString& modulo, const QString& enderecoPrograma)
{
    const QString nome = NomeArquivoEndereco(enderecoPrograma);
    if (nome.isEmpty())
        return QString();
    // A module's program file carries the module's name (the panel's own is Painel.new,
    // put in place by the login); any other name, such as norvelta.ini or the login
    // program, would let a catalogue replace a file that is not the module's.
    if (modulo.compare(QStringLiteral("Painel"), Qt::CaseInsensitive) == 0)
        return nome.compare(QStringLiteral("Painel.new"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("Painel.new")
                   : QString();
    const QString proprio = NomeArquivoPrograma(modulo + QStringLiteral(".exe"));
    return NomeArquivoPrograma(nome) == proprio ? proprio : QString();
}

QString EnderecoScript(const QString& enderecoBanco)
{
    QString s = enderecoBanco;
    return s.replace(QStringLiteral(".mdb"), QStringLiteral(".nbd"), Qt::CaseSensitive);
}

QByteArray AssinaturaExecutavel()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("MZ");
#else
    return QByteArrayLiteral("\x7f"
                             "ELF");
#endif
}

QByteArray HexParaBytes(const QByteArray& hex, int tamanho)
{
    const QByteArray limpo = hex.trimmed();
    if (limpo.size() != 2 * tamanho)
        return QByteArray();
    for (const char c : limpo)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return QByteArray();
    return QByteArray::fromHex(limpo);
}

QByteArray BytesParaHex(const QByteArray& bytes)
{
    return bytes.toHex();
}

QByteArray ChavePublicaAtualizacao()
{
    return HexParaBytes(ConfigInstalacao(QStringLiteral("ChavePublicaAtualizacao")).toLatin1(),
                        TamanhoChavePublica);
}

bool AssinaturaValida(const QByteArray& conteudo, const QByteArray& assinatura,
                      const QByteArray& chavePublica)
{
    IniciarSodium();
    if (assinatura.size() != TamanhoAssinatura || chavePublica.size() != TamanhoChavePublica)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(assinatura.constData()),
               reinterpret_cast<const unsigned char*>(conteudo.constData()),
               static_cast<unsigned long long>(conteudo.size()),
               reinterpret_cast<const unsigned char*>(chavePublica.constData())) == 0;
}

ParChaves GerarParChaves()
{
    IniciarSodium();
    ParChaves par;
    par.publica.resize(crypto_sign_PUBLICKEYBYTES);
    par.secreta.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(par.publica.data()),
                        reinterpret_cast<unsigned char*>(par.secreta.data()));
    return par;
}

QByteArray Assinar(const QByteArray& conteudo, const QByteArray& chaveSecreta)
{
    IniciarSodium();
    if (chaveSecreta.size() != TamanhoChaveSecreta)
        return QByteArray();
    QByteArray assinatura(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(assinatura.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(conteudo.constData()),
                         static_cast<unsigned long long>(conteudo.size()),
                         reinterpret_cast<const unsigned char*>(chaveSecreta.constData()));
    return assinatura;
}
