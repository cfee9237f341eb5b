/*
 * Turns the rows of any FonteImportacao into customer records, refusing a row at the first check
 * it fails. The headings are matched to columns first, before the database is touched; then one
 * transaction reads, checks and inserts row by row, so later rows are checked against earlier
 * ones. A preview takes the same path and differs only in the final answer of the transaction's
 * function, which undoes the inserts. The counts, refusals and warnings gathered in
 * ResultadoImportacao outlive that undo, and GravarRecusadas can write its refused rows to a file
 * afterwards.
 */
#include "modImportarClientes.h"

#include "dados/modExibicaoClientes.h"
#include "dados/modTabelaClientes.h"
#include "modCamposClientes.h"
#include "modClientes.h"
#include "modDados.h"
#include "modEscritaCsv.h"
#include "modInscricaoEstadual.h"
#include "modMapasImportacao.h"
#include "modSistema.h"
#include "modTexto.h"
#include "servidor/ConexaoServidor.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

FonteCsv::FonteCsv(const QString& arquivo, CodificacaoCsv codificacao)
    : m_leitor(arquivo, codificacao), m_nome(QFileInfo(arquivo).fileName())
{
}

// Takes the first record off the same reader that Proximo uses, so it must be called once and
// before any Proximo; a second call would swallow a data row. An empty file gives an empty list,
// which ImportarClientes reports as an error.
QStringList FonteCsv::Cabecalho()
{
    return m_leitor.Proximo().value_or(QStringList());
}

namespace
{

// Folded heading -> column.
const QMap<QString, QString>& sinonimos()
{
    // Built once, on the first call. The keys must be written already folded, as dobrarCabecalho
    // produces them, or they never match. Values starting with "#" are not columns of Clientes but
    // parts that ImportarClientes joins to the address or the telephones. An empty value counts as
    // no match.
    static const QMap<QString, QString> s = [] {
        const QList<QPair<const char*, const char*>> pares{
            {"id", ""},
            {"ativo", "blnAtivo"},
            {"situacao", "blnAtivo"},
            {"codigo", "strCodigo"},
            {"cod", "strCodigo"},
            {"pessoa", "blnEmpresa"},
            {"tipo de pessoa", "blnEmpresa"},
            {"nome", "strNome"},
            {"razao social", "strNome"},
            {"cliente", "strNome"},
            {"nome fantasia", "strContato"},
            {"fantasia", "strContato"},
            {"nasc", "datNascimento"},
            {"nascimento", "datNascimento"},
            {"data de nascimento", "datNascimento"},
            {"data nascimento", "datNascimento"},
            {"tipo", "strTipo"},
            {"cnpj/cpf", "strCnpjCpf"},
            {"cpf/cnpj", "strCnpjCpf"},
            {"cnpj", "strCnpjCpf"},
            {"cpf", "strCnpjCpf"},
            {"documento", "strCnpjCpf"},
            {"ie/rg", "strIeRg"},
            {"ie", "strIeRg"},
            {"rg", "strIeRg"},
            {"inscricao estadual", "strIeRg"},
            {"docs", "strDocs"},
            {"endereco", "strEndereco"},
            {"logradouro", "strEndereco"},
            {"rua", "strEndereco"},
            {"numero", "#numero"},
            {"nº", "#numero"},
            {"n", "#numero"},
            {"complemento", "#complemento"},
            {"bairro", "strBairro"},
            {"cidade", "strCidade"},
            {"municipio", "strCidade"},
            {"uf", "strEstado"},
            {"estado", "strEstado"},
            {"cep", "strCep"},
            {"telefones", "strTelefones"},
            {"telefone", "strTelefones"},
            {"fone", "strTelefones"},
            {"celular", "#celular"},
            {"contato", "strContato"},
            {"email", "strEmail"},
            {"e-mail", "strEmail"},
            {"site", "strSite"},
            {"website", "strSite"},
            {"banco", "strBanco"},
            {"agencia", "strAgencia"},
            {"conta", "strConta"},
            {"c/c", "strConta"},
            {"extras", "strExtras"},
            {"observacoes", "strExtras"},
            {"obs", "strExtras"},
        };
        QMap<QString, QString> m;
        for (const auto& p : pares)
            m.insert(QString::fromUtf8(p.first), QString::fromUtf8(p.second));
        return m;
    }();
    return s;
}

// Brings a heading to the form of the synonym keys: "Razão  Social:" becomes "razao social" and
// "Nasc." becomes "nasc". The outer spaces go first so that the loop finds the punctuation at the
// very end.
QString dobrarCabecalho(const QString& c)
{
    QString t = DobrarTexto(c.trimmed());
    while (t.endsWith(u'.') || t.endsWith(u':'))
        t.chop(1);
    return t.simplified();
}

// dd/mm/aaaa, ISO or a spreadsheet's day number; invalid when none of them.
QDate lerData(const QString& texto)
{
    const QString t = texto.trimmed();
    // Day before month: 5/3/1980 is 5 March. Only the first ten characters are tried as ISO, so a
    // date followed by a time, such as "2024-03-15 08:30:00", is read and its time dropped.
    QDate d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid()) {
        bool ok = false;
        // Counting from 30/12/1899, 61 gives 1 March 1900 and 45000 gives 15 March 2023; a
        // fraction, the time of day, is cut off. The upper limit keeps the result within the year
        // 9999.
        const double serial = t.toDouble(&ok);
        // Day 60 of the spreadsheets is a 29 February 1900 that never was.
        if (ok && serial >= 61 && serial < 2958466)
            d = QDate(1899, 12, 30).addDays(qint64(serial));
    }
    return d;
}

// Where each column is found in a record. A column that is not mapped and a record too short to
// reach it both read as empty text, so callers need no bounds checks; tem tells whether the column
// was mapped at all.
struct Mapa {
    QMap<QString, int> coluna; // column or #part -> index in the record
    QString valor(const QStringList& r, const QString& c) const
    {
        const int i = coluna.value(c, -1);
        return i >= 0 ? r.value(i).trimmed() : QString();
    }
    bool tem(const QString& c) const { return coluna.contains(c); }
};

// Three answers: true, false, or none for text that is empty or not recognised. A caller that must
// refuse unknown text has to test for emptiness itself, as is done for blnAtivo. `sim` and `nao`
// are compared with folded text, so they must be given in lower case without accents.
std::optional<bool> lerSimNao(const QString& t, const char* sim, const char* nao)
{
    const QString d = DobrarTexto(t);
    if (d.isEmpty())
        return std::nullopt;
    if (d == QLatin1String(sim) || d == QLatin1String("s") || d == QLatin1String("sim") ||
        d == QLatin1String("1") || d == QLatin1String("true") || d == QLatin1String("j"))
        return true;
    if (d == QLatin1String(nao) || d == QLatin1String("n") || d == QLatin1String("nao") ||
        d == QLatin1String("0") || d == QLatin1String("false") || d == QLatin1String("f"))
        return false;
    return std::nullopt;
}

// Gives the stored code "1", "2" or "3". A blank counts as a customer, "1"; an empty result means
// the text was not recognised, and the caller refuses the row.
QString lerTipo(const QString& t)
{
    const QString d = DobrarTexto(t);
    if (d.isEmpty() || d == QLatin1String("1") || d == QLatin1String("cliente") ||
        d == QLatin1String("c"))
        return QStringLiteral("1");
    if (d == QLatin1String("2") || d == QLatin1String("fornecedor") || d == QLatin1String("f"))
        return QStringLiteral("2");
    if (d == QLatin1String("3") || d == QLatin1String("cliente/fornecedor") ||
        d == QLatin1String("ambos") || d == QLatin1String("a"))
        return QStringLiteral("3");
    return QString();
}

// Built once at program start. The markers follow the order of CamposClientes without intID, which
// the database assigns, with strNomeOrdem last; the parameters passed at the insert must keep
// exactly this order.
const QString SqlInsercao = [] {
    QStringList colunas;
    QStringList marcas;
    for (const CampoCliente& c : CamposClientes())
        if (c.coluna != QLatin1String("intID")) {
            colunas << c.coluna;
            marcas << QStringLiteral("?");
        }
    colunas << QStringLiteral("strNomeOrdem");
    marcas << QStringLiteral("?");
    return QStringLiteral("Insert into Clientes (%1) values (%2)")
        .arg(colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
}();

} // namespace

// The synonyms are tried first, on the folded heading, then the heading as written is tried as a
// column name. intID is never returned, so a file cannot set the record's number.
QString ColunaDoCabecalho(const QString& cabecalho)
{
    const QString d = dobrarCabecalho(cabecalho);
    const QString c = sinonimos().value(d);
    if (!c.isEmpty())
        return c;
    // The file's heading may be a column name itself (an older export).
    if (const CampoCliente* campo = CampoDaColuna(cabecalho.trimmed());
        campo && campo->coluna != QLatin1String("intID"))
        return campo->coluna;
    return QString();
}

ResultadoImportacao ImportarClientes(FonteImportacao& fonte, const OpcoesImportacao& opcoes,
                                     bool gravar, const std::function<bool(qint64)>& progresso)
{
    ResultadoImportacao r;
    r.cabecalho = fonte.Cabecalho();
    if (r.cabecalho.isEmpty())
        throw ErroNorvelta(QStringLiteral("O arquivo está vazio: nenhum cabeçalho encontrado.") +
                           QStringLiteral("\r\n") + fonte.Nome());
    Mapa mapa;
    // The caller's choices go in first so that matching by name cannot override them. The heading
    // must equal the file's text exactly; when it occurs twice, the first one is used.
    for (auto it = opcoes.campos.cbegin(); it != opcoes.campos.cend(); ++it) {
        if (!CampoMapeavel(it.key()))
            throw ErroNorvelta(QStringLiteral("Campo desconhecido: \"%1\".").arg(it.key()));
        const int i = r.cabecalho.indexOf(it.value());
        if (i < 0)
            throw ErroNorvelta(
                QStringLiteral("A coluna \"%1\" não existe no arquivo.").arg(it.value()) +
                QStringLiteral("\r\n") + fonte.Nome());
        mapa.coluna.insert(it.key(), i);
    }
    // A heading already chosen for one column must not fill its usual one too: with "Nome
    // Fantasia" chosen for strNome, it no longer feeds strContato. Among headings with the same
    // meaning the first in the file wins, so with "Telefone" and then "Fone" the second is left
    // unused.
    const QStringList escolhidas = opcoes.campos.values();
    for (int i = 0; i < r.cabecalho.size(); ++i) {
        const QString c = ColunaDoCabecalho(r.cabecalho[i]);
        if (!c.isEmpty() && !mapa.tem(c) && !escolhidas.contains(r.cabecalho[i]) &&
            !opcoes.ignoradas.contains(r.cabecalho[i]))
            mapa.coluna.insert(c, i);
    }
    for (auto it = mapa.coluna.cbegin(); it != mapa.coluna.cend(); ++it)
        r.mapeamento.insert(it.key(), r.cabecalho.value(it.value()));
    // Tested before the tables are prepared and the transaction opened, so a file without a name
    // column changes nothing in the database.
    if (!mapa.tem(QStringLiteral("strNome")))
        throw ErroNorvelta(QStringLiteral("Nenhuma coluna do arquivo corresponde ao Nome do "
                                          "cadastro.") +
                           QStringLiteral("\r\n") + fonte.Nome());

    GarantirTabelasImportacao();
    // The function's answer decides the whole batch: true keeps the inserts, false undoes them,
    // for a cancel as well as for a preview.
    ExecutarEmLote(BancoClientes, [&](LoteTransacao& lote) {
        // A retry after a busy file starts over with fresh counts.
        const QStringList cabecalho = r.cabecalho;
        const QMap<QString, QString> mapeamento = r.mapeamento;
        // The heading and the mapping were settled before the transaction and are not worked out
        // again inside it, so they are carried across the reset.
        r = ResultadoImportacao();
        r.cabecalho = cabecalho;
        r.mapeamento = mapeamento;
        // The import is recorded before the first row because each imported row is registered
        // under its number. It belongs to the same transaction and disappears with the rows when
        // they are undone.
        const qint64 importacao = RegistrarImportacao(
            lote, opcoes.autor, opcoes.origem.isEmpty() ? fonte.Nome() : opcoes.origem);
        for (std::optional<QStringList> reg; (reg = fonte.Proximo());) {
            ++r.lidas;
            // Asked at rows 1000, 2000 and so on, so a shorter file never calls it. After a cancel
            // the counts up to that row stay in the result, while importacao stays 0.
            if (progresso && r.lidas % 1000 == 0 && !progresso(r.lidas)) {
                r.cancelada = true;
                return false;
            }
            const QStringList& v = *reg;
            // Only notes the refusal; each use must be followed by `continue`, or the row would
            // still be inserted. The record is kept as read, not as converted, so that
            // GravarRecusadas can give back the file's own values.
            auto recusar = [&](const QString& motivo) {
                r.recusadas << LinhaRecusada{fonte.Linha(), motivo, v};
            };
            auto val = [&](const char* c) { return mapa.valor(v, QLatin1String(c)); };
            DadosCliente d;
            d.nome = val("strNome");
            d.codigo = val("strCodigo");
            d.endereco = val("strEndereco");
            // "Rua A", "12" and "sala 3" become "Rua A, 12 sala 3". Without a street the other two
            // parts are ignored, and the row is refused further down for its missing address.
            const QString numero = val("#numero"), complemento = val("#complemento");
            if (!d.endereco.isEmpty() && !numero.isEmpty())
                d.endereco += QStringLiteral(", ") + numero;
            if (!d.endereco.isEmpty() && !complemento.isEmpty())
                d.endereco += u' ' + complemento;
            d.bairro = val("strBairro");
            d.cidade = val("strCidade");
            d.estado = val("strEstado").toUpper();
            d.cep = val("strCep");
            d.telefones = val("strTelefones");
            const QString celular = val("#celular");
            if (!celular.isEmpty())
                d.telefones =
                    d.telefones.isEmpty() ? celular : d.telefones + QStringLiteral(" / ") + celular;
            d.ieRg = val("strIeRg");
            d.docs = val("strDocs");
            d.contato = val("strContato");
            d.email = val("strEmail");
            d.site = val("strSite");
            d.banco = val("strBanco");
            d.agencia = val("strAgencia");
            d.conta = val("strConta");
            d.extras = mapa.tem(QStringLiteral("strExtras"))
                           ? v.value(mapa.coluna.value(QStringLiteral("strExtras"))).trimmed()
                           : QString();
            // A value a spreadsheet would run is refused, not stored for the next one.
            bool formula = false;
            // Goes through the whole record, so a formula in a column that is not mapped refuses
            // the row too. A lone "=" is taken as text.
            for (const QString& x : v)
                formula = formula || (x.startsWith(u'=') && x.size() > 1);
            if (formula) {
                recusar(QStringLiteral("Fórmula de planilha em vez de valor"));
                continue;
            }
            if (d.nome.isEmpty()) {
                recusar(QStringLiteral("Nome não informado"));
                continue;
            }
            const QString ativo = val("blnAtivo");
            const auto a = lerSimNao(ativo, "ativo", "desativado");
            // A blank or missing value makes the customer active; text that is neither yes nor no
            // refuses the row instead of being guessed.
            if (!ativo.isEmpty() && !a) {
                recusar(QStringLiteral("Ativo inválido: \"%1\"").arg(ativo));
                continue;
            }
            d.ativo = a.value_or(true);
            d.tipo = lerTipo(val("strTipo"));
            if (d.tipo.isEmpty()) {
                recusar(QStringLiteral("Tipo inválido: \"%1\"").arg(val("strTipo")));
                continue;
            }
            const QString nasc = val("datNascimento");
            // The birth date is optional: a blank leaves it an invalid QDate, and only text that
            // cannot be read as a date refuses the row.
            if (!nasc.isEmpty()) {
                d.nascimento = lerData(nasc);
                if (!d.nascimento.isValid()) {
                    recusar(QStringLiteral("Data de nascimento inválida: \"%1\"").arg(nasc));
                    continue;
                }
            }
            // The number as the record window stores it: digits (and the capital letters
            // of the alphanumeric CNPJ), a 14-character CNPJ with its leading zero.
            QString doc = CnpjCpfSemPontuacao(val("strCnpjCpf")).toUpper();
            const auto pessoa = lerSimNao(val("blnEmpresa"), "juridica", "fisica");
            // A document decides between company and person by its length and check, whatever
            // blnEmpresa says: 14 characters become 15 with the zero and must pass as a CNPJ, 11
            // must pass as a CPF, any other length is refused. Only without a document does
            // blnEmpresa count, and a blank or unknown value there means a person.
            if (!doc.isEmpty()) {
                if (doc.size() == 14)
                    doc.prepend(u'0');
                if (doc.size() == 15 && ValidarCnpj(doc))
                    d.empresa = true;
                else if (doc.size() == 11 && ValidarCpf(doc))
                    d.empresa = false;
                else {
                    recusar(QStringLiteral("CNPJ/CPF inválido: \"%1\"").arg(val("strCnpjCpf")));
                    continue;
                }
            } else {
                d.empresa = pessoa.value_or(false);
            }
            d.cnpjCpf = doc;
            if (d.endereco.isEmpty()) {
                recusar(QStringLiteral("Endereço não informado"));
                continue;
            }
            if (d.cidade.isEmpty()) {
                recusar(QStringLiteral("Cidade não informada"));
                continue;
            }
            // The state was put in capitals when read, so "sp" is accepted; the message quotes the
            // text as it stood in the file.
            if (!SiglasEstados().contains(d.estado)) {
                recusar(d.estado.isEmpty()
                            ? QStringLiteral("Estado não informado")
                            : QStringLiteral("Estado inválido: \"%1\"").arg(val("strEstado")));
                continue;
            }
            // Field widths: longer text refused, or cut when asked.
            QString longo;
            // Runs after the joins, so address and telephones are measured at their full length,
            // and before the code lookup, so a shortened code is compared as it will be stored.
            // Each name listed must be known to CampoDaColuna, whose width is read directly. When
            // not cutting, only the first field that is too long is reported.
            for (auto [texto, coluna] : {std::pair<QString*, const char*>{&d.codigo, "strCodigo"},
                                         {&d.nome, "strNome"},
                                         {&d.ieRg, "strIeRg"},
                                         {&d.docs, "strDocs"},
                                         {&d.endereco, "strEndereco"},
                                         {&d.bairro, "strBairro"},
                                         {&d.cidade, "strCidade"},
                                         {&d.cep, "strCep"},
                                         {&d.telefones, "strTelefones"},
                                         {&d.contato, "strContato"},
                                         {&d.email, "strEmail"},
                                         {&d.site, "strSite"},
                                         {&d.banco, "strBanco"},
                                         {&d.agencia, "strAgencia"},
                                         {&d.conta, "strConta"}}) {
                const CampoCliente* campo = CampoDaColuna(QLatin1String(coluna));
                if (texto->size() <= campo->largura)
                    continue;
                if (opcoes.cortarLongos)
                    *texto = texto->left(campo->largura).trimmed();
                else if (longo.isEmpty())
                    longo = QStringLiteral("%1 com mais de %2 caracteres")
                                .arg(campo->titulo)
                                .arg(campo->largura);
            }
            if (!longo.isEmpty()) {
                recusar(longo);
                continue;
            }
            // On a server a user with "Novo" alone reads no customer: the server's narrow
            // functions answer these two checks for him.
            const bool servidor = ModoServidor();
            // Codes have to be unique among active customers only, so an inactive row skips this
            // check. The query runs inside the batch and sees the rows already inserted, so a code
            // repeated within the file is found in a preview too.
            if (!d.codigo.isEmpty() && d.ativo) {
                // The server's query repeats the call in its `where` so that it returns no row
                // when the code is free; Eof then means the same in both modes.
                const RecordSet outro =
                    servidor ? lote.Consultar(QStringLiteral("Select nome_com_codigo(?, 0) where "
                                                             "nome_com_codigo(?, 0) is not null"),
                                              {d.codigo, d.codigo})
                             : lote.Consultar(
                                   QStringLiteral("Select strNome from Clientes where blnAtivo = 1 "
                                                  "and strCodigo = ? order by intID limit 1"),
                                   {d.codigo});
                if (!outro.Eof()) {
                    recusar(QStringLiteral("Código %1 já cadastrado para \"%2\"")
                                .arg(d.codigo, outro.Campo(0).toString().toUpper()));
                    continue;
                }
            }
            // A repeated document is not a refusal: it is counted, then skipped or inserted as the
            // options ask. Because this comes after the other checks, a row whose active code is
            // also taken ends among the refused, not among the skipped.
            if (!d.cnpjCpf.isEmpty() &&
                (servidor
                     ? lote.Consultar(QStringLiteral("Select cnpjcpf_cadastrado(?)"), {d.cnpjCpf})
                           .Campo(0)
                           .toBool()
                     : !lote.Consultar(QStringLiteral("Select intID from Clientes where "
                                                      "strCnpjCpf = ? limit 1"),
                                       {d.cnpjCpf})
                            .Eof())) {
                ++r.duplicadas;
                if (opcoes.duplicados == Duplicados::Pular) {
                    ++r.puladas;
                    continue;
                }
            }
            // A company's IE that fails its state's rule is worth a look, not a refusal:
            // old registers hold numbers that states have since renumbered.
            if (d.empresa && !d.ieRg.isEmpty() &&
                ConferirInscricaoEstadual(d.estado, d.ieRg).situacao == SituacaoIe::Invalida)
                r.avisos << LinhaRecusada{
                    fonte.Linha(),
                    QStringLiteral("IE inválida para %1: \"%2\"").arg(d.estado, d.ieRg), v};
            // The folded name goes last, matching strNomeOrdem in SqlInsercao. UltimoId must be
            // read before any other insert, since it links this customer to the import's record.
            lote.Executar(SqlInsercao, ParametrosCliente(d) << DobrarTexto(d.nome));
            RegistrarLinhaImportada(lote, importacao, lote.UltimoId(), d);
            ++r.importadas;
        }
        // A preview ends here with its counts complete and importacao still 0. A real import that
        // accepted nothing is undone as well, so no empty import stays on record.
        if (!gravar || r.importadas == 0)
            return false;
        ConcluirImportacao(lote, importacao, r.importadas);
        r.importacao = importacao;
        return true;
    });
    return r;
}

void GravarRecusadas(const ResultadoImportacao& r, const QString& arquivo)
{
    // QSaveFile replaces the target only at commit; when a write fails, commit is not reached and
    // an older file of that name stays as it was.
    QSaveFile f(arquivo);
    auto linha = [](const QStringList& campos) {
        QStringList c;
        for (const QString& x : campos)
            c << CampoCsv(x);
        return c.join(u';').toUtf8() + "\r\n";
    };
    // The byte order mark tells spreadsheets that the text is UTF-8. The synonyms hold neither
    // "Linha" nor "Motivo", so these two added columns do not match a field through them when the
    // corrected file is imported.
    QByteArray tudo =
        QByteArray("\xEF\xBB\xBF") +
        linha(QStringList(r.cabecalho) << QStringLiteral("Linha") << QStringLiteral("Motivo"));
    bool ok = f.open(QIODevice::WriteOnly) && f.write(tudo) == tudo.size();
    for (const LinhaRecusada& l : r.recusadas) {
        QStringList v = l.valores;
        // Each record is brought to the heading's width so that line and reason fall under their
        // own headings: with five headings, a record of three values gets two blanks and one of
        // seven loses its last two.
        while (v.size() < r.cabecalho.size())
            v << QString();
        const QByteArray b =
            linha(v.mid(0, r.cabecalho.size()) << QString::number(l.linha) << l.motivo);
        ok = ok && f.write(b) == b.size();
    }
    if (!ok || !f.commit())
        throw ErroNorvelta(QStringLiteral("Não foi possível gravar o arquivo!") +
                           QStringLiteral("\r\n") + QDir::toNativeSeparators(arquivo));
}
