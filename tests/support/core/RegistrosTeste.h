#pragma once
// Rows written straight into a test database, as another tool would write them, with
// plain defaults so that a test names only what it is about:
//   InserirClienteTeste(ClienteTeste("Ana").nascimento("1980-03-07").bairro("Centro"));

#include "modDados.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// A customer of the table Clientes: active, natural person, type "1", no CNPJ/CPF,
// "Rua das Flores, 10" in Santos-SP, every optional column null. Optional text given
// empty is written as null, as the program writes it. No folded name is written: the
// row looks as if another tool wrote it.
class ClienteTeste
{
public:
    ClienteTeste(const QString& nome); // implicit: a name alone makes a customer

    ClienteTeste& ativo(bool valor);
    ClienteTeste& codigo(const QString& valor);
    ClienteTeste& empresa(bool valor);
    ClienteTeste& nascimento(const QVariant& valor); // ISO text, QDate or null
    ClienteTeste& tipo(const QString& valor);        // "1" customer, "2" supplier, "3" both
    ClienteTeste& cnpjCpf(const QString& valor);
    ClienteTeste& ieRg(const QString& valor);
    ClienteTeste& endereco(const QString& valor);
    ClienteTeste& bairro(const QString& valor);
    ClienteTeste& cidade(const QString& valor);
    ClienteTeste& estado(const QString& valor);
    ClienteTeste& cep(const QString& valor);
    ClienteTeste& telefones(const QString& valor);
    ClienteTeste& contato(const QString& valor);
    ClienteTeste& email(const QString& valor);
    ClienteTeste& site(const QString& valor);
    ClienteTeste& extras(const QString& valor);

    QString nome() const;
    // The insert of this row, for ExecutarTransacao.
    Comando insercao() const;

private:
    ClienteTeste& opcional(const QString& coluna, const QString& valor);
    QMap<QString, QVariant> m_colunas;
};

// Writes one customer and returns its intID.
int InserirClienteTeste(const ClienteTeste& cliente);
// Writes many customers in one transaction.
void InserirClientesTeste(const QList<ClienteTeste>& clientes);

// A user of the table Usuarios: active, without a password, intID given by the database.
class UsuarioTeste
{
public:
    UsuarioTeste(const QString& nome); // implicit: a name alone makes a user

    UsuarioTeste& id(int valor);
    UsuarioTeste& ativo(bool valor);
    UsuarioTeste& senha(const QVariant& valor); // stored as given (SenhaArmazenada or clear)

    Comando insercao() const;

private:
    QMap<QString, QVariant> m_colunas;
};

// Writes one user and returns its intID.
int InserirUsuarioTeste(const UsuarioTeste& usuario);

// A row of Acessos for the module of that name (Alterar off unless given).
void InserirDireitoTeste(int idUsuario, const QString& modulo, bool novo, bool ler,
                         bool alterar = false);

class InstalacaoTeste;
// What a panel shows for a user: the registry and security programs installed or not,
// and the user's rights for them ("L" Ler on Clientes, "N" Novo only on Clientes, "O" a
// row for Seguranca only, empty: no row). User 1, the administrator, exists already.
void PrepararPainel(const InstalacaoTeste& inst, int usuario, bool comClientes, bool comSeguranca,
                    const QString& direitos);

// The number of rows of a table.
int ContarLinhas(const QString& tabela, const QString& banco);
// The first column of a query, row by row, as numbers or as text.
QList<int> Numeros(const QString& sql, const QString& banco);
QStringList Textos(const QString& sql, const QString& banco);

// A trigger that makes every `evento` ("Insert" or "Update") on `tabela` fail with
// `mensagem`, inside the engine, when `condicao` holds (New.column names the new row;
// empty: always). The same failure on either engine.
// Returns the trigger's name, for PermitirEscritaTeste.
QString RecusarEscritaTeste(const QString& tabela, const QString& evento, const QString& mensagem,
                            const QString& banco, const QString& condicao = QString());
void PermitirEscritaTeste(const QString& gatilho, const QString& tabela, const QString& banco);
// Takes a database away under a running program: its file, or its schema on the server.
void RemoverBancoTeste(const QString& banco);
