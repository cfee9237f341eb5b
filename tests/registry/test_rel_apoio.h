/*
 * Gives the report tests their data and their surroundings. A test fills in a ClienteTeste,
 * changing only the fields it cares about, and InserirCliente writes it to the customer database.
 * ProcessarExclusoes then lets closed windows disappear before a test looks for them. The macro
 * supplies main and sets the locale variables before QApplication is created, since they are read
 * at start-up.
 */
#pragma once
// Customers for the report tests, written straight into a fresh database.

#include "modDados.h"
#include "modSistema.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QVariant>

struct ClienteTeste {
    QString nome;
    QVariant bairro;     // null: no district
    QVariant nascimento; // ISO text or null
    QString tipo = QStringLiteral("1");
    bool empresa = false;
    bool ativo = true;
    QVariant extras;
    QString cidade = QStringLiteral("Campinas");
    QString estado = QStringLiteral("SP");
};

inline void InserirCliente(const ClienteTeste& c)
{
    // The 14 values are bound by position, so their order must follow the column list. The code is
    // null, and the address is derived from the name: "Ana" lives at "Rua Ana, 10".
    ExecutarComando(
        QStringLiteral(
            "insert into Clientes (blnAtivo, strCodigo, blnEmpresa, strNome, datNascimento, "
            "strTipo, strCnpjCpf, strEndereco, strBairro, strCidade, strEstado, strCep, "
            "strTelefones, strExtras) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        BancoClientes,
        {c.ativo, QVariant(), c.empresa, c.nome, c.nascimento, c.tipo,
         QStringLiteral("12345678909"), QStringLiteral("Rua ") + c.nome + QStringLiteral(", 10"),
         c.bairro, c.cidade, c.estado, QStringLiteral("13000-000"),
         QStringLiteral("(19) 3333-0000"), c.extras});
}

// Lets a window closed with WA_DeleteOnClose go away.
inline void ProcessarExclusoes()
{
    // processEvents alone does not deliver the deletions requested by deleteLater, so these are
    // sent explicitly afterwards.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the tests under Brazilian regional settings (decimal comma, dd/MM/yyyy).
#define NORVELTA_MAIN_PTBR(Classe)                                                                 \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        qputenv("LC_ALL", "pt_BR.UTF-8");                                                          \
        qputenv("LANG", "pt_BR.UTF-8");                                                            \
        QApplication app(argc, argv);                                                              \
        Classe t;                                                                                  \
        return QTest::qExec(&t, argc, argv);                                                       \
    }
