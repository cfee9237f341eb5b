/*
 * Reads and checks what a module update works with: the catalogue, the update scripts and the
 * signature files. Catalogue bytes become text, lines and then items, which LerCatalogoLimitado
 * sorts into those to offer and the mandatory ones it refuses. Scripts are cut into statements,
 * chosen by the installed version. A signature covers a canonical text; checking goes the other
 * way, first the signature, then the fields, then the comparison with what the caller expects. The
 * functions share no changing state, and refused input mostly comes back as false, an empty value
 * or nullopt.
 */
#include "modAtualizacao.h"

#include "modLancamento.h"

#include "modConfig.h"
#include "modCripto.h"
#include "modTexto.h"

#include <QCryptographicHash>
#include <QRegularExpression>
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

// Empty text passes as well, so callers test for it themselves. Names such as "." and ".." stand
// for directories, not files.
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
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being kept for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (!utf8.hasError())
        return texto;
    return DecodificarWindows1252(bytes);
}

int ValorInteiro(const QString& texto)
{
    // Blanks and one sign may come before the digits: " -12a" gives -12.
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
        // The value is at most INT_MAX before each step, so the 64-bit product cannot overflow. A
        // longer negative number stops at -INT_MAX.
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
    // The point is dropped, not weighed: "1.02" gives 102 but "1.2" gives 12, so the shown version
    // needs both digits after it.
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

namespace
{

QList<ItemCatalogo> itensDoCatalogo(const QStringList& linhas)
{
    QList<ItemCatalogo> itens;
    for (int i = 1; i < linhas.size(); ++i) {
        const QStringList campos = linhas[i].split(QLatin1Char('\t'));
        // The empty piece after a final line break has one field and falls out here.
        if (campos.size() < 5 || !NomeModuloValido(campos[0]))
            continue;
        ItemCatalogo item;
        item.indice = i;
        item.modulo = campos[0];
        item.versao = campos[1];
        item.enderecoPrograma = campos[2];
        item.enderecoBanco = campos[3];
        // Any other fifth field leaves both flags false.
        item.obrigatorio = campos[4] == QLatin1String("S");
        item.opcional = campos[4] == QLatin1String("N");
        itens.append(item);
    }
    return itens;
}

} // namespace

LeituraCatalogo LerCatalogoLimitado(const QByteArray& conteudo)
{
    LeituraCatalogo leitura;
    // Tested before the limits, so a large download of another kind is reported as NaoCatalogo and
    // not as GrandeDemais.
    if (!conteudo.startsWith(AssinaturaCatalogo))
        return leitura;
    // Counted on the bytes, before any text is made of them.
    if (conteudo.size() > LimiteBytesCatalogo || conteudo.count('\n') > LimiteLinhasCatalogo) {
        leitura.estado = LeituraCatalogo::Estado::GrandeDemais;
        return leitura;
    }
    const QStringList linhas = TextoBaixado(conteudo).split(FimLinha);
    // startsWith alone would let "norvelta.file2" pass; the whole first line must match. Since
    // lines end in CR LF, a text with bare line feeds is a single line and fails here.
    if (linhas.first() != QString::fromLatin1(AssinaturaCatalogo))
        return leitura;
    leitura.estado = LeituraCatalogo::Estado::Ok;
    for (const ItemCatalogo& item : itensDoCatalogo(linhas)) {
        // A refused line that is not mandatory disappears without a trace. Lines already dropped
        // by itensDoCatalogo do not reach this loop, so the names in recusados are usable ones.
        if (ItemAceitavel(item))
            leitura.itens.append(item);
        else if (item.obrigatorio)
            leitura.recusados.append(item.modulo);
    }
    return leitura;
}

// The items come back without the ItemAceitavel test, so a caller that means to install one has to
// apply it.
std::optional<QList<ItemCatalogo>> LerCatalogo(const QByteArray& conteudo)
{
    if (!conteudo.startsWith(AssinaturaCatalogo) || conteudo.size() > LimiteBytesCatalogo ||
        conteudo.count('\n') > LimiteLinhasCatalogo)
        return std::nullopt;
    const QStringList linhas = TextoBaixado(conteudo).split(FimLinha);
    if (linhas.first() != QString::fromLatin1(AssinaturaCatalogo))
        return std::nullopt;
    return itensDoCatalogo(linhas);
}

bool VersaoValida(const QString& campo)
{
    if (campo.size() != 3)
        return false;
    // Compared with '0' and '9' because QChar::isDigit also accepts the digits of other scripts.
    for (const QChar c : campo)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool NomeReservado(const QString& modulo)
{
    const QString nome = NomeArquivoPrograma(modulo).toLower();
    static const QStringList proprios{
        QStringLiteral("norvelta"),     QStringLiteral("norvelta-admin"),
        QStringLiteral("norvelta.ini"), QStringLiteral("config.nv"),
        QStringLiteral("painel.new"),   QStringLiteral("logotipo.gif")};
    // ".nv" is looked for anywhere in the name, which also covers the engine's side files, such as
    // "config.nv-journal". The name is in lower case by now, so "Config.NV" is caught too.
    return proprios.contains(nome) || nome.endsWith(QLatin1String(".sig")) ||
           nome.endsWith(QLatin1String(".mdb")) || nome.contains(QLatin1String(".nv")) ||
           nome.endsWith(QLatin1String(".ini"));
}

QString NomeBancoModulo(const QString& enderecoBanco)
{
    const QString nome = NomeArquivoEndereco(enderecoBanco);
    // ".mdb" alone has no name before it. The ending is case-sensitive, as in EnderecoScript,
    // which would leave "X.MDB" unchanged and so give the database's own address for the script.
    if (nome.size() <= 4 || !nome.endsWith(QLatin1String(".mdb")) ||
        nome.contains(QLatin1String(".nv"), Qt::CaseInsensitive))
        return QString();
    return nome;
}

bool ItemAceitavel(const ItemCatalogo& item)
{
    return NomeModuloValido(item.modulo) && !NomeReservado(item.modulo) &&
           VersaoValida(item.versao) &&
           !NomeProgramaModulo(item.modulo, item.enderecoPrograma).isEmpty() &&
           !NomeBancoModulo(item.enderecoBanco).isEmpty();
}

QList<LinhaScript> DividirScript(const QByteArray& script)
{
    QList<LinhaScript> resultado;
    const QStringList linhas = TextoBaixado(script).split(FimLinha);
    for (const QString& linha : linhas) {
        // The version takes the first three columns, so a shorter number is padded: "12 DROP TABLE
        // a;" gives 12 and one statement.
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
        // The cut falls at every ";", so a statement cannot hold one inside a text literal or a
        // trigger body.
        QStringList pedacos = linha.mid(3).split(QLatin1Char(';'));
        pedacos.removeLast(); // not followed by ";"
        for (const QString& p : pedacos) {
            const QString comando = p.trimmed();
            if (!comando.isEmpty())
                l.comandos << comando;
        }
        // A line with a version but no statement is kept, with an empty list.
        resultado.append(l);
    }
    return resultado;
}

bool RecusaPorJaExistir(const ErroBanco& erro)
{
    // The engine gives these refusals no code of their own; its texts are fixed.
    static const QRegularExpression jaExiste(QStringLiteral(
        "^(?:(?:table|view|index|trigger) \\S.* already exists|duplicate column name: \\S.*|"
        "there is already (?:an index|another table or index) .*)$"));
    const QString motor = erro.detalhe().trimmed();
    switch (erro.tipo()) {
    case TipoErroBanco::Geral:
        // The pattern spans the whole message: "table Clientes already exists" matches, while a
        // longer message that merely contains those words does not.
        return jaExiste.match(motor).hasMatch();
    case TipoErroBanco::Restricao:
        // Other broken constraints, such as NOT NULL or a foreign key, have the same kind but
        // another text, and still fail the update.
        return motor.startsWith(QLatin1String("UNIQUE constraint failed: "));
    default:
        return false;
    }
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
    // Without a "/" lastIndexOf gives -1, and the whole text is the name; an address ending in "/"
    // gives an empty one.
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
    if (NomeReservado(modulo))
        return QString();
    // Any spelling of the panel's name is accepted, but the file is written under this one
    // spelling.
    if (modulo.compare(QStringLiteral("Painel"), Qt::CaseInsensitive) == 0)
        return nome.compare(QStringLiteral("Painel.new"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("Painel.new")
                   : QString();
    const QString proprio = NomeArquivoPrograma(modulo + QStringLiteral(".exe"));
    // Both names pass through the same conversion before they are compared, and the result is
    // built from the module's name, not from the address.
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
    // Written in two pieces because "E" is a hex digit and would be read as part of the \x7f
    // escape.
    return QByteArrayLiteral("\x7f"
                             "ELF");
#endif
}

QByteArray HexParaBytes(const QByteArray& hex, int tamanho)
{
    const QByteArray limpo = hex.trimmed();
    if (limpo.size() != 2 * tamanho)
        return QByteArray();
    // fromHex skips characters that are not hex without complaint, which would give a shorter key,
    // so each one is tested first. The cast is needed because isxdigit is undefined for negative
    // values.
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
    // A character outside Latin-1 becomes "?" and then fails the hex test, so a damaged setting
    // ends as an empty key.
    return HexParaBytes(ConfigInstalacao(QStringLiteral("ChavePublicaAtualizacao")).toLatin1(),
                        TamanhoChavePublica);
}

bool AssinaturaValida(const QByteArray& conteudo, const QByteArray& assinatura,
                      const QByteArray& chavePublica)
{
    IniciarSodium();
    // The library reads fixed lengths from bare pointers, so a shorter array would be read past
    // its end.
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
    // The library writes straight into these buffers, so they must have their full size before the
    // call.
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
    // Left unfilled because the call below writes all 64 bytes; the length is fixed, hence the
    // nullptr.
    QByteArray assinatura(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(assinatura.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(conteudo.constData()),
                         static_cast<unsigned long long>(conteudo.size()),
                         reinterpret_cast<const unsigned char*>(chaveSecreta.constData()));
    return assinatura;
}

// --- manifest ------------------------------------------------------------------------

QString NomeTipoArquivo(TipoArquivo tipo)
{
    // These words are part of the signed text: changing one makes LerManifesto refuse the
    // signatures already made for that kind.
    switch (tipo) {
    case TipoArquivo::Programa:
        return QStringLiteral("programa");
    case TipoArquivo::Banco:
        return QStringLiteral("banco");
    case TipoArquivo::Script:
        return QStringLiteral("script");
    }
    return QString();
}

namespace
{

// A line break inside a value would start a new line in the canonical text and could pass for
// another field.
bool campoManifestoValido(const QString& valor)
{
    return !TemCaractereControle(valor) && !valor.contains(QChar(0x2028)) &&
           !valor.contains(QChar(0x2029));
}

} // namespace

QByteArray TextoManifesto(const Manifesto& m)
{
    // The module name must be there; the database name may be empty.
    if (m.modulo.isEmpty() || !campoManifestoValido(m.modulo) || !campoManifestoValido(m.banco) ||
        m.versao < 0 || m.sha256.size() != 32)
        return QByteArray();
    // The order of the fields is fixed, and LerManifesto expects the same one.
    return CabecalhoManifesto + "modulo=" + m.modulo.toUtf8() +
           "\nversao=" + QByteArray::number(m.versao) +
           "\ntipo=" + NomeTipoArquivo(m.tipo).toLatin1() + "\nbanco=" + m.banco.toUtf8() +
           "\nsha256=" + m.sha256.toHex() + "\n";
}

std::optional<Manifesto> LerManifesto(const QByteArray& texto)
{
    if (!texto.startsWith(CabecalhoManifesto) || !texto.endsWith('\n') ||
        texto.size() > LimiteArquivoAssinatura)
        return std::nullopt;
    // Five lines that each end in a line feed split into six pieces, the last of them empty.
    QList<QByteArray> linhas = texto.mid(CabecalhoManifesto.size()).split('\n');
    linhas.removeLast(); // after the final line break
    static const char* const nomes[] = {"modulo=", "versao=", "tipo=", "banco=", "sha256="};
    if (linhas.size() != 5)
        return std::nullopt;
    QByteArray valores[5];
    for (int i = 0; i < 5; ++i) {
        if (!linhas[i].startsWith(nomes[i]))
            return std::nullopt;
        // Only the prefix is cut off, so a "=" inside the value stays.
        valores[i] = linhas[i].mid(qsizetype(qstrlen(nomes[i])));
    }
    Manifesto m;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    m.modulo = utf8.decode(valores[0]);
    m.banco = utf8.decode(valores[3]);
    if (utf8.hasError())
        return std::nullopt;
    const QByteArray& versao = valores[1];
    // Nine digits reach 999999999, which fits an int. "0" is accepted but "007" is not, so each
    // number has one spelling.
    if (versao.isEmpty() || versao.size() > 9 || (versao.size() > 1 && versao.startsWith('0')))
        return std::nullopt;
    for (const char c : versao)
        if (c < '0' || c > '9')
            return std::nullopt;
    m.versao = versao.toInt();
    if (valores[2] == "programa")
        m.tipo = TipoArquivo::Programa;
    else if (valores[2] == "banco")
        m.tipo = TipoArquivo::Banco;
    else if (valores[2] == "script")
        m.tipo = TipoArquivo::Script;
    else
        return std::nullopt;
    const QByteArray& hex = valores[4];
    if (hex.size() != 64)
        return std::nullopt;
    // Upper case is refused because toHex writes lower case only.
    for (const char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    m.sha256 = QByteArray::fromHex(hex);
    // Only the canonical form is accepted, so a text has one reading.
    if (TextoManifesto(m) != texto)
        return std::nullopt;
    return m;
}

QByteArray AssinarManifesto(const Manifesto& m, const QByteArray& chaveSecreta)
{
    const QByteArray texto = TextoManifesto(m);
    if (texto.isEmpty())
        return QByteArray();
    const QByteArray assinatura = Assinar(texto, chaveSecreta);
    if (assinatura.isEmpty())
        return QByteArray();
    return texto + assinatura;
}

std::optional<Manifesto> ManifestoAssinado(const QByteArray& arquivoSig,
                                           const QByteArray& chavePublica)
{
    // At least one byte of text must come before the signature: a file of 200 bytes holds 136 of
    // text and 64 of signature.
    if (arquivoSig.size() <= TamanhoAssinatura || arquivoSig.size() > LimiteArquivoAssinatura)
        return std::nullopt;
    const QByteArray texto = arquivoSig.left(arquivoSig.size() - TamanhoAssinatura);
    // Verified before parsing, so LerManifesto sees only text that the key has signed.
    if (!AssinaturaValida(texto, arquivoSig.right(TamanhoAssinatura), chavePublica))
        return std::nullopt;
    return LerManifesto(texto);
}

bool AssinaturaConfere(const QByteArray& arquivoSig, const Manifesto& esperado,
                       const QByteArray& chavePublica)
{
    // The file itself is not seen here: `esperado` must carry the SHA-256 computed from the bytes
    // at hand, or the match says nothing about them.
    const auto m = ManifestoAssinado(arquivoSig, chavePublica);
    return m && *m == esperado;
}
