/*
 * Turns the JSON answers of the CEP and CNPJ services into address and company records. Each field
 * goes the same way: primeiro or texto picks a member, a helper shapes it where needed, and
 * LimparRecebido cleans it and cuts it to its column's width; states go through sigla instead. An
 * answer without its essential fields yields nullopt, so the caller can tell it from a partly
 * filled one.
 */
#include "modRespostasConsulta.h"

#include "modEsquema.h"
#include "modInscricaoEstadual.h"

#include <QJsonValue>

namespace
{

// Widths of the record window's fields, from the table's description.
int largura(const char* coluna)
{
    return LarguraCliente(QLatin1String(coluna));
}

// A text member, or a number written as one; anything else is empty.
QString texto(const QJsonObject& o, const char* chave)
{
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isString())
        return v.toString().left(4096);
    // A number such as 1310 becomes "1310"; a fraction is dropped.
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return QString();
}

QString primeiro(const QJsonObject& o, std::initializer_list<const char*> chaves)
{
    // The order of the keys is the preference. A blank member counts as absent, which lets one
    // reader serve services that name the same field differently.
    for (const char* c : chaves) {
        const QString t = texto(o, c);
        if (!t.trimmed().isEmpty())
            return t;
    }
    return QString();
}

QString sigla(const QString& t)
{
    const QString s = t.trimmed().toUpper();
    return SiglaEstadoValida(s) ? s : QString();
}

QString cepExibido(const QString& t)
{
    const QString digitos = CepCompleto(t);
    // "01310100" is shown as "01310-100".
    return digitos.isEmpty() ? QString() : digitos.left(5) + u'-' + digitos.mid(5);
}

} // namespace

QString LimparRecebido(const QString& texto, int largura)
{
    QString t;
    t.reserve(texto.size());
    for (QChar c : texto) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            t.append(u' ');
        else if (c == u'\'')
            t.append(QChar(0x2019));
        else
            t.append(c);
    }
    // Runs after the replacements, so the blanks they put in collapse with their neighbours, and
    // before the cut, so the width is not spent on them.
    t = t.simplified();
    // A cut never leaves half of a surrogate pair behind.
    if (t.size() > largura) {
        t.truncate(largura);
        if (!t.isEmpty() && t.back().isHighSurrogate())
            t.chop(1);
        // The cut may fall just after a blank.
        t = t.trimmed();
    }
    return t;
}

QString CepCompleto(const QString& texto)
{
    const QString t = texto.trimmed();
    QString digitos;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // The dash is accepted only at index 5: "01310-100" passes, "0131-0100" gives an empty
        // text, and so does a count other than 8 digits.
        if (c >= u'0' && c <= u'9')
            digitos.append(c);
        else if (!(c == u'-' && i == 5))
            return QString();
    }
    return digitos.size() == 8 ? digitos : QString();
}

std::optional<EnderecoCep> LerRespostaCep(const QJsonObject& o)
{
    EnderecoCep e;
    e.endereco = LimparRecebido(primeiro(o, {"logradouro", "street"}), largura("strEndereco"));
    e.bairro = LimparRecebido(primeiro(o, {"bairro", "neighborhood"}), largura("strBairro"));
    e.cidade = LimparRecebido(primeiro(o, {"localidade", "city"}), largura("strCidade"));
    e.estado = sigla(primeiro(o, {"uf", "state"}));
    if (e.endereco.isEmpty() && e.cidade.isEmpty())
        return std::nullopt;
    return e;
}

std::optional<EmpresaCnpj> LerRespostaCnpj(const QJsonObject& o)
{
    EmpresaCnpj e;
    e.nome = LimparRecebido(primeiro(o, {"razao_social", "nome"}), largura("strNome"));
    if (e.nome.isEmpty())
        return std::nullopt;
    // BrasilAPI gives the kind of street apart ("RUA") from its name.
    QString rua = primeiro(o, {"logradouro"}).simplified();
    const QString tipo = texto(o, "descricao_tipo_de_logradouro").simplified();
    // "RUA" and "AUGUSTA" give "RUA AUGUSTA"; a name that already starts with the kind is left
    // alone.
    if (!tipo.isEmpty() && !rua.startsWith(tipo, Qt::CaseInsensitive))
        rua = tipo + u' ' + rua;
    QString endereco = rua;
    const QString numero = texto(o, "numero").simplified();
    if (!numero.isEmpty())
        endereco += QStringLiteral(", ") + numero;
    const QString complemento = texto(o, "complemento").simplified();
    if (!complemento.isEmpty())
        endereco += u' ' + complemento;
    // Cut after joining, so an overlong address loses its end first, the complement before the
    // number and the street.
    e.endereco = LimparRecebido(endereco, largura("strEndereco"));
    e.bairro = LimparRecebido(primeiro(o, {"bairro"}), largura("strBairro"));
    e.cep = LimparRecebido(cepExibido(primeiro(o, {"cep"})), largura("strCep"));
    e.cidade = LimparRecebido(primeiro(o, {"municipio"}), largura("strCidade"));
    e.estado = sigla(primeiro(o, {"uf"}));
    e.telefones =
        LimparRecebido(primeiro(o, {"ddd_telefone_1", "telefone"}), largura("strTelefones"));
    e.email = LimparRecebido(primeiro(o, {"email"}), largura("strEmail"));
    return e;
}
