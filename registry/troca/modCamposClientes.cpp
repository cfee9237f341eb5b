/*
 * Holds the one table that ties each customer column to its heading, width and form, together with
 * the words that stand for coded values. The table is built on first use and then shared
 * unchanged, so references and pointers into it stay valid until the program ends. Its order
 * matters beyond display: the export selects the columns in this order and reads them back by
 * position.
 */
#include "modCamposClientes.h"

#include "modEsquema.h"

const std::vector<CampoCliente>& CamposClientes()
{
    using F = FormaCampo;
    // Inserting or moving an entry shifts the positions the export reads. Its cell length message
    // takes the customer's name from position 4, which is strNome: intID 0, blnAtivo 1, strCodigo
    // 2, blnEmpresa 3, strNome 4.
    static const std::vector<CampoCliente> campos = [] {
        std::vector<CampoCliente> c{
            {QStringLiteral("intID"), QStringLiteral("ID"), 0, F::Inteiro},
            {QStringLiteral("blnAtivo"), QStringLiteral("Ativo"), 0, F::Ativo},
            {QStringLiteral("strCodigo"), QStringLiteral("Código"), 0, F::Numeral},
            {QStringLiteral("blnEmpresa"), QStringLiteral("Pessoa"), 0, F::Empresa},
            {QStringLiteral("strNome"), QStringLiteral("Nome"), 0, F::Texto},
            {QStringLiteral("datNascimento"), QStringLiteral("Nasc."), 0, F::Data},
            {QStringLiteral("strTipo"), QStringLiteral("Tipo"), 0, F::Tipo},
            {QStringLiteral("strCnpjCpf"), QStringLiteral("CNPJ/CPF"), 0, F::Numeral},
            {QStringLiteral("strIeRg"), QStringLiteral("IE/RG"), 0, F::Numeral},
            {QStringLiteral("strDocs"), QStringLiteral("Docs."), 0, F::Numeral},
            {QStringLiteral("strEndereco"), QStringLiteral("Endereço"), 0, F::Texto},
            {QStringLiteral("strBairro"), QStringLiteral("Bairro"), 0, F::Texto},
            {QStringLiteral("strCidade"), QStringLiteral("Cidade"), 0, F::Texto},
            {QStringLiteral("strEstado"), QStringLiteral("Estado"), 0, F::Estado},
            {QStringLiteral("strCep"), QStringLiteral("CEP"), 0, F::Numeral},
            {QStringLiteral("strTelefones"), QStringLiteral("Telefones"), 0, F::Numeral},
            {QStringLiteral("strContato"), QStringLiteral("Contato"), 0, F::Texto},
            {QStringLiteral("strEmail"), QStringLiteral("Email"), 0, F::Texto},
            {QStringLiteral("strSite"), QStringLiteral("WebSite"), 0, F::Texto},
            {QStringLiteral("strBanco"), QStringLiteral("Banco"), 0, F::Numeral},
            {QStringLiteral("strAgencia"), QStringLiteral("Agência"), 0, F::Numeral},
            {QStringLiteral("strConta"), QStringLiteral("C/C."), 0, F::Numeral},
            {QStringLiteral("strExtras"), QStringLiteral("Extras"), 0, F::Texto},
        };
        // The widths are the table's own.
        for (CampoCliente& campo : c)
            campo.largura = LarguraCliente(campo.coluna);
        return c;
    }();
    return campos;
}

// The pointer leads into the shared table, so the caller neither frees nor copies it. "STRNOME"
// finds the entry of strNome.
const CampoCliente* CampoDaColuna(const QString& coluna)
{
    for (const CampoCliente& c : CamposClientes())
        if (c.coluna.compare(coluna, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString TextoAtivo(bool ativo)
{
    return ativo ? QStringLiteral("Ativo") : QStringLiteral("Desativado");
}

QString TextoEmpresa(bool empresa)
{
    return empresa ? QStringLiteral("Jurídica") : QStringLiteral("Física");
}

// Everything but "1" and "2" gets the combined word, an empty text included; the export handles
// null before it calls this.
QString TextoTipo(const QString& tipo)
{
    if (tipo == QLatin1String("1"))
        return QStringLiteral("Cliente");
    if (tipo == QLatin1String("2"))
        return QStringLiteral("Fornecedor");
    return QStringLiteral("Cliente/Fornecedor");
}

// Split once on single spaces into 27 codes in alphabetical order. The space that ends the first
// literal keeps PA and PB apart.
const QStringList& SiglasEstados()
{
    static const QStringList siglas = QStringLiteral("AC AL AM AP BA CE DF ES GO MA MG MS MT PA "
                                                     "PB PE PI PR RJ RN RO RR RS SC SE SP TO")
                                          .split(u' ');
    return siglas;
}
