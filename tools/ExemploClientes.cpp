#include "ExemploClientes.h"

#include "modDados.h"
#include "modSistema.h"
#include "modTexto.h"

#include <QDate>
#include <QString>
#include <random>

namespace
{

// The lists hold UTF-8 bytes, so entries go through s() before they join a QString. Adding,
// removing or moving an entry changes the records that a given quantity produces.
const char* const nomes[] = {
    "João",   "José",      "Antônio",  "Francisco", "Carlos",    "Paulo",   "Pedro",   "Lucas",
    "Luís",   "Marcos",    "Márcio",   "Sérgio",    "Fábio",     "André",   "Rogério", "Vinícius",
    "Otávio", "Caio",      "Maria",    "Ana",       "Francisca", "Antônia", "Adriana", "Juliana",
    "Márcia", "Fernanda",  "Patrícia", "Aline",     "Cláudia",   "Júlia",   "Mônica",  "Lúcia",
    "Inês",   "Conceição", "Bárbara",  "Letícia",   "Débora",    "Tânia",   "Sônia",   "Vitória",
    "Álvaro", "Ângela",    "Érica",    "Ítalo"};

// Drawn twice for a person, independently, so the middle and last names can be equal.
const char* const sobrenomes[] = {
    "Silva",     "Santos",    "Oliveira",  "Souza",    "Rodrigues", "Ferreira", "Alves",
    "Pereira",   "Lima",      "Gomes",     "Costa",    "Ribeiro",   "Martins",  "Carvalho",
    "Araújo",    "Melo",      "Barbosa",   "Cardoso",  "Rocha",     "Dias",     "Nascimento",
    "Conceição", "Gonçalves", "Magalhães", "Brandão",  "Simões",    "Falcão",   "Assunção",
    "Guimarães", "Loureiro",  "Peçanha",   "Mendonça", "Teixeira",  "Azevedo",  "Moraes",
    "Freitas",   "Sá",        "Leão",      "Damásio",  "Estêvão"};

const char* const ramos[] = {"Comércio de Alimentos",
                             "Distribuidora",
                             "Padaria",
                             "Materiais de Construção",
                             "Auto Peças",
                             "Farmácia",
                             "Papelaria",
                             "Transportes",
                             "Confecções",
                             "Mercearia",
                             "Informática",
                             "Açougue",
                             "Ótica",
                             "Serralheria",
                             "Móveis",
                             "Calçados",
                             "Laticínios",
                             "Gráfica",
                             "Vidraçaria",
                             "Hortifrúti"};

// Also the source of a company's e-mail and site domain, after accents and spaces are removed.
const char* const fantasias[] = {"Bom Preço",     "São Jorge",     "Pão de Açúcar", "Estrela",
                                 "Nossa Senhora", "Boa Esperança", "Ipê Amarelo",   "Sabiá",
                                 "Progresso",     "União",         "Três Irmãos",   "Aliança",
                                 "Primavera",     "Horizonte",     "Jequitibá",     "Cristal",
                                 "Itaúna",        "Araçá",         "Paraná",        "Central"};

const char* const sufixos[] = {"Ltda", "ME", "EIRELI", "S.A.", "Ltda. - ME", "EPP"};

const char* const logradouros[] = {"Rua",   "Avenida", "Travessa", "Alameda",
                                   "Praça", "Estrada", "Rodovia"};

const char* const vias[] = {"das Flores",
                            "Sete de Setembro",
                            "XV de Novembro",
                            "Tiradentes",
                            "Dom Pedro II",
                            "Getúlio Vargas",
                            "Marechal Deodoro",
                            "São João",
                            "Santos Dumont",
                            "Rui Barbosa",
                            "Barão do Rio Branco",
                            "das Acácias",
                            "dos Andradas",
                            "Presidente Kennedy",
                            "Brasil",
                            "Júlio de Castilhos",
                            "Benjamin Constant",
                            "da Conceição",
                            "Treze de Maio",
                            "Visconde de Mauá",
                            "Castro Alves",
                            "Monteiro Lobato",
                            "Princesa Isabel",
                            "Amazonas"};

// Drawn independently of the city, so a district need not exist in the city it is stored with.
const char* const bairros[] = {
    "Centro",       "Jardim América",  "Vila Nova",      "Boa Vista",       "São José",
    "Santa Mônica", "Jardim Paulista", "Alto da Glória", "Vila Mariana",    "Bela Vista",
    "Cidade Nova",  "Santo Antônio",   "Planalto",       "Jardim Botânico", "Industrial",
    "Ipiranga",     "Aeroporto",       "Morumbi",        "Jardim Europa",   "Cristo Rei"};

// One draw picks a whole row, which keeps the city, the state and the telephone area code
// consistent with each other.
struct Cidade {
    const char* nome;
    const char* uf;
    // Kept as text because it is pasted between the parentheses of the telephone number.
    const char* ddd;
};

// Rows are equally likely, not states: the five SP rows make that state five times as frequent as
// AC with its single row.
const Cidade cidades[] = {{"Rio Branco", "AC", "68"},    {"Maceió", "AL", "82"},
                          {"Manaus", "AM", "92"},        {"Macapá", "AP", "96"},
                          {"Salvador", "BA", "71"},      {"Feira de Santana", "BA", "75"},
                          {"Fortaleza", "CE", "85"},     {"Brasília", "DF", "61"},
                          {"Vitória", "ES", "27"},       {"Goiânia", "GO", "62"},
                          {"São Luís", "MA", "98"},      {"Belo Horizonte", "MG", "31"},
                          {"Uberlândia", "MG", "34"},    {"Juiz de Fora", "MG", "32"},
                          {"Campo Grande", "MS", "67"},  {"Cuiabá", "MT", "65"},
                          {"Belém", "PA", "91"},         {"João Pessoa", "PB", "83"},
                          {"Recife", "PE", "81"},        {"Teresina", "PI", "86"},
                          {"Curitiba", "PR", "41"},      {"Londrina", "PR", "43"},
                          {"Maringá", "PR", "44"},       {"Rio de Janeiro", "RJ", "21"},
                          {"Niterói", "RJ", "21"},       {"Natal", "RN", "84"},
                          {"Porto Velho", "RO", "69"},   {"Boa Vista", "RR", "95"},
                          {"Porto Alegre", "RS", "51"},  {"Caxias do Sul", "RS", "54"},
                          {"Florianópolis", "SC", "48"}, {"Joinville", "SC", "47"},
                          {"Aracaju", "SE", "79"},       {"São Paulo", "SP", "11"},
                          {"Campinas", "SP", "19"},      {"Ribeirão Preto", "SP", "16"},
                          {"Santos", "SP", "13"},        {"São José dos Campos", "SP", "12"},
                          {"Palmas", "TO", "63"}};

// The whole text, code and name together, is stored in strBanco.
const char* const bancos[] = {
    "001 - Banco do Brasil", "104 - Caixa Econômica", "237 - Bradesco", "341 - Itaú",
    "033 - Santander",       "756 - Sicoob",          "748 - Sicredi"};

// N is deduced from the array, so a list can grow without a separate count to update. The result
// is a reference into the list, not a copy.
template <class T, size_t N> const T& um(const T (&lista)[N], std::mt19937& g)
{
    // Both bounds are inclusive, hence N - 1; N itself would read past the end.
    return lista[std::uniform_int_distribution<size_t>(0, N - 1)(g)];
}

QString s(const char* t)
{
    return QString::fromUtf8(t);
}

// Returns text rather than a number so that leading zeros survive and the length is exactly n.
QString digitos(std::mt19937& g, int n)
{
    QString r;
    std::uniform_int_distribution<int> d(0, 9);
    for (int i = 0; i < n; ++i)
        r += QChar(u'0' + d(g));
    return r;
}

// Remainders 0 and 1 give 0, because 11 - r would otherwise be 11 or 10 and not fit in one digit.
// A sum of 102 leaves 3 and gives 8.
int digitoModulo11(int soma)
{
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// A valid CPF: nine random digits and their two check digits.
QString cpf(std::mt19937& g)
{
    // For 123456789 the weights 10 down to 2 give 210, which leaves 1, so the first check digit is
    // 0.
    QString n = digitos(g, 9);
    int s1 = 0;
    for (int i = 0; i < 9; ++i)
        s1 += (10 - i) * n[i].digitValue();
    const int d1 = digitoModulo11(s1);
    // The first check digit enters the second sum with weight 2, and the nine digits move up to
    // weights 11 down to 3. For 123456789 the sum is 255, which leaves 2, so the second digit is 9
    // and the result ends in 09.
    int s2 = 2 * d1;
    for (int i = 0; i < 9; ++i)
        s2 += (11 - i) * n[i].digitValue();
    return n + QString::number(d1) + QString::number(digitoModulo11(s2));
}

// A valid CNPJ in the stored 15-digit form ("0" + root, branch and check digits).
QString cnpj(std::mt19937& g)
{
    // The branch is fixed at 0001, so only the eight root digits vary.
    QString n = digitos(g, 8) + QStringLiteral("0001");
    // The second pass runs over 13 digits because the first has appended its check digit. For
    // 112223330001 the sums are 102 and then 120, which give the digits 8 and 1.
    for (int k = 0; k < 2; ++k) {
        int soma = 0, peso = 2;
        for (int i = int(n.size()) - 1; i >= 0; --i) {
            soma += peso * n[i].digitValue();
            // Weights run from the rightmost digit, 2 up to 9, and then start again at 2.
            peso = peso == 9 ? 2 : peso + 1;
        }
        n += QString::number(digitoModulo11(soma));
    }
    return QStringLiteral("0") + n;
}

QString semAcento(const QString& t)
{
    // Canonical decomposition splits an accented letter into its base letter and a combining mark,
    // which the loop then drops: "Três Irmãos" becomes "Tres Irmaos", and a cedilla goes the same
    // way.
    QString d = t.normalized(QString::NormalizationForm_D);
    QString r;
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            r += c;
    return r;
}

} // namespace

void GerarClientesExemplo(int quantidade)
{
    std::mt19937 g(20261220u + unsigned(quantidade));
    std::uniform_int_distribution<int> cem(0, 99);
    const QString insercao = QStringLiteral(
        "Insert into Clientes (blnAtivo, strCodigo, blnEmpresa, strNome, datNascimento, "
        "strTipo, strCnpjCpf, strIeRg, strDocs, strEndereco, strBairro, strCidade, strEstado, "
        "strCep, strTelefones, strContato, strEmail, strSite, strBanco, strAgencia, strConta, "
        "strExtras, strNomeOrdem, strCidadeBusca) values "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Written in batches, one transaction each: memory stays flat whatever the count.
    constexpr int Lote = 10000;
    QList<Comando> comandos;
    comandos.reserve(qMin(quantidade, Lote));
    const QVariant nulo;
    for (int i = 1; i <= quantidade; ++i) {
        const bool empresa = cem(g) < 35;
        const Cidade& cidade = um(cidades, g);
        QString nome, email, site, contato;
        QVariant nascimento;
        if (empresa) {
            const QString fantasia = s(um(fantasias, g));
            nome = s(um(ramos, g)) + QStringLiteral(" ") + fantasia + QStringLiteral(" ") +
                   s(um(sufixos, g));
            const QString dominio =
                semAcento(fantasia).toLower().remove(u' ') + QString::number(i % 97);
            email = QStringLiteral("contato@") + dominio + QStringLiteral(".com.br");
            site = cem(g) < 60 ? QStringLiteral("www.") + dominio + QStringLiteral(".com.br")
                               : QString();
            contato = s(um(nomes, g));
            if (cem(g) < 20)
                nascimento = QDate(1970 + cem(g) % 50, 1 + cem(g) % 12, 1 + cem(g) % 28);
        } else {
            const QString primeiro = s(um(nomes, g));
            const QString meio = s(um(sobrenomes, g));
            const QString ultimo = s(um(sobrenomes, g));
            nome = primeiro + QStringLiteral(" ") + meio + QStringLiteral(" ") + ultimo;
            email = semAcento(primeiro + QStringLiteral(".") + ultimo).toLower() +
                    QString::number(i % 1000) + QStringLiteral("@email.com.br");
            if (cem(g) < 90)
                nascimento = QDate(1940 + cem(g) % 66, 1 + cem(g) % 12, 1 + cem(g) % 28);
        }
        const int tipo = cem(g);
        const QString strTipo = tipo < 60   ? QStringLiteral("1")
                                : tipo < 85 ? QStringLiteral("2")
                                            : QStringLiteral("3");
        const QString numero = cem(g) < 95 ? (empresa ? cnpj(g) : cpf(g)) : QString();
        const QString endereco = s(um(logradouros, g)) + QStringLiteral(" ") + s(um(vias, g)) +
                                 QStringLiteral(", ") + QString::number(1 + cem(g) * 37 % 3000);
        const QString telefone =
            QStringLiteral("(") + s(cidade.ddd) + QStringLiteral(") ") +
            (empresa ? QStringLiteral("3") + digitos(g, 3) : QStringLiteral("9") + digitos(g, 4)) +
            QStringLiteral("-") + digitos(g, 4);
        const bool banco = cem(g) < 30;
        QVariantList p{
            cem(g) >= 8,                                                // blnAtivo
            QVariant(QStringLiteral("C%1").arg(i, 6, 10, QChar(u'0'))), // every one numbered
            empresa,
            nome,
            nascimento,
            strTipo,
            numero,
            cem(g) < 50 ? QVariant(digitos(g, empresa ? 12 : 9)) : nulo, // strIeRg
            nulo,                                                        // strDocs
            endereco,
            cem(g) < 85 ? QVariant(s(um(bairros, g))) : nulo,
            s(cidade.nome),
            s(cidade.uf),
            digitos(g, 5) + QStringLiteral("-") + digitos(g, 3),
            telefone,
            contato.isEmpty() ? nulo : QVariant(contato),
            email,
            site.isEmpty() ? nulo : QVariant(site),
            banco ? QVariant(s(um(bancos, g))) : nulo,
            banco ? QVariant(digitos(g, 4)) : nulo,
            banco ? QVariant(digitos(g, 5) + QStringLiteral("-") + digitos(g, 1)) : nulo,
            cem(g) < 10 ? QVariant(QStringLiteral("Cliente desde %1.\r\nPrefere contato por "
                                                  "e-mail.")
                                       .arg(1995 + cem(g) % 30))
                        : nulo,
            DobrarTexto(nome),
            DobrarTexto(s(cidade.nome))};
        comandos.append(Comando{insercao, p});
        if (comandos.size() == Lote) {
            ExecutarTransacao(comandos, BancoClientes);
            comandos.clear();
        }
    }
    if (!comandos.isEmpty())
        ExecutarTransacao(comandos, BancoClientes);
}
