#pragma once
// Internal to the transfer (core/servidor only): the directory's side, a database file
// read or written a table at a time through the engine layer, rows handed on as values.

#include "motor/ConexaoSqlite.h"
#include "servidor/TransferenciaLinha.h"

namespace Transferencia
{

class BancoLocal
{
public:
    // Only a regular file is opened; `protegido` keys it with SenhaBanco.
    BancoLocal(const QString& caminho, bool protegido, bool gravar);

    const ConexaoSqlite& motor() const { return m_db; }
    const QString& caminho() const { return m_caminho; }
    [[noreturn]] void falhar() const;
    void executar(const char* sql);

private:
    QString m_caminho;
    bool m_protegido;
    ConexaoSqlite m_db;
};

class Instrucao
{
public:
    Instrucao(BancoLocal& b, const QString& sql);

    sqlite3_stmt* st() const { return m_ins.st(); }
    bool passo();
    void reiniciar() { m_ins.Reiniciar(); }
    void ligar(int i, const Valor& v);

private:
    BancoLocal& m_b;
    InstrucaoSqlite m_ins;
};

Colunas colunasLocal(BancoLocal& b, const DefTabela& t);
// The rows of `sql`, whose columns are `colunas` in that order.
void lerLocal(BancoLocal& b, const QString& sql, const Colunas& colunas, const AoLer& aoLer);
QString selecaoLocal(const DefTabela& t, const Colunas& c);
// A read transaction held over both passes, so the copy and its check read the same rows.
void iniciarLeitura(BancoLocal& b);

void apagarLinhasLocal(BancoLocal& b, const DefTabela& t);
// INSERT of one row into the columns `c`, its values bound from 1 in that order.
Instrucao insercaoLocal(BancoLocal& b, const DefTabela& t, const Colunas& c);
qint64 contadorLocal(BancoLocal& b, const DefTabela& t);
// The counter goes on after the highest number and after `contadorOrigem`.
void ajustarContadorLocal(BancoLocal& b, const DefTabela& t, qint64 contadorOrigem);
// The engine's own check of the whole file; refuses with the file named.
void verificarLocal(BancoLocal& b);

} // namespace Transferencia
