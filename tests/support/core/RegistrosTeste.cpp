/*
 * Puts rows straight into the test databases, reads them back and makes writes fail on demand. The
 * builders ClienteTeste and UsuarioTeste keep a map from column to value, which Insercao turns
 * into a parameterised Comando for the insert functions to run. Clients go to BancoClientes, users
 * and rights to BancoSistema. Where the SQL of the two engines differs, MotorServidor() chooses
 * between the file database and the PostgreSQL form.
 */
#include "RegistrosTeste.h"

#include "ServidorPostgresTeste.h"
#include "servidor/modDialeto.h"

#include <QFile>
#include <QtTest>

#include "SuporteTestes.h"
#include "modSistema.h"

#include <QTest>

namespace
{

// "insert into <tabela> (a, b) values (?, ?)" with the values in the same order.
Comando Insercao(const QString& tabela, const QMap<QString, QVariant>& colunas)
{
    QStringList nomes, marcas;
    QVariantList valores;
    // One pass over the map keeps names, marks and values in step. QMap goes in key order, so a
    // plain user gives (blnAtivo, strNome) whatever the order of the setters.
    for (auto c = colunas.cbegin(); c != colunas.cend(); ++c) {
        nomes << c.key();
        marcas << QStringLiteral("?");
        valores << c.value();
    }
    // Only the values are bound; table and column names are joined into the text, so they must be
    // plain identifiers.
    return {QStringLiteral("insert into ") + tabela + QStringLiteral(" (") +
                nomes.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                marcas.join(QStringLiteral(", ")) + QStringLiteral(")"),
            valores};
}

int UltimoId(const QString& tabela, const QString& banco)
{
    // This is the id of the row just inserted only while new ids are the highest: with ids 1 and 9
    // present, adding 5 by hand still gives 9.
    return AbrirRegistros(QStringLiteral("select max(intID) from ") + tabela, banco)
        .Campo(0)
        .toInt();
}

} // namespace

ClienteTeste::ClienteTeste(const QString& nome)
{
    // A column that is neither listed here nor set later stays out of the insert and gets the
    // table's default.
    m_colunas = {{QStringLiteral("strNome"), nome},
                 {QStringLiteral("blnAtivo"), true},
                 {QStringLiteral("blnEmpresa"), false},
                 {QStringLiteral("strTipo"), QStringLiteral("1")},
                 {QStringLiteral("strCnpjCpf"), QStringLiteral("")},
                 {QStringLiteral("strEndereco"), QStringLiteral("Rua das Flores, 10")},
                 {QStringLiteral("strCidade"), QStringLiteral("Santos")},
                 {QStringLiteral("strEstado"), QStringLiteral("SP")}};
}

// Empty text becomes a null value, so the insert names the column and stores NULL, which is not
// the same as leaving the column out.
ClienteTeste& ClienteTeste::opcional(const QString& coluna, const QString& valor)
{
    m_colunas[coluna] = valor.isEmpty() ? QVariant() : QVariant(valor);
    return *this;
}

ClienteTeste& ClienteTeste::ativo(bool valor)
{
    m_colunas[QStringLiteral("blnAtivo")] = valor;
    return *this;
}

ClienteTeste& ClienteTeste::codigo(const QString& valor)
{
    return opcional(QStringLiteral("strCodigo"), valor);
}

ClienteTeste& ClienteTeste::empresa(bool valor)
{
    m_colunas[QStringLiteral("blnEmpresa")] = valor;
    return *this;
}

// The QVariant goes in unchanged, so a test can also pass a null or a value that is not a date.
ClienteTeste& ClienteTeste::nascimento(const QVariant& valor)
{
    m_colunas[QStringLiteral("datNascimento")] = valor;
    return *this;
}

ClienteTeste& ClienteTeste::tipo(const QString& valor)
{
    m_colunas[QStringLiteral("strTipo")] = valor;
    return *this;
}

ClienteTeste& ClienteTeste::cnpjCpf(const QString& valor)
{
    // The opposite of opcional: a null string is turned into empty text.
    m_colunas[QStringLiteral("strCnpjCpf")] = valor.isNull() ? QStringLiteral("") : valor;
    return *this;
}

ClienteTeste& ClienteTeste::ieRg(const QString& valor)
{
    return opcional(QStringLiteral("strIeRg"), valor);
}

// Kept as given, so empty text stays empty text and does not become NULL.
ClienteTeste& ClienteTeste::endereco(const QString& valor)
{
    m_colunas[QStringLiteral("strEndereco")] = valor;
    return *this;
}

ClienteTeste& ClienteTeste::bairro(const QString& valor)
{
    return opcional(QStringLiteral("strBairro"), valor);
}

ClienteTeste& ClienteTeste::cidade(const QString& valor)
{
    m_colunas[QStringLiteral("strCidade")] = valor;
    return *this;
}

ClienteTeste& ClienteTeste::estado(const QString& valor)
{
    m_colunas[QStringLiteral("strEstado")] = valor;
    return *this;
}

ClienteTeste& ClienteTeste::cep(const QString& valor)
{
    return opcional(QStringLiteral("strCep"), valor);
}

ClienteTeste& ClienteTeste::telefones(const QString& valor)
{
    return opcional(QStringLiteral("strTelefones"), valor);
}

ClienteTeste& ClienteTeste::contato(const QString& valor)
{
    return opcional(QStringLiteral("strContato"), valor);
}

ClienteTeste& ClienteTeste::email(const QString& valor)
{
    return opcional(QStringLiteral("strEmail"), valor);
}

ClienteTeste& ClienteTeste::site(const QString& valor)
{
    return opcional(QStringLiteral("strSite"), valor);
}

ClienteTeste& ClienteTeste::extras(const QString& valor)
{
    return opcional(QStringLiteral("strExtras"), valor);
}

QString ClienteTeste::nome() const
{
    return m_colunas.value(QStringLiteral("strNome")).toString();
}

Comando ClienteTeste::insercao() const
{
    return Insercao(QStringLiteral("Clientes"), m_colunas);
}

int InserirClienteTeste(const ClienteTeste& cliente)
{
    const Comando c = cliente.insercao();
    ExecutarComando(c.sql, BancoClientes, c.parametros);
    return UltimoId(QStringLiteral("Clientes"), BancoClientes);
}

void InserirClientesTeste(const QList<ClienteTeste>& clientes)
{
    // All the inserts go in one ExecutarTransacao call and no ids come back; use
    // InserirClienteTeste when the id matters.
    QList<Comando> comandos;
    comandos.reserve(clientes.size());
    for (const ClienteTeste& c : clientes)
        comandos << c.insercao();
    ExecutarTransacao(comandos, BancoClientes);
}

UsuarioTeste::UsuarioTeste(const QString& nome)
{
    m_colunas = {{QStringLiteral("strNome"), nome}, {QStringLiteral("blnAtivo"), true}};
}

// Without this call intID is not in the insert and the database numbers the row.
UsuarioTeste& UsuarioTeste::id(int valor)
{
    m_colunas[QStringLiteral("intID")] = valor;
    return *this;
}

UsuarioTeste& UsuarioTeste::ativo(bool valor)
{
    m_colunas[QStringLiteral("blnAtivo")] = valor;
    return *this;
}

UsuarioTeste& UsuarioTeste::senha(const QVariant& valor)
{
    m_colunas[QStringLiteral("strSenha")] = valor;
    return *this;
}

Comando UsuarioTeste::insercao() const
{
    return Insercao(QStringLiteral("Usuarios"), m_colunas);
}

int InserirUsuarioTeste(const UsuarioTeste& usuario)
{
    const Comando c = usuario.insercao();
    ExecutarComando(c.sql, BancoSistema, c.parametros);
    return UltimoId(QStringLiteral("Usuarios"), BancoSistema);
}

void InserirDireitoTeste(int idUsuario, const QString& modulo, bool novo, bool ler, bool alterar)
{
    // The module's id is looked up by name inside the insert itself, so the parameters follow the
    // text: user, the three flags, then the module name.
    const int linhas = ExecutarComando(
        QStringLiteral("insert into Acessos (intIDUsuario, intIDModulo, blnNovo, blnLer, "
                       "blnAlterar) select ?, intID, ?, ?, ? from Modulos where strModulo = ?"),
        BancoSistema, {idUsuario, novo, ler, alterar, modulo});
    // An unknown module selects no row, which is no SQL error, so only the row count shows it.
    // QVERIFY2 returns from this function alone; the calling test goes on.
    QVERIFY2(linhas == 1, qPrintable(QStringLiteral("módulo ausente: ") + modulo));
}

void PrepararPainel(const InstalacaoTeste& inst, int usuario, bool comClientes, bool comSeguranca,
                    const QString& direitos)
{
    if (comClientes)
        inst.instalarPrograma(QStringLiteral("Clientes"));
    if (comSeguranca)
        inst.instalarPrograma(QStringLiteral("Seguranca"));
    // User 1 is not inserted here, so it must exist already. Any other number is added with that
    // id before the right that refers to it.
    if (usuario != 1)
        InserirUsuarioTeste(UsuarioTeste(QStringLiteral("Usuário %1").arg(usuario)).id(usuario));
    // L gives blnLer alone and N blnNovo alone, both on Clientes; O gives both on Seguranca. Empty
    // text adds no right, and any other text fails the test.
    if (direitos == QStringLiteral("L"))
        InserirDireitoTeste(usuario, QStringLiteral("Clientes"), false, true);
    else if (direitos == QStringLiteral("N"))
        InserirDireitoTeste(usuario, QStringLiteral("Clientes"), true, false);
    else if (direitos == QStringLiteral("O"))
        InserirDireitoTeste(usuario, QStringLiteral("Seguranca"), true, true);
    else
        QVERIFY2(direitos.isEmpty(), qPrintable(direitos));
}

int ContarLinhas(const QString& tabela, const QString& banco)
{
    return AbrirRegistros(QStringLiteral("select count(*) from ") + tabela, banco).Campo(0).toInt();
}

// Takes the first column of each row in the order the query gives, so a comparison with a fixed
// list needs an order by. NULL comes out as 0.
QList<int> Numeros(const QString& sql, const QString& banco)
{
    QList<int> r;
    for (RecordSet rs = AbrirRegistros(sql, banco); !rs.Eof(); rs.MoveNext())
        r << rs.Campo(0).toInt();
    return r;
}

QStringList Textos(const QString& sql, const QString& banco)
{
    QStringList r;
    for (RecordSet rs = AbrirRegistros(sql, banco); !rs.Eof(); rs.MoveNext())
        r << rs.Campo(0).toString();
    return r;
}

QString RecusarEscritaTeste(const QString& tabela, const QString& evento, const QString& mensagem,
                            const QString& banco, const QString& condicao)
{
    // The counter lasts for the whole run, so several refusals can stand at once as recusar1,
    // recusar2 and so on.
    static int n = 0;
    const QString nome = QStringLiteral("recusar%1").arg(++n);
    if (!MotorServidor()) {
        // Abort undoes the refused statement and leaves an open transaction to the caller. The
        // message goes between single quotes, so it must not contain one.
        ExecutarComando(
            QStringLiteral("Create Trigger %1 Before %2 On %3 %4 Begin Select "
                           "Raise(Abort, '%5'); End")
                .arg(nome, evento, tabela,
                     condicao.isEmpty() ? QString() : QStringLiteral("When ") + condicao, mensagem),
            banco);
        return nome;
    }
    // A PostgreSQL trigger can only call a function, so the function is made first, under the same
    // name. Without a condition the test is true and each row is refused; otherwise Return New
    // lets other inserted or updated rows through.
    ExecutarComando(
        QStringLiteral("Create Function %1() Returns trigger Language plpgsql As "
                       "$f$ Begin If %2 Then Raise Exception '%3'; End If; "
                       "Return New; End $f$")
            .arg(nome, condicao.isEmpty() ? QStringLiteral("true") : condicao, mensagem),
        banco);
    ExecutarComando(QStringLiteral("Create Trigger %1 Before %2 On %3 For Each Row Execute "
                                   "Function %1()")
                        .arg(nome, evento, tabela),
                    banco);
    return nome;
}

void PermitirEscritaTeste(const QString& gatilho, const QString& tabela, const QString& banco)
{
    // PostgreSQL trigger names belong to their table, so the drop must name it; SQLite's do not.
    // On the server the function behind the trigger stays.
    ExecutarComando(MotorServidor() ? QStringLiteral("Drop Trigger %1 On %2").arg(gatilho, tabela)
                                    : QStringLiteral("Drop Trigger %1").arg(gatilho),
                    banco);
}

void RemoverBancoTeste(const QString& banco)
{
    if (!MotorServidor()) {
        // remove() is also false when the file does not exist, so a wrong name fails here.
        QVERIFY(QFile::remove(CaminhoBanco(banco)));
        return;
    }
    // PostgreSQL refuses to drop a schema that still holds tables unless Cascade is given.
    ExecutarComando(QStringLiteral("Drop Schema %1 Cascade").arg(Dialeto::EsquemaDoBanco(banco)),
                    banco);
}
