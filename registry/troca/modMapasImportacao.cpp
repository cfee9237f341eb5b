/*
 * Keeps named import mappings in one JSON file and converts between them and the options and
 * results of an import. Every list, lookup and save starts at lerEntradas, which refuses the file
 * as a whole, and then goes entry by entry. lerMapa turns an entry into a mapping and ends in
 * ProblemaMapa, the check a save also runs before writing, so both directions share one set of
 * rules. A save rewrites the complete list with the new mapping in front; that position alone
 * makes the list newest first and decides which entries fall off at the limit.
 */
#include "modMapasImportacao.h"

#include "modCamposClientes.h"
#include "modConfig.h"
#include "modErros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QSettings>

namespace
{

const QString Partes[] = {QStringLiteral("#numero"), QStringLiteral("#complemento"),
                          QStringLiteral("#celular")};
// Must match exactly on reading. A file without the key reads as 0 and is refused as an unknown
// version.
constexpr int VersaoArquivo = 1;

QString nl()
{
    return QStringLiteral("\r\n");
}

// lerEntradas calls this with no return after it: the throw is what stops a refused file from
// being used.
[[noreturn]] void arquivoDanificado(const QString& arquivo, const QString& motivo)
{
    throw ErroNorvelta(
        QStringLiteral("O arquivo de mapeamentos está danificado (%1):").arg(motivo) + nl() +
        QDir::toNativeSeparators(arquivo));
}

// The length counts UTF-16 units, so a character outside the basic plane counts as two. Tabs and
// line breaks are control characters and are refused, as are invisible ones such as the zero-width
// space. An empty text passes; callers that need one filled test that themselves.
bool textoSeguro(const QString& t, int maximo)
{
    if (t.size() > maximo)
        return false;
    for (const QChar c : t)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

// The texts of a JSON array; false when one item is no text.
bool textos(const QJsonValue& v, QStringList& r)
{
    // An absent key is an empty list, so an entry without "ignoradas" or "cabecalho" still loads.
    // A JSON null is not absent and fails the array test.
    if (v.isUndefined())
        return true;
    if (!v.isArray())
        return false;
    for (const QJsonValue& x : v.toArray()) {
        if (!x.isString())
            return false;
        r << x.toString();
    }
    return true;
}

// One stored mapping; false (with why) when its shape is wrong.
bool lerMapa(const QJsonValue& v, MapaImportacao& m, QString& problema)
{
    if (!v.isObject()) {
        problema = QStringLiteral("um mapeamento que não é um registro");
        return false;
    }
    const QJsonObject o = v.toObject();
    if (!o.value(QStringLiteral("nome")).isString()) {
        problema = QStringLiteral("um mapeamento sem nome");
        return false;
    }
    m.nome = o.value(QStringLiteral("nome")).toString();
    // Shortened only for the message below, as the length is not checked yet. m.nome keeps the
    // full text, so that ProblemaMapa can refuse it.
    const QString nome = m.nome.left(MaximoNomeMapa);
    const QJsonValue campos = o.value(QStringLiteral("campos"));
    // Unlike the other two lists, "campos" has to be there. A failure can leave m partly filled,
    // so a caller must drop it when the result is false.
    bool ok = campos.isArray() && textos(o.value(QStringLiteral("ignoradas")), m.ignoradas) &&
              textos(o.value(QStringLiteral("cabecalho")), m.cabecalho);
    if (ok)
        for (const QJsonValue& c : campos.toArray()) {
            // A value that is no object gives an empty one here, so taking it before the test does
            // no harm.
            const QJsonObject par = c.toObject();
            if (!c.isObject() || !par.value(QStringLiteral("campo")).isString() ||
                !par.value(QStringLiteral("coluna")).isString()) {
                ok = false;
                break;
            }
            m.campos.append({par.value(QStringLiteral("campo")).toString(),
                             par.value(QStringLiteral("coluna")).toString()});
        }
    if (!ok) {
        problema = QStringLiteral("O mapeamento \"%1\" está danificado.").arg(nome);
        return false;
    }
    // The shape is right from here on; the contents are judged by the same rules as a save. An
    // empty text means success and also clears what the caller had in problema.
    problema = ProblemaMapa(m);
    return problema.isEmpty();
}

// The fields go out as an array of pairs because a QJsonObject sorts its keys, which would lose
// the order of m.campos.
QJsonObject gravarMapa(const MapaImportacao& m)
{
    QJsonArray campos;
    for (const auto& [campo, coluna] : m.campos)
        campos.append(
            QJsonObject{{QStringLiteral("campo"), campo}, {QStringLiteral("coluna"), coluna}});
    return QJsonObject{{QStringLiteral("nome"), m.nome},
                       {QStringLiteral("campos"), campos},
                       {QStringLiteral("ignoradas"), QJsonArray::fromStringList(m.ignoradas)},
                       {QStringLiteral("cabecalho"), QJsonArray::fromStringList(m.cabecalho)}};
}

// The stored entries as they are (damaged ones included, so that saving another
// mapping loses none of them); an absent file is an empty list.
QJsonArray lerEntradas(const QString& arquivo)
{
    QFile f(arquivo);
    // Absence is told apart from a failed open: taking an unreadable file for an empty list would
    // make the next save drop all its entries.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw ErroNorvelta(QStringLiteral("Não foi possível ler o arquivo de mapeamentos:") + nl() +
                           QDir::toNativeSeparators(arquivo));
    if (f.size() > MaximoArquivoMapas)
        arquivoDanificado(arquivo, QStringLiteral("grande demais"));
    // Asks for one byte more than allowed, so a file that grew after the size test is refused
    // instead of being cut: 1,048,576 bytes pass, 1,048,577 do not.
    const QByteArray bytes = f.read(MaximoArquivoMapas + 1);
    if (bytes.size() > MaximoArquivoMapas)
        arquivoDanificado(arquivo, QStringLiteral("grande demais"));
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &erro);
    const QJsonObject raiz = doc.object();
    // A file holding just {} is refused too: without the "mapas" array it is no empty list.
    if (erro.error != QJsonParseError::NoError || !doc.isObject() ||
        !raiz.value(QStringLiteral("mapas")).isArray())
        arquivoDanificado(arquivo, QStringLiteral("não é um arquivo de mapeamentos"));
    if (raiz.value(QStringLiteral("versao")).toInt() != VersaoArquivo)
        arquivoDanificado(arquivo, QStringLiteral("versão desconhecida"));
    return raiz.value(QStringLiteral("mapas")).toArray();
}

} // namespace

bool CampoMapeavel(const QString& campo)
{
    for (const QString& p : Partes)
        if (campo == p)
            return true;
    // The exact comparison after the lookup admits one spelling per field. Two spellings of the
    // same column would slip past the duplicate test in ProblemaMapa, which compares texts as they
    // are.
    const CampoCliente* c = CampoDaColuna(campo);
    return c && c->coluna == campo && c->coluna != QLatin1String("intID");
}

QString ArquivoMapasImportacao()
{
    return QFileInfo(ConfigUsuario()->fileName()).absolutePath() +
           QStringLiteral("/mapas-importacao.json");
}

// Gives the first problem found. The name comes first because the later messages quote it, and by
// then it is known to be short and free of control characters.
QString ProblemaMapa(const MapaImportacao& m)
{
    const QString nome = m.nome.trimmed();
    if (nome.isEmpty())
        return QStringLiteral("Um mapeamento precisa de um nome.");
    if (!textoSeguro(m.nome, MaximoNomeMapa))
        return QStringLiteral("O nome do mapeamento deve ter até %1 caracteres, sem caracteres "
                              "de controle.")
            .arg(MaximoNomeMapa);
    const QString prefixo = QStringLiteral("O mapeamento \"%1\" ").arg(nome);
    if (m.campos.isEmpty())
        return prefixo + QStringLiteral("não liga nenhuma coluna a um campo.");
    // Linked and left-out headings share one limit: 300 linked and 213 left out make 513, one too
    // many. The file's full heading list is counted apart.
    if (m.campos.size() + m.ignoradas.size() > MaximoColunasMapa ||
        m.cabecalho.size() > MaximoColunasMapa)
        return prefixo + QStringLiteral("tem colunas demais.");
    QSet<QString> campos;
    QSet<QString> colunas;
    for (const auto& [campo, coluna] : m.campos) {
        if (!CampoMapeavel(campo))
            return prefixo +
                   QStringLiteral("tem um campo desconhecido: \"%1\".").arg(campo.left(40));
        if (campos.contains(campo))
            return prefixo + QStringLiteral("escolhe o campo \"%1\" duas vezes.").arg(campo);
        if (coluna.isEmpty() || !textoSeguro(coluna, MaximoTituloMapa))
            return prefixo + QStringLiteral("tem um título de coluna vazio ou longo demais.");
        // Headings are compared exactly, so two that differ only in case or in spaces count as
        // different columns.
        if (colunas.contains(coluna))
            return prefixo +
                   QStringLiteral("liga a coluna \"%1\" a dois campos.").arg(coluna.left(40));
        campos.insert(campo);
        colunas.insert(coluna);
    }
    // An empty text is accepted in these two lists, since a file can have columns without a
    // heading; only a linked heading must have text.
    for (const QStringList* lista : {&m.ignoradas, &m.cabecalho})
        for (const QString& t : *lista)
            if (!textoSeguro(t, MaximoTituloMapa))
                return prefixo + QStringLiteral("tem um título de coluna longo demais.");
    for (const QString& t : m.ignoradas)
        if (colunas.contains(t))
            return prefixo +
                   QStringLiteral("liga e deixa de fora a coluna \"%1\".").arg(t.left(40));
    return QString();
}

QList<MapaImportacao> LerMapasImportacao(QStringList* problemas)
{
    // A file full of damaged entries is told in a few lines, not one per entry.
    constexpr int ProblemasDescritos = 5;
    QList<MapaImportacao> r;
    qsizetype danificados = 0;
    for (const QJsonValue& v : lerEntradas(ArquivoMapasImportacao())) {
        // Only sound mappings count towards the limit, and entries after the stop are neither read
        // nor reported.
        if (r.size() >= MaximoMapas)
            break;
        MapaImportacao m;
        QString problema;
        // Damaged entries are counted only for a caller that asked for problems. Eight of them
        // give five descriptions and a last line saying "Mais 3".
        if (lerMapa(v, m, problema))
            r << m;
        else if (problemas && ++danificados <= ProblemasDescritos)
            *problemas << problema;
    }
    if (problemas && danificados > ProblemasDescritos)
        *problemas << QStringLiteral("Mais %1 mapeamento(s) danificado(s).")
                          .arg(danificados - ProblemasDescritos);
    return r;
}

void SalvarMapaImportacao(const MapaImportacao& mapa)
{
    MapaImportacao m = mapa;
    // Trimmed before the check, so that spaces around the name neither count towards its length
    // nor reach the file.
    m.nome = m.nome.trimmed();
    if (const QString problema = ProblemaMapa(m); !problema.isEmpty())
        throw ErroNorvelta(problema + nl() + QStringLiteral("Nada foi gravado."));
    const QString arquivo = ArquivoMapasImportacao();
    QJsonArray novas{gravarMapa(m)};
    // A damaged file throws here, before anything is written, so a save cannot replace it. Entries
    // are copied as raw JSON, except those with the new mapping's name, which it replaces.
    for (const QJsonValue& v : lerEntradas(arquivo)) {
        if (v.toObject()
                .value(QStringLiteral("nome"))
                .toString()
                .trimmed()
                .compare(m.nome, Qt::CaseInsensitive) == 0)
            continue;
        // The new mapping already takes one place. With 100 stored and a new name, the first 99
        // are kept and the last one goes; replacing one of the 100 loses no other.
        if (novas.size() >= MaximoMapas)
            break;
        novas.append(v);
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("versao"), VersaoArquivo},
                                                       {QStringLiteral("mapas"), novas}})
                                 .toJson(QJsonDocument::Indented);
    // Tested before the file is opened: a larger one would be written but refused by the next
    // lerEntradas, with all its mappings.
    if (bytes.size() > MaximoArquivoMapas)
        throw ErroNorvelta(QStringLiteral("Mapeamentos demais para gravar: exclua alguns do "
                                          "arquivo.") +
                           nl() + QDir::toNativeSeparators(arquivo));
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure at any of
    // these steps leaves the previous file as it was. A folder that could not be made shows up as
    // a failed open.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ErroNorvelta(QStringLiteral("Não foi possível gravar o arquivo!") + nl() +
                           QDir::toNativeSeparators(arquivo));
}

MapaImportacao MapaImportacaoChamado(const QString& nome)
{
    const QString procurado = nome.trimmed();
    // Searches the raw entries instead of LerMapasImportacao, so a damaged mapping is reported
    // with its own problem and not as missing.
    for (const QJsonValue& v : lerEntradas(ArquivoMapasImportacao())) {
        if (v.toObject()
                .value(QStringLiteral("nome"))
                .toString()
                .trimmed()
                .compare(procurado, Qt::CaseInsensitive) != 0)
            continue;
        MapaImportacao m;
        QString problema;
        if (!lerMapa(v, m, problema))
            throw ErroNorvelta(problema + nl() +
                               QDir::toNativeSeparators(ArquivoMapasImportacao()));
        return m;
    }
    throw ErroNorvelta(
        QStringLiteral("Mapeamento não encontrado: \"%1\".").arg(procurado.left(MaximoNomeMapa)));
}

const MapaImportacao* MapaDoCabecalho(const QList<MapaImportacao>& mapas,
                                      const QStringList& cabecalho)
{
    // Sets make order and repeats irrelevant: a file with "Nome " and "CPF" fits a mapping saved
    // from "CPF", "Nome", "Nome". Case still counts.
    QSet<QString> doArquivo;
    for (const QString& c : cabecalho)
        doArquivo.insert(c.trimmed());
    for (const MapaImportacao& m : mapas) {
        QSet<QString> doMapa;
        for (const QString& c : m.cabecalho)
            doMapa.insert(c.trimmed());
        // A mapping saved without headings fits no file, not even an empty one. The pointer leads
        // into `mapas` and lasts only while that list lives unchanged.
        if (!doMapa.isEmpty() && doMapa == doArquivo)
            return &m;
    }
    return nullptr;
}

MapaImportacao MapaDoResultado(const QString& nome, const ResultadoImportacao& r)
{
    MapaImportacao m;
    m.nome = nome.trimmed();
    m.cabecalho = r.cabecalho;
    QStringList usadas;
    // A field that cannot be mapped is skipped and its heading not marked as used, so the loop
    // below puts that heading among the left-out ones.
    for (auto it = r.mapeamento.cbegin(); it != r.mapeamento.cend(); ++it)
        if (CampoMapeavel(it.key())) {
            m.campos.append({it.key(), it.value()});
            usadas << it.value();
        }
    // Columns without a heading are not listed, and a repeated heading is listed once. The result
    // is not checked here: one with no linked field is refused when it is saved.
    for (const QString& c : r.cabecalho)
        if (!c.isEmpty() && !usadas.contains(c) && !m.ignoradas.contains(c))
            m.ignoradas << c;
    return m;
}

void AplicarMapa(const MapaImportacao& mapa, OpcoesImportacao& opcoes)
{
    for (const auto& [campo, coluna] : mapa.campos)
        opcoes.campos.insert(campo, coluna);
    // Headings the options already leave out stay, and none is added twice.
    for (const QString& c : mapa.ignoradas)
        if (!opcoes.ignoradas.contains(c))
            opcoes.ignoradas << c;
}
