#pragma once
// Data access: the database directory (a connection per file kept between calls) or the server.

#include "modErros.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

// Disconnected, read-only copy of a whole query result, positioned on the first row.
class RecordSet
{
public:
    RecordSet() = default;
    RecordSet(QStringList colunas, QVector<QVector<QVariant>> linhas);

    // "EOF" is a macro of the C library, hence the spelling.
    bool Eof() const { return m_atual >= m_linhas.size(); }
    void MoveNext()
    {
        if (!Eof())
            ++m_atual;
    }
    void MoveFirst() { m_atual = 0; }
    int RecordCount() const { return int(m_linhas.size()); }
    const QStringList& Colunas() const { return m_colunas; }
    bool TemColuna(const QString& nome) const { return indice(nome) >= 0; }

    // Field of the current row by column name (without regard to case); a database
    // NULL is a null QVariant. Throws ErroBanco for an unknown column or at EOF.
    QVariant Campo(const QString& nome) const;
    QVariant operator[](const QString& nome) const { return Campo(nome); }
    bool Nulo(const QString& nome) const { return Campo(nome).isNull(); }
    // Field by position in the current row.
    QVariant Campo(int coluna) const;

private:
    int indice(const QString& nome) const;
    QStringList m_colunas;
    QVector<QVector<QVariant>> m_linhas;
    int m_atual = 0;
};

// One statement with its bound parameters, for ExecutarTransacao.
struct Comando {
    QString sql;
    QVariantList parametros;
};

// Full path of a database name inside the directory of the program's session
// ("dbClientes" -> ".../dbClientes.mdb").
QString CaminhoBanco(const QString& banco);
// True when the name designates a protected file (contains ".nv").
bool BancoProtegido(const QString& banco);

// Runs a SELECT and returns the whole result. Parameters bind to "?" in order;
// a null QVariant binds NULL, bool binds 0/1, QDate binds ISO text.
RecordSet AbrirRegistros(const QString& sql, const QString& banco,
                         const QVariantList& parametros = {});

// Runs one INSERT, UPDATE or DELETE; returns the number of rows changed.
int ExecutarComando(const QString& sql, const QString& banco, const QVariantList& parametros = {});

// Runs several statements in one connection and one transaction: all or nothing.
void ExecutarTransacao(const QList<Comando>& comandos, const QString& banco);

// Statements handed out one at a time in one connection and one transaction, for work
// too big to hold as a list (an import of a whole file). Statements of the same text are
// prepared once.
class LoteTransacao
{
public:
    virtual ~LoteTransacao() = default;
    // One INSERT, UPDATE or DELETE; the number of rows changed.
    virtual int Executar(const QString& sql, const QVariantList& parametros = {}) = 0;
    // A SELECT inside the same transaction: it sees the rows written so far.
    virtual RecordSet Consultar(const QString& sql, const QVariantList& parametros = {}) = 0;
    // The counter given to the row the last INSERT wrote.
    virtual qint64 UltimoId() = 0;
};

// Runs `trabalho` inside one transaction: confirmed when it returns true, undone when it
// returns false or throws. While the file is busy it may be run again from the start.
bool ExecutarEmLote(const QString& banco, const std::function<bool(LoteTransacao&)>& trabalho);

// Runs the statements of an update script in one connection and one transaction, each
// under a savepoint of its own: a statement that fails and for which `ignorar` says yes
// is undone alone and the rest go on; any other failure undoes the whole script and is
// thrown. A statement that would end or open a transaction itself is refused.
void ExecutarScript(const QStringList& comandos, const QString& banco,
                    const std::function<bool(const ErroBanco&)>& ignorar);

// The failure of an engine call as the user is told it: `codigo` is the engine's
// extended result code, `textoMotor` its message (kept for support), `caminho` the file.
ErroBanco ErroDoMotor(int codigo, const QString& textoMotor, const QString& caminho,
                      bool protegido);

// True for an engine result that ends by itself once another program lets the file go:
// such calls wait and retry within EsperaBancoSegundos.
bool EsperaComoOcupado(int codigo);

// The raw key of a protected database handed over by the program that started this
// one: key and salt in hex, 96 characters. It is used for the file whose salt it names
// only after it has opened that file; otherwise the key is derived as usual.
void OferecerChaveBanco(const QByteArray& chaveHex);
// The same form of the key in use for a protected database, for a program this one
// starts; empty when there is none (missing file, no installation secret).
QByteArray ChaveBancoParaEntrega(const QString& banco);

// Collation for ordering text as Brazilian users expect (case and accents ignored).
// Statements that order by a name say "order by strNome collate PTBR". Every connection
// also knows dobrar(text), the folded form (lower case, no accents) of a text.
inline const char* const ColacaoPtBr = "PTBR";

// Paints the windows (busy pointer shown, input kept queued) while a call of the main
// thread waits, at most every 100 ms; does nothing elsewhere or while a
// SemMensagensPendentes lives.
void RedesenharDuranteEspera();

// While one lives, database calls process no pending window messages: a window that
// reads while it paints (a report preview) must not be painted again from inside.
class SemMensagensPendentes
{
public:
    SemMensagensPendentes();
    ~SemMensagensPendentes();
    SemMensagensPendentes(const SemMensagensPendentes&) = delete;
    SemMensagensPendentes& operator=(const SemMensagensPendentes&) = delete;
    static bool Ativo();
};

// Starts deriving the key of config.nv in the background, for the directory the user's
// setting names: the login's start-up and the derivation overlap, and the first call
// that opens config.nv takes the key from the cache (waiting for it when need be).
// Nothing happens when a file cannot be read. EsperarChaveSistema before the end.
void AdiantarChaveSistema();
void EsperarChaveSistema();
