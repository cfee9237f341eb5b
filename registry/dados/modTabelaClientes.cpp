#include "modTabelaClientes.h"

#include "modColunasBusca.h"
#include "modDados.h"
#include "modDisco.h"
#include "modEsquema.h"
#include "modSistema.h"
#include "modTexto.h"
#include "servidor/ConexaoServidor.h"

#include <QFile>
#include <QMutex>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The 22 names stand in the order of the 22 values in ParametrosCliente. A new column must enter
// both at the same place, or values land in the wrong columns. intID is left out, as it only
// serves to find the row.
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
    // A null counts as false, and any number but 0 as true.
    return !v.isNull() && v.toLongLong() != 0;
}

} // namespace

QVariantList ParametrosCliente(const DadosCliente& d)
{
    // Name, type, CNPJ/CPF, address, city and state are passed as they are, so an empty one stays
    // empty text; the other texts become null. An invalid birth date becomes null too, which the
    // birthday filter leaves out.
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

namespace
{

DadosCliente dadosDe(const RecordSet& rs)
{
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

} // namespace

DadosCliente DadosClienteDaLinha(const RecordSet& rs)
{
    return dadosDe(rs);
}

namespace
{

std::optional<LeituraCliente> lerGravado(int intID)
{
    const RecordSet rs = AbrirRegistros(QStringLiteral("Select * from Clientes where intID = ?"),
                                        BancoClientes, {intID});
    if (rs.Eof())
        return std::nullopt;
    LeituraCliente l{dadosDe(rs), {}};
    for (const char* c : ColunasGravadas)
        l.gravado << rs.Campo(QLatin1String(c));
    return l;
}

const char* const NomesCampos[] = {"Ativo",
                                   "Código",
                                   "Pessoa",
                                   "Nome",
                                   "Data de Nascimento",
                                   "Tipo",
                                   "CNPJ/CPF",
                                   "IE/RG",
                                   "Docs",
                                   "Endereço",
                                   "Bairro",
                                   "Cidade",
                                   "Estado",
                                   "CEP",
                                   "Telefones",
                                   "Contato",
                                   "E-mail",
                                   "Site",
                                   "Banco",
                                   "Agência",
                                   "Conta",
                                   "Informações Extras"};
static_assert(std::size(NomesCampos) == std::size(ColunasGravadas));

} // namespace

std::optional<DadosCliente> LerCliente(int intID)
{
    const std::optional<LeituraCliente> l = lerGravado(intID);
    if (!l)
        return std::nullopt;
    return l->dados;
}

std::optional<LeituraCliente> LerClienteGravado(int intID)
{
    return lerGravado(intID);
}

QString NomeCampoCliente(int coluna)
{
    return coluna >= 0 && coluna < int(std::size(NomesCampos))
               ? QString::fromUtf8(NomesCampos[coluna])
               : QString();
}

void CopiarColunaCliente(DadosCliente& d, const DadosCliente& o, int coluna)
{
    switch (coluna) {
    case 0:
        d.ativo = o.ativo;
        break;
    case 1:
        d.codigo = o.codigo;
        break;
    case 2:
        d.empresa = o.empresa;
        break;
    case 3:
        d.nome = o.nome;
        break;
    case 4:
        d.nascimento = o.nascimento;
        break;
    case 5:
        d.tipo = o.tipo;
        break;
    case 6:
        d.cnpjCpf = o.cnpjCpf;
        break;
    case 7:
        d.ieRg = o.ieRg;
        break;
    case 8:
        d.docs = o.docs;
        break;
    case 9:
        d.endereco = o.endereco;
        break;
    case 10:
        d.bairro = o.bairro;
        break;
    case 11:
        d.cidade = o.cidade;
        break;
    case 12:
        d.estado = o.estado;
        break;
    case 13:
        d.cep = o.cep;
        break;
    case 14:
        d.telefones = o.telefones;
        break;
    case 15:
        d.contato = o.contato;
        break;
    case 16:
        d.email = o.email;
        break;
    case 17:
        d.site = o.site;
        break;
    case 18:
        d.banco = o.banco;
        break;
    case 19:
        d.agencia = o.agencia;
        break;
    case 20:
        d.conta = o.conta;
        break;
    case 21:
        d.extras = o.extras;
        break;
    default:
        break;
    }
}

QList<int> ColunasDiferentes(const DadosCliente& a, const DadosCliente& b)
{
    const QVariantList va = ParametrosCliente(a);
    const QVariantList vb = ParametrosCliente(b);
    QList<int> r;
    for (int i = 0; i < int(va.size()); ++i)
        if (va.at(i) != vb.at(i))
            r << i;
    return r;
}

AlteracaoCliente AlterarCliente(int intID, const LeituraCliente& lido, const DadosCliente& novo)
{
    const QList<int> mudadas = ColunasDiferentes(novo, lido.dados);
    if (mudadas.isEmpty()) {
        if (!lerGravado(intID))
            return {AlteracaoCliente::Excluido, std::nullopt, {}};
        return {};
    }
    const QVariantList valores = ParametrosCliente(novo);
    QStringList atribuicoes;
    QVariantList parametros;
    for (int i : mudadas) {
        atribuicoes << QLatin1String(ColunasGravadas[i]) + QStringLiteral(" = ?");
        parametros << valores.at(i);
    }
    if (novo.nome != lido.dados.nome) {
        atribuicoes << QStringLiteral("strNomeOrdem = ?");
        parametros << DobrarTexto(novo.nome);
    }
    if (novo.cidade != lido.dados.cidade) {
        atribuicoes << QStringLiteral("strCidadeBusca = ?");
        parametros << DobrarTexto(novo.cidade);
    }

    QVariantList base = lido.gravado;
    AlteracaoCliente r{AlteracaoCliente::Conflito, std::nullopt, {}};
    // A second try only when the columns hold again what was read (changed and changed
    // back in between).
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        QStringList condicoes{QStringLiteral("intID = ?")};
        QVariantList antigos{intID};
        for (int i : mudadas) {
            const QString coluna = QLatin1String(ColunasGravadas[i]);
            // The value as the engine returned it, so that it compares equal to itself.
            const QVariant antigo = base.value(i);
            if (antigo.isNull()) {
                condicoes << coluna + QStringLiteral(" is null");
            } else {
                condicoes << coluna + QStringLiteral(" = ?");
                antigos << antigo;
            }
        }
        const QString sql = QStringLiteral("Update Clientes set %1 where %2")
                                .arg(atribuicoes.join(QStringLiteral(", ")),
                                     condicoes.join(QStringLiteral(" and ")));
        if (ExecutarComando(sql, BancoClientes, QVariantList(parametros) << antigos) > 0)
            return {};
        r.atual = lerGravado(intID);
        if (!r.atual)
            return {AlteracaoCliente::Excluido, std::nullopt, {}};
        r.conflitos.clear();
        for (int i : mudadas)
            if (r.atual->gravado.value(i) != lido.gravado.value(i))
                r.conflitos << i;
        if (!r.conflitos.isEmpty())
            return r;
        base = r.atual->gravado;
    }
    r.conflitos = mudadas;
    return r;
}

QString UltimoCodigoCliente()
{
    // Takes the active row with the highest intID, whose code need not be the highest one.
    // Customers without a code are passed over, so an empty result means that no active customer
    // has one.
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
    colunas << QStringLiteral("strNomeOrdem") << QStringLiteral("strCidadeBusca");
    marcas << QStringLiteral("?") << QStringLiteral("?");
    const QString sql =
        QStringLiteral("Insert into Clientes (%1) values (%2)")
            .arg(colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
    ExecutarComando(sql, BancoClientes,
                    ParametrosCliente(dados)
                        << DobrarTexto(dados.nome) << DobrarTexto(dados.cidade));
}

bool AtualizarCliente(int intID, const DadosCliente& dados)
{
    QStringList atribuicoes;
    for (const char* c : ColunasGravadas)
        atribuicoes << QStringLiteral("%1 = ?").arg(QLatin1String(c));
    atribuicoes << QStringLiteral("strNomeOrdem = ?") << QStringLiteral("strCidadeBusca = ?");
    QVariantList parametros = ParametrosCliente(dados);
    parametros << DobrarTexto(dados.nome) << DobrarTexto(dados.cidade) << intID;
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
    // A server's schema is made whole with the columns, the indexes and a trigger that
    // fills the folded texts; the statements below are the directory engine's own.
    if (ModoServidor())
        return;
    try {
        AtualizarColunasBusca();
        // And the record of imports (a server gets it from norvelta-admin atualizar-base).
        GarantirTabelasNovas();
    } catch (const ErroBanco&) {
    }
    GarantirCodigoUnico();
    CompletarOrdemNomes();
}

void GarantirTabelasNovas()
{
    for (const char* t : {"Importacoes", "ImportacoesClientes"})
        ExecutarComando(DdlTabela(TabelaEsquemaDe(QLatin1String(t)), false, true), BancoClientes);
    ExecutarComando(DdlIndice(IndiceCnpjCpf(), QStringLiteral("Clientes"), false, true),
                    BancoClientes);
}

bool GarantirCodigoUnico()
{
    // The server gets the index from norvelta-admin atualizar-base: a workstation's role
    // does not own the table.
    if (ModoServidor())
        return true;
    try {
        ExecutarComando(DdlIndice(IndiceCodigoAtivo(), QStringLiteral("Clientes"), false, true),
                        BancoClientes);
        return true;
    } catch (const ErroBanco&) {
        // A file that already holds a code twice among active records (or that cannot be
        // written) stays as it is and opens: the save's own check still guards new codes.
        return false;
    }
}

namespace
{

// One committed state of the customers' file. Every transaction that writes it, from
// this program or another, changes the file (the header's change counter, and the time
// of the last write) or, in log mode, its "-wal" file; another file renamed in has
// another inode while the old one is still held open.
struct EstadoClientes {
    QString caminho;
    EstadoArquivo arquivo;
    QByteArray cabecalho;
    bool temLog = false;
    QByteArray cabecalhoLog;
    EstadoArquivo log;
    bool operator==(const EstadoClientes&) const = default;
};

// The first bytes of a file and what stat says of it; false when it is not there.
bool lerComeco(const QByteArray& nome, qsizetype bytes, struct stat& st, QByteArray& comeco)
{
    const int fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    comeco.resize(bytes);
    const ssize_t lidos = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                              ? ::pread(fd, comeco.data(), size_t(bytes), 0)
                              : -1;
    ::close(fd);
    if (lidos < 0)
        return false;
    comeco.truncate(lidos);
    return true;
}

std::optional<EstadoClientes> estadoClientes()
{
    EstadoClientes e;
    e.caminho = CaminhoBanco(BancoClientes);
    const QByteArray nome = QFile::encodeName(e.caminho);
    struct stat st {
    };
    // The header holds the change counter (encrypted along with page 1 in a protected
    // file, whose bytes then change as a whole): file times are only as fine as the
    // kernel's tick.
    if (!lerComeco(nome, 100, st, e.cabecalho))
        return std::nullopt;
    e.arquivo = EstadoDe(st);
    struct stat log {
    };
    // The log's header gets new salts each time the log starts over.
    if (lerComeco(nome + "-wal", 32, log, e.cabecalhoLog)) {
        e.temLog = true;
        e.log = EstadoDe(log);
    }
    return e;
}

// The state in which the file was last found with every name folded.
struct OrdemCompleta {
    QMutex trava;
    std::optional<EstadoClientes> estado;
};

OrdemCompleta& ordemCompleta()
{
    static OrdemCompleta o;
    return o;
}

} // namespace

void CompletarOrdemNomes()
{
    // On a file, the check runs once per state of it: a search on a file nobody wrote
    // since finds nothing to complete. (A server's trigger fills the column; its check
    // stays as it was.)
    std::optional<EstadoClientes> estado;
    if (!ModoServidor()) {
        estado = estadoClientes();
        OrdemCompleta& o = ordemCompleta();
        const QMutexLocker trava(&o.trava);
        if (estado && o.estado == estado)
            return;
    }
    try {
        // The index holds the rows without a folded name first: finding none costs nothing.
        if (!AbrirRegistros(QStringLiteral("Select intID from Clientes where strNomeOrdem is "
                                           "null limit 1"),
                            BancoClientes)
                 .Eof())
            ExecutarComando(QStringLiteral("Update Clientes set strNomeOrdem = dobrar(strNome) "
                                           "where strNomeOrdem is null"),
                            BancoClientes);
        else if (estado) {
            // Taken before the check: a write since then makes the next call check again.
            OrdemCompleta& o = ordemCompleta();
            const QMutexLocker trava(&o.trava);
            o.estado = estado;
        }
    } catch (const ErroBanco&) {
    }
}
