// atualizar-base: brings a database directory or a server made by an earlier version up
// to the present schema (the folded search columns and their indexes, the index that
// keeps a code to one active record, the record of imports).

#include "ComandosAdmin.h"
#include "SenhaBancoAdmin.h"
#include "ServidorAdmin.h"
#include "Sessao.h"

#include "modColunasBusca.h"
#include "modDados.h"
#include "modEsquema.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modPapeis.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// The codes held by more than one active record, with their records, for the person
// who must change them before the index can be made.
bool contarRepetidos()
{
    // The outer query repeats the blnAtivo test because an inactive record may share a code with
    // active ones. If code 12 is held by active records 5 and 9 and inactive record 11, only 5 and
    // 9 are listed. Null codes never count as repeated.
    const RecordSet rs = AbrirRegistros(
        QStringLiteral("Select strCodigo, intID, strNome from Clientes where blnAtivo = 1 and "
                       "strCodigo in (Select strCodigo from Clientes where blnAtivo = 1 and "
                       "strCodigo is not null group by strCodigo having count(*) > 1) "
                       "order by strCodigo, intID"),
        BancoClientes);
    if (rs.Eof())
        return false;
    Erro() << "Há códigos repetidos entre os cadastros ativos; altere-os e execute o comando de "
              "novo:\n";
    for (RecordSet r = rs; !r.Eof(); r.MoveNext())
        Erro() << "  código " << r.Campo(0).toString() << ": cadastro " << r.Campo(1).toString()
               << " (" << r.Campo(2).toString() << ")\n";
    return true;
}

// Returns 2 for a bad command line, 1 when the target is unusable, has repeated codes or a
// database step fails, and 0 when every step ran.
int atualizarBase(const QStringList& entrada)
{
    QStringList argumentos = entrada;
    if (!LerOpcaoPrograma(argumentos))
        return 2;
    QString alvo;
    bool servidor = false;
    if (argumentos.size() == 2 && argumentos[0] == QStringLiteral("--servidor")) {
        servidor = true;
        alvo = argumentos[1].trimmed();
    } else if (argumentos.size() == 1) {
        alvo = argumentos[0];
    }
    // Any other argument shape leaves alvo empty, as does a connection string of blanks, so this
    // one test covers them all.
    if (alvo.isEmpty()) {
        Erro() << "Uso: norvelta-admin atualizar-base DIR [--programa DIR]\n"
                  "       norvelta-admin atualizar-base --servidor CONEXAO\n";
        return 2;
    }
    QString sql;
    ServidorBanco s;
    if (servidor) {
        if (!ServidorDaLinha(alvo, s))
            return 2;
        DefinirServidor(s);
        sql = DdlIndice(IndiceCodigoAtivo(), QStringLiteral("clientes.Clientes"), true, true);
    } else {
        const QString diretorio = QDir::cleanPath(QDir(alvo).absolutePath());
        // Asked before looking for the file, because exists() is also false when a directory on
        // the way cannot be entered, and the user would be told that the database is missing.
        const QString fechado = DiretorioSemPassagem(diretorio);
        if (!fechado.isEmpty()) {
            Erro() << TextoSemPassagem(fechado) << "\n";
            return 1;
        }
        if (!QFileInfo::exists(diretorio + QStringLiteral("/dbClientes.mdb"))) {
            Erro() << "O diretório não contém o banco dos clientes (dbClientes.mdb): " << diretorio
                   << "\n";
            return 1;
        }
        // The database calls below name only BancoClientes, so the session must hold the directory
        // before the first of them.
        SessaoPrograma().diretorioBanco = diretorio;
        sql = DdlIndice(IndiceCodigoAtivo(), QStringLiteral("Clientes"), false, true);
    }
    try {
        if (servidor)
            Servidor::ExecutarScript(s, ScriptColunasBuscaServidor());
        else
            AtualizarColunasBusca();
        // Must come before the index on active codes, which cannot be made while two active
        // records share one. The codes are listed and the command stops, to be run again once they
        // are changed.
        if (contarRepetidos())
            return 1;
        ExecutarComando(sql, BancoClientes);
        QString tabelas;
        // The remaining statements are gathered into one text, because the two kinds of target run
        // it differently.
        for (const char* t : {"Importacoes", "ImportacoesClientes"})
            tabelas += DdlTabela(TabelaEsquemaDe(QLatin1String(t)), servidor, true);
        tabelas +=
            DdlIndice(IndiceCnpjCpf(),
                      servidor ? QStringLiteral("clientes.Clientes") : QStringLiteral("Clientes"),
                      servidor, true);
        if (servidor) {
            // The roles script goes after the tables in the same text, so they exist when it runs,
            // and only to a server where the roles are installed.
            if (PapeisInstalados(s))
                tabelas += ScriptAtualizarPapeis();
            Servidor::ExecutarScript(s, tabelas);
        } else {
            // A directory takes one statement at a time. The text "A;\nB;\n" gives A and B, and
            // the empty piece after the last separator is dropped.
            for (const QString& t : tabelas.split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
                ExecutarComando(t, BancoClientes);
        }
    } catch (const ErroBanco& e) {
        Erro() << e.mensagem() << "\n";
        return 1;
    }
    Saida() << "Banco de dados atualizado: " << (servidor ? DescricaoServidor(alvo) : alvo) << "\n";
    return 0;
}

const RegistroComando registroAtualizar(
    QStringLiteral("atualizar-base"),
    QStringLiteral("atualizar-base DIR | --servidor CONEXAO   atualiza o banco de uma versão "
                   "anterior"),
    atualizarBase);

} // namespace
