#pragma once
// Small fixtures of the registry's window tests: customers in the table, the window in use.

#include "SuporteTestes.h"
#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"

#include <QApplication>
#include <QDate>
#include <QVariant>
#include <QWidget>

struct ClienteTeste {
    QString nome;
    QString tipo = QStringLiteral("1");
    bool empresa = false;
    bool ativo = true;
    QString codigo;
    QString cnpj;
    QString cidade = QStringLiteral("Santos");
    QString estado = QStringLiteral("SP");
    QString telefones;
    QVariant nascimento; // ISO text or null
};

// Inserts one customer and returns its intID.
inline int InserirClienteTeste(const ClienteTeste& c)
{
    ExecutarComando(
        QStringLiteral("insert into Clientes (blnAtivo, strCodigo, blnEmpresa, strNome, "
                       "datNascimento, strTipo, strCnpjCpf, strEndereco, strCidade, strEstado, "
                       "strTelefones) values (?, ?, ?, ?, ?, ?, ?, 'Rua das Flores, 10', ?, ?, ?)"),
        BancoClientes,
        {c.ativo, c.codigo.isEmpty() ? QVariant() : QVariant(c.codigo), c.empresa, c.nome,
         c.nascimento, c.tipo, c.cnpj, c.cidade, c.estado,
         c.telefones.isEmpty() ? QVariant() : QVariant(c.telefones)});
    return AbrirRegistros(QStringLiteral("select max(intID) as n from Clientes"), BancoClientes)
        .Campo(QStringLiteral("n"))
        .toInt();
}

inline int ContarClientes()
{
    return AbrirRegistros(QStringLiteral("select count(*) as n from Clientes"), BancoClientes)
        .Campo(QStringLiteral("n"))
        .toInt();
}

// Makes the window active so that focus moves as a user sees it.
inline bool Ativar(QWidget* janela)
{
    janela->show();
    QApplication::setActiveWindow(janela->window());
    return QTest::qWaitForWindowActive(janela->window());
}

// The per-user setting that points the programs at the test's database directory.
inline void ApontarBanco(const InstalacaoTeste& inst)
{
    ConfigUsuario()->setValue(QStringLiteral("Config/DataBase"), inst.banco());
}
