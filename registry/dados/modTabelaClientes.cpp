#include "modTabelaClientes.h"

#include "modDados.h"
#include "modSistema.h"
#include "modTexto.h"
#include "servidor/ConexaoServidor.h"

namespace
{

const char* const ColunasGravadas[] = {
    "blnAtivo",   "strCodigo",  "blnEmpresa",   "strNome",     "datNascimento", "strTipo",
    "strCnpjCpf", "strIeRg",    "strDocs",      "strEndereco", "strBairro",     "strCidade",
    "strEstado",  "strCep",     "strTelefones", "strContato",  "strEmail",      "strSite",
    "strBanco",   "strAgencia", "strConta",     "strExtras"};

QVariant textoOuNulo(const QString& texto)
{
    return texto.isEmpty() ? QVariant() : QVariant(texto);
}

QString texto(const RecordSet& rs, const char* coluna)
{
    const QVariant v = rs.Campo(QLatin1String(coluna));
    return v.isNull() ? QString() : v.toString();
}

bool verdadeiro(const RecordSet& rs, const char* coluna)
{
    const QVariant v = rs.Campo(QLatin1String(coluna));
    return !v.isNull() && v.toLongLong() != 0;
}

} // namespace

QVariantList ParametrosCliente(const DadosCliente& d)
{
    return {d.ativo,
            textoOuNulo(d.codigo),
            d.empresa,
            d.nome,
            d.nascimento.isValid() ? QVariant(d.nascimento) : QVariant(),
            d.tipo,
            d.cnpjCpf,
            textoOuNulo(d.ieRg),
            textoOuNulo(d.docs),
            d.endereco,
            textoOuNulo(d.bairro),
            d.cidade,
            d.estado,
            textoOuNulo(d.cep),
            textoOuNulo(d.telefones),
            textoOuNulo(d.contato),
            textoOuNulo(d.email),
            textoOuNulo(d.site),
            textoOuNulo(d.banco),
            textoOuNulo(d.agencia),
            textoOuNulo(d.conta),
            textoOuNulo(d.extras)};
}

std::optional<DadosCliente> LerCliente(int intID)
{
    const RecordSet rs = AbrirRegistros(QStringLiteral("Select * from Clientes where intID = ") +
                                            QString::number(intID),
                                        BancoClientes);
    if (rs.Eof())
        return std::nullopt;
    DadosCliente d;
    d.ativo = verdadeiro(rs, "blnAtivo");
    d.codigo = texto(rs, "strCodigo");
    d.empresa = verdadeiro(rs, "blnEmpresa");
    d.nome = texto(rs, "strNome");
    d.nascimento = QDate::fromString(texto(rs, "datNascimento").left(10), Qt::ISODate);
    d.tipo = texto(rs, "strTipo");
    d.cnpjCpf = texto(rs, "strCnpjCpf");
    d.ieRg = texto(rs, "strIeRg");
    d.docs = texto(rs, "strDocs");
    d.endereco = texto(rs, "strEndereco");
    d.bairro = texto(rs, "strBairro");
    d.cidade = texto(rs, "strCidade");
    d.estado = texto(rs, "strEstado");
    d.cep = texto(rs, "strCep");
    d.telefones = texto(rs, "strTelefones");
    d.contato = texto(rs, "strContato");
    d.email = texto(rs, "strEmail");
    d.site = texto(rs, "strSite");
    d.banco = texto(rs, "strBanco");
    d.agencia = texto(rs, "strAgencia");
    d.conta = texto(rs, "strConta");
    d.extras = texto(rs, "strExtras");
    return d;
}

QString UltimoCodigoCliente()
{
    const RecordSet rs = AbrirRegistros(
        QStringLiteral("Select strCodigo from Clientes where blnAtivo = 1 and strCodigo is not "
                       "null order by intID desc limit 1"),
        BancoClientes);
    return rs.Eof() ? QString() : texto(rs, "strCodigo");
}

QString NomeComCodigo(const QString& codigo, int excetoId)
{
    // On a server the check goes through a narrow function: a user may add customers
    // without the right to read them.
    if (ModoServidor()) {
        const RecordSet rs = AbrirRegistros(QStringLiteral("Select nome_com_codigo(?, ?)"),
                                            BancoClientes, {codigo, excetoId});
        return rs.Eof() ? QString() : rs.Campo(0).toString();
    }
    QString sql =
        QStringLiteral("Select strNome from Clientes where blnAtivo = 1 and strCodigo = ?");
    QVariantList parametros{codigo};
    if (excetoId != 0) {
        sql += QStringLiteral(" and intID <> ?");
        parametros << excetoId;
    }
    sql += QStringLiteral(" order by intID limit 1");
    const RecordSet rs = AbrirRegistros(sql, BancoClientes, parametros);
    return rs.Eof() ? QString() : texto(rs, "strNome");
}

bool CnpjCpfCadastrado(const QString& numero)
{
    if (ModoServidor())
        return AbrirRegistros(QStringLiteral("Select cnpjcpf_cadastrado(?)"), BancoClientes,
                              {numero})
            .Campo(0)
            .toBool();
    const RecordSet rs =
        AbrirRegistros(QStringLiteral("Select intID from Clientes where strCnpjCpf = ? limit 1"),
                       BancoClientes, {numero});
    return !rs.Eof();
}

void InserirCliente(const DadosCliente& dados)
{
    QStringList colunas;
    QStringList marcas;
    for (const char* c : ColunasGravadas) {
        colunas << QLatin1String(c);
        marcas << QStringLiteral("?");
    }
    colunas << QStringLiteral("strNomeOrdem");
    marcas << QStringLiteral("?");
    const QString sql =
        QStringLiteral("Insert into Clientes (%1) values (%2)")
            .arg(colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
    ExecutarComando(sql, BancoClientes, ParametrosCliente(dados) << DobrarTexto(dados.nome));
}

bool AtualizarCliente(int intID, const DadosCliente& dados)
{
    QStringList atribuicoes;
    for (const char* c : ColunasGravadas)
        atribuicoes << QStringLiteral("%1 = ?").arg(QLatin1String(c));
    atribuicoes << QStringLiteral("strNomeOrdem = ?");
    QVariantList parametros = ParametrosCliente(dados);
    parametros << DobrarTexto(dados.nome) << intID;
    return ExecutarComando(QStringLiteral("Update Clientes set %1 where intID = ?")
                               .arg(atribuicoes.join(QStringLiteral(", "))),
                           BancoClientes, parametros) > 0;
}

int ExcluirCliente(int intID)
{
    return ExecutarComando(QStringLiteral("Delete from Clientes  Where intID = ") +
                               QString::number(intID),
                           BancoClientes);
}

void GarantirIndiceConsulta()
{
    // A server's schema is made whole with the column, the index and a trigger that fills
    // the folded name; the statements below are the directory engine's own.
    if (ModoServidor())
        return;
    try {
        // Databases made before the order column existed get it, with its index.
        const RecordSet colunas =
            AbrirRegistros(QStringLiteral("PRAGMA table_info(Clientes)"), BancoClientes);
        bool existe = false;
        for (RecordSet c = colunas; !c.Eof(); c.MoveNext())
            existe = existe ||
                     c.Campo(QStringLiteral("name")).toString() == QStringLiteral("strNomeOrdem");
        if (!existe)
            ExecutarComando(QStringLiteral("Alter table Clientes add column strNomeOrdem TEXT"),
                            BancoClientes);
        ExecutarComando(
            QStringLiteral("Create index if not exists idxClientesConsulta on Clientes "
                           "(strNomeOrdem, strNome, blnAtivo, strTipo, blnEmpresa, strCodigo, "
                           "strCnpjCpf, strCidade, strEstado, strTelefones, datNascimento)"),
            BancoClientes);
    } catch (const ErroBanco&) {
    }
    CompletarOrdemNomes();
}

void CompletarOrdemNomes()
{
    try {
        // The index holds the rows without a folded name first: finding none costs nothing.
        if (!AbrirRegistros(QStringLiteral("Select intID from Clientes where strNomeOrdem is "
                                           "null limit 1"),
                            BancoClientes)
                 .Eof())
            ExecutarComando(QStringLiteral("Update Clientes set strNomeOrdem = dobrar(strNome) "
                                           "where strNomeOrdem is null"),
                            BancoClientes);
    } catch (const ErroBanco&) {
    }
}
