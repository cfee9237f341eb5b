/*
 * Builds the customer listing: the selection that feeds it and the A4 layout that prints it.
 * ColunasListagem adds readable descriptions to the table's own columns, and the detail section
 * refers to them by name, so the select and the layout must change together. Both selection
 * functions complete the name ordering before they query. Either form of MontarRelatorioListagem
 * ends in the same layout, whether the rows are in memory or read from a source.
 */
#include "modListagem.h"

#include "dados/modTabelaClientes.h"
#include "modFiltrosRelatorio.h"

#include "modSistema.h"

#include <array>

namespace
{

// Version of the registry program shown in the listing's footer.
constexpr int VersaoClientes = 101;

// The else branches also catch nulls and unexpected codes: a strTipo other than '1' or '2' prints
// as "Cliente/Fornecedor", a null blnEmpresa as "Física" and a null blnAtivo as "Desativado".
const QString ColunasListagem =
    QStringLiteral("*, case when strTipo = '1' then 'Cliente' when strTipo = '2' then 'Fornecedor' "
                   "else 'Cliente/Fornecedor' end as strTipoDesc, "
                   "case when blnEmpresa = 1 then 'Jurídica' else 'Física' end as strEmpresaDesc, "
                   "case when blnAtivo = 1 then 'Ativo' else 'Desativado' end as strAtivoDesc");

// A bold caption, right-aligned by default so that it ends next to the value on its right. The
// height of 225 fits the closest rows of the detail, which are 227 twips apart (906 and 1133).
ItemRelatorio rotulo(const QString& nome, const QString& texto, int esquerda, int topo, int largura,
                     Qt::Alignment alinhamento = Qt::AlignRight)
{
    ItemRelatorio i = ItemRelatorio::Rotulo(nome, texto, esquerda, topo, largura, 225);
    i.negrito = true;
    i.alinhamento = alinhamento;
    return i;
}

// A value bound to a column, with the column name serving as the item name too. A name used here
// must exist in the source given to the report.
ItemRelatorio campo(const QString& coluna, int esquerda, int topo, int largura,
                    Qt::Alignment alinhamento = Qt::AlignLeft)
{
    ItemRelatorio i = ItemRelatorio::Campo(coluna, coluna, esquerda, topo, largura, 225);
    i.alinhamento = alinhamento;
    // Every value shows whole: a long one wraps and pushes the rows below it down.
    i.cresce = true;
    return i;
}

} // namespace

SelecaoClientes SelecaoListagem(const FiltroClientes& filtro, const QDate& hoje)
{
    // Must come before the selection is run, because the customers are ordered by the names
    // completed here.
    CompletarOrdemNomes();
    return MontarSelecaoClientes(filtro, ColunasListagem, 0, hoje);
}

// The completion has to come first here as well: FonteSelecaoClientes already runs a query while
// building the source, to learn its columns.
FonteRelatorio FonteListagem(const FiltroClientes& filtro, const QDate& hoje)
{
    CompletarOrdemNomes();
    return FonteSelecaoClientes(filtro, ColunasListagem, hoje);
}

QString IdentificacaoListagem()
{
    return QStringLiteral("Norvelta - versão ") + VersaoTexto(VersaoClientes);
}

// Wraps the rows in memory as a source, so that there is a single layout to maintain.
std::shared_ptr<Relatorio> MontarRelatorioListagem(const RecordSet& dados, const QString& empresa)
{
    return MontarRelatorioListagem(FonteRelatorio::DeRegistros(dados), empresa);
}

std::shared_ptr<Relatorio> MontarRelatorioListagem(const FonteRelatorio& dados,
                                                   const QString& empresa)
{
    auto r = std::make_shared<Relatorio>();
    r->titulo = TituloVisualizacaoListagem;
    // Set before the margins, which are worked out from the width of this paper.
    r->papel = QPageSize(QPageSize::A4);
    r->largura = LarguraRelatorioListagem;
    // The content is centred on A4: 11906 - 11580 leaves 163 twips on each side.
    r->margemEsquerda = (r->TamanhoPapel().width() - LarguraRelatorioListagem) / 2;
    r->margemDireita = r->margemEsquerda;
    // 567 twips are 1 cm, at the top and at the bottom.
    r->margemSuperior = 567;
    r->margemInferior = 567;

    SecaoRelatorio& cab = r->cabecalhoPagina;
    cab.nome = QStringLiteral("cabecalho");
    cab.altura = 465;
    // The title ends at 227 + 5045 = 5272, just short of the company name at 5329. That one ends
    // at 5329 + 6180 = 11509, the right edge shared by the widest detail fields.
    ItemRelatorio titulo = ItemRelatorio::Rotulo(
        QStringLiteral("lblTitulo"), QStringLiteral("Listagem de Clientes/Fornecedores"), 227, 90,
        5045, 300);
    titulo.tamanho = 12;
    titulo.negrito = titulo.italico = true;
    titulo.alinhamento = Qt::AlignHCenter;
    ItemRelatorio lblEmpresa =
        ItemRelatorio::Rotulo(QStringLiteral("lblEmpresa"), empresa, 5329, 140, 6180, 260);
    lblEmpresa.tamanho = 9.75;
    lblEmpresa.negrito = lblEmpresa.italico = true;
    lblEmpresa.alinhamento = Qt::AlignRight;
    lblEmpresa.codigos = false; // a company named "100%dez" stays as typed
    cab.itens << titulo << lblEmpresa
              << ItemRelatorio::Linha(QStringLiteral("linCabecalho"), 200, 415, 11300, 15);

    SecaoRelatorio& d = r->detalhe;
    d.nome = QStringLiteral("detalhe");
    // Five centimetres for a customer whose values all fit on one line; growing fields add to it.
    d.altura = 2835;
    ItemRelatorio dataNasc =
        campo(QStringLiteral("datNascimento"), 10033, 283, 1462, Qt::AlignHCenter);
    dataNasc.formato = QStringLiteral("dd/MM/yyyy");
    // Extras takes the last row and the full width, 1191 + 10318 = 11509. One line of it ends at
    // 2718, above the closing rule at 2777.
    ItemRelatorio extras = campo(QStringLiteral("strExtras"), 1191, 2493, 10318);
    // Extras running on over the next page are headed there by whose they are.
    std::array<ItemRelatorio, 2> nome{
        rotulo(QStringLiteral("lblNome"), QStringLiteral("Nome:"), 113, 340, 1021),
        campo(QStringLiteral("strNome"), 1191, 340, 9014)};
    for (ItemRelatorio& i : nome)
        i.repeteNaContinuacao = true;
    // Positions are twips from the section's corner. Captions of the first column end at or just
    // before 1134 and its values start at 1191, leaving about 1 mm between them. Items with the
    // same top form a row, so moving one row means changing each of its captions and values and
    // checking the rows below.
    d.itens << rotulo(QStringLiteral("lblCodigo"), QStringLiteral("Código:"), 113, 57, 1021)
            << campo(QStringLiteral("strCodigo"), 1191, 57, 2040)
            << rotulo(QStringLiteral("lblTipo"), QStringLiteral("Tipo:"), 3345, 57, 840)
            << campo(QStringLiteral("strTipoDesc"), 4252, 57, 2551)
            << campo(QStringLiteral("strEmpresaDesc"), 6860, 57, 1644)
            << campo(QStringLiteral("strAtivoDesc"), 8561, 57, 1247)
            << rotulo(QStringLiteral("lblNascimento"), QStringLiteral("Dt.Nascimento"), 9865, 57,
                      1642, Qt::AlignHCenter)
            << dataNasc << nome[0] << nome[1]
            << rotulo(QStringLiteral("lblCnpjCpf"), QStringLiteral("CNPJ/CPF:"), 57, 623, 1077)
            << campo(QStringLiteral("strCnpjCpf"), 1191, 623, 2040)
            << rotulo(QStringLiteral("lblIeRg"), QStringLiteral("IE/RG:"), 3345, 623, 850)
            << campo(QStringLiteral("strIeRg"), 4252, 623, 2551)
            << rotulo(QStringLiteral("lblDocs"), QStringLiteral("Docs.:"), 6917, 623, 840)
            << campo(QStringLiteral("strDocs"), 7824, 623, 3685)
            << rotulo(QStringLiteral("lblEndereco"), QStringLiteral("Endereço:"), 57, 906, 1077)
            << campo(QStringLiteral("strEndereco"), 1191, 906, 10318)
            << rotulo(QStringLiteral("lblBairro"), QStringLiteral("Bairro:"), 57, 1133, 1065)
            << campo(QStringLiteral("strBairro"), 1191, 1133, 2036)
            << rotulo(QStringLiteral("lblCidade"), QStringLiteral("Cidade:"), 3345, 1133, 850)
            << campo(QStringLiteral("strCidade"), 4252, 1133, 3855)
            << rotulo(QStringLiteral("lblEstado"), QStringLiteral("UF:"), 8165, 1133, 435)
            << campo(QStringLiteral("strEstado"), 8676, 1133, 525)
            << rotulo(QStringLiteral("lblCep"), QStringLiteral("CEP:"), 9299, 1133, 566)
            << campo(QStringLiteral("strCep"), 9923, 1133, 1575)
            << rotulo(QStringLiteral("lblTelefones"), QStringLiteral("Telefones:"), 57, 1417, 1065)
            << campo(QStringLiteral("strTelefones"), 1191, 1417, 5612)
            << rotulo(QStringLiteral("lblContato"), QStringLiteral("Contato:"), 6917, 1417, 850)
            << campo(QStringLiteral("strContato"), 7824, 1417, 3685)
            << rotulo(QStringLiteral("lblEmail"), QStringLiteral("Email:"), 397, 1700, 726)
            << campo(QStringLiteral("strEmail"), 1191, 1700, 10318)
            << rotulo(QStringLiteral("lblSite"), QStringLiteral("WebSite:"), 227, 1927, 895)
            << campo(QStringLiteral("strSite"), 1191, 1927, 10318)
            << rotulo(QStringLiteral("lblBanco"), QStringLiteral("Banco:"), 397, 2210, 726)
            << campo(QStringLiteral("strBanco"), 1191, 2210, 1984)
            << rotulo(QStringLiteral("lblAgencia"), QStringLiteral("Agência:"), 3289, 2210, 840)
            << campo(QStringLiteral("strAgencia"), 4195, 2210, 3288)
            << rotulo(QStringLiteral("lblConta"), QStringLiteral("Conta Corrente:"), 7654, 2210,
                      1636)
            << campo(QStringLiteral("strConta"), 9355, 2210, 2154)
            << rotulo(QStringLiteral("lblExtras"), QStringLiteral("Extras:"), 340, 2493, 794)
            << extras << ItemRelatorio::Linha(QStringLiteral("linDetalhe"), 170, 2777, 11300, 15);

    SecaoRelatorio& rod = r->rodapePagina;
    rod.nome = QStringLiteral("rodape");
    // The items start at 57 and are 225 high, so they end at 282, inside the section.
    rod.altura = 300;
    // Footer items share one line and the italic style, and differ in text, place and alignment.
    auto itemRodape = [](const QString& nome, const QString& texto, int esquerda, int largura,
                         Qt::Alignment alinhamento) {
        ItemRelatorio i = ItemRelatorio::Rotulo(nome, texto, esquerda, 57, largura, 225);
        i.italico = true;
        i.alinhamento = alinhamento;
        return i;
    };
    // The three items lie side by side: the first ends at 8901 before the date at 8956, which ends
    // at 10396 before the page numbers at 10543. Their codes stay switched on, unlike those of
    // lblEmpresa, so "%d", "%p" and "%P" are replaced in print.
    rod.itens << itemRodape(QStringLiteral("lblIdentificacao"), IdentificacaoListagem(), 1191, 7710,
                            Qt::AlignLeft)
              << itemRodape(QStringLiteral("lblData"), QStringLiteral("%d"), 8956, 1440,
                            Qt::AlignHCenter)
              << itemRodape(QStringLiteral("lblPaginas"), QStringLiteral("%p / %P"), 10543, 900,
                            Qt::AlignRight);
    // The source must carry the computed columns as well, such as strTipoDesc and strAtivoDesc,
    // since the detail fields ask for them by name.
    r->DefinirFonte(dados);
    return r;
}
