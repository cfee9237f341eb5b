// exportar and importar: customers out to CSV or XLSX and in from spreadsheets and
// Access files, the same code as the registry's windows, one line per fact on output.

#include "ComandosAdmin.h"
#include "SenhaBancoAdmin.h"
#include "ServidorAdmin.h"
#include "Sessao.h"

#include "modDados.h"
#include "troca/modExportarClientes.h"
#include "troca/modImportarClientes.h"
#include "troca/modLerAccess.h"
#include "troca/modLerPlanilha.h"
#include "troca/modMapasImportacao.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// Keeps each fact on one output line. The pair \r\n goes first so that it becomes one space;
// replacing the single characters first would leave two.
QString umaLinha(QString texto)
{
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texto.replace(u'\r', u' ');
    texto.replace(u'\n', u' ');
    return texto;
}

QString absoluto(const QString& caminho)
{
    // A relative path is taken from the current directory. The file need not exist yet, as with an
    // export's target.
    return QDir::cleanPath(QFileInfo(caminho).absoluteFilePath());
}

// The customer database of a directory or of a server, whatever norvelta.ini says.
bool escolherBanco(const QString& argumento)
{
    // A refused connection string has already been reported by ServidorDaLinha. The callers ask
    // PareceConexao again to choose their exit code: 2 for a bad string, 1 for a missing
    // directory.
    if (PareceConexao(argumento)) {
        ServidorBanco servidor;
        if (!ServidorDaLinha(argumento, servidor))
            return false;
        DefinirServidor(servidor);
        return true;
    }
    const QString diretorio = absoluto(argumento);
    if (!QFileInfo(diretorio).isDir()) {
        Erro() << "Diretório de dados não encontrado: " << QDir::toNativeSeparators(diretorio)
               << "\n";
        return false;
    }
    // The blank server replaces whichever one was set before, so that the directory named on the
    // command line is the one used.
    DefinirServidor(ServidorBanco{});
    SessaoPrograma().diretorioBanco = diretorio;
    return true;
}

int exportar(const QStringList& argumentos)
{
    // The command has no options, so a leading "--" is refused instead of being taken for a
    // directory or file name.
    if (argumentos.size() != 2 || argumentos[0].startsWith(QStringLiteral("--")) ||
        argumentos[1].startsWith(QStringLiteral("--"))) {
        Erro() << "Uso: norvelta-admin exportar DIR|CONEXAO ARQUIVO.csv|ARQUIVO.xlsx\n";
        return 2;
    }
    if (!escolherBanco(argumentos[0]))
        return PareceConexao(argumentos[0]) ? 2 : 1;
    const QString arquivo = absoluto(argumentos[1]);
    // Every record, active or not, of every kind.
    FiltroClientes ativos;
    // A filter selects by one state of ativos, so covering both states takes two filters.
    FiltroClientes desativados;
    desativados.ativos = false;
    try {
        // The format is worked out from the file's name inside the try, so an ErroNorvelta from
        // either call ends as one line of error and exit code 1.
        const ResultadoExportacao r = ExportarClientes(QList<FiltroClientes>{ativos, desativados},
                                                       arquivo, FormatoDoArquivo(arquivo));
        Saida() << "exportados " << r.linhas << " " << QDir::toNativeSeparators(arquivo) << "\n";
    } catch (const ErroNorvelta& e) {
        Erro() << umaLinha(e.mensagem()) << "\n";
        return 1;
    }
    return 0;
}

const RegistroComando registroExportar(
    QStringLiteral("exportar"),
    QStringLiteral("exportar DIR|CONEXAO ARQUIVO.csv|ARQUIVO.xlsx  todos os cadastros de clientes, "
                   "ativos e desativados, em CSV ou planilha XLSX"),
    exportar);

const char* const UsoImportar =
    "Uso: norvelta-admin importar DIR|CONEXAO ARQUIVO.csv|.xlsx|.ods|.mdb|.accdb [--tabela "
    "FOLHA|TABELA] [--campo "
    "CAMPO=COLUNA]... "
    "[--mapa NOME] [--salvar-mapa NOME] [--duplicados importar|pular] [--cortar] [--simular] "
    "[--recusadas ARQUIVO.csv] [--programa DIR]\n";

// The list is taken by value because LerOpcaoPrograma removes its option from it. Control then
// runs from the arguments to the database, the source, the import and the report, and the rejected
// rows and the mapping are written last.
int importar(QStringList argumentos)
{
    // Runs before the loop, which would refuse --programa as unknown, and before escolherBanco,
    // which may need the password from that directory's norvelta.ini.
    if (!LerOpcaoPrograma(argumentos))
        return 2;
    QStringList posicionais;
    OpcoesImportacao opcoes;
    bool simular = false;
    QString recusadas;
    QString tabela;
    QString mapa;
    QString salvarMapa;
    QList<QPair<QString, QString>> campos;
    for (int i = 0; i < argumentos.size(); ++i) {
        const QString& a = argumentos[i];
        // An option that needs a value but stands last fails its own branch and falls through to
        // the one for unknown options, which prints the usage.
        const bool temValor = i + 1 < argumentos.size();
        if (a == QLatin1String("--simular")) {
            simular = true;
        } else if (a == QLatin1String("--cortar")) {
            opcoes.cortarLongos = true;
        } else if (a == QLatin1String("--campo") && temValor) {
            const QString par = argumentos[++i];
            // Only the first equals sign separates, so "strNome=A=B" maps strNome to the column
            // "A=B". A missing sign (-1) or an empty field name (0) is refused.
            const qsizetype igual = par.indexOf(u'=');
            if (igual <= 0) {
                Erro() << UsoImportar;
                return 2;
            }
            campos.append({par.left(igual), par.mid(igual + 1)});
        } else if (a == QLatin1String("--mapa") && temValor) {
            mapa = argumentos[++i];
        } else if (a == QLatin1String("--salvar-mapa") && temValor) {
            salvarMapa = argumentos[++i];
        } else if (a == QLatin1String("--duplicados") && temValor) {
            const QString d = argumentos[++i];
            // The word importar is accepted but sets nothing: it leaves the option at its initial
            // value.
            if (d == QLatin1String("pular"))
                opcoes.duplicados = Duplicados::Pular;
            else if (d != QLatin1String("importar")) {
                Erro() << UsoImportar;
                return 2;
            }
        } else if (a == QLatin1String("--tabela") && temValor) {
            tabela = argumentos[++i];
        } else if (a == QLatin1String("--recusadas") && temValor) {
            recusadas = absoluto(argumentos[++i]);
        } else if (a.startsWith(QStringLiteral("--"))) {
            Erro() << UsoImportar;
            return 2;
        } else {
            posicionais << a;
        }
    }
    // Options may stand anywhere between the two names, but the database must come before the
    // file.
    if (posicionais.size() != 2) {
        Erro() << UsoImportar;
        return 2;
    }
    if (!salvarMapa.isEmpty()) {
        // The real mapping is known only after the import, so a sample with one field carries the
        // name to ProblemaMapa.
        MapaImportacao teste;
        teste.nome = salvarMapa;
        teste.campos = {{QStringLiteral("strNome"), QStringLiteral("Nome")}};
        // A name that cannot be saved is told before anything is imported.
        if (const QString problema = ProblemaMapa(teste); !problema.isEmpty()) {
            Erro() << umaLinha(problema) << "\n";
            return 2;
        }
    }
    if (!escolherBanco(posicionais[0]))
        return PareceConexao(posicionais[0]) ? 2 : 1;
    ResultadoImportacao r;
    try {
        // The saved mapping is applied first so that the --campo pairs can override it.
        if (!mapa.isEmpty())
            AplicarMapa(MapaImportacaoChamado(mapa), opcoes);
        // A --campo moves its column to its field, whatever the mapping said of either.
        for (const auto& [campo, coluna] : campos) {
            // With strNome=Nome and strCodigo=Cod in the mapping, "--campo strCodigo=Nome" first
            // erases the strNome entry, then replaces Cod, leaving only strCodigo=Nome. Without
            // the erasure, one column would feed two fields. The loop goes on from what erase
            // returns, since the erased iterator is no longer valid.
            for (auto it = opcoes.campos.begin(); it != opcoes.campos.end();)
                it = it.value() == coluna ? opcoes.campos.erase(it) : std::next(it);
            opcoes.ignoradas.removeAll(coluna);
            opcoes.campos.insert(campo, coluna);
        }
        const QString arquivo = absoluto(posicionais[1]);
        std::unique_ptr<FonteImportacao> fonte;
        QString tabelaLida = tabela;
        // A file that is neither a spreadsheet nor an Access database is read as CSV, whatever its
        // extension.
        if (EhPlanilha(arquivo)) {
            fonte = std::make_unique<FontePlanilha>(arquivo, tabela);
        } else if (EhAccess(arquivo)) {
            // Held by its own type until its ignored columns and table name have been read; after
            // the move into fonte this pointer is null.
            auto access = std::make_unique<FonteAccess>(arquivo, tabela);
            for (const QString& c : access->ColunasIgnoradas())
                Saida() << "coluna ignorada " << c << "\n";
            // The table read is recorded even when it was the only one.
            tabelaLida = access->Tabela();
            fonte = std::move(access);
        } else if (!tabela.isEmpty())
            throw ErroNorvelta(QStringLiteral("--tabela vale para planilhas e bancos Access, não "
                                              "para um arquivo CSV."));
        else
            fonte = std::make_unique<FonteCsv>(arquivo);
        // The origin is the path, followed by the table in parentheses when one is known, as in
        // "/dados/lista.xlsx (Plan1)". A spreadsheet read without --tabela gives the path alone.
        opcoes.origem = QDir::toNativeSeparators(arquivo);
        if (!tabelaLida.isEmpty())
            opcoes.origem += QStringLiteral(" (") + tabelaLida + u')';
        opcoes.autor.usuario = QStringLiteral("norvelta-admin");
        // With --simular the last argument is false; the report below is the same except for the
        // words "seriam importadas".
        r = ImportarClientes(*fonte, opcoes, !simular);
        for (auto it = r.mapeamento.cbegin(); it != r.mapeamento.cend(); ++it)
            Saida() << "campo " << it.key() << "=" << it.value() << "\n";
        for (const LinhaRecusada& l : r.recusadas)
            Saida() << "recusada linha " << l.linha << ": " << umaLinha(l.motivo) << "\n";
        for (const LinhaRecusada& l : r.avisos)
            Saida() << "aviso linha " << l.linha << ": " << umaLinha(l.motivo) << "\n";
        Saida() << "lidas " << r.lidas << "\n"
                << (simular ? "seriam importadas " : "importadas ") << r.importadas << "\n"
                << "recusadas " << r.recusadas.size() << "\n"
                << "duplicadas " << r.duplicadas << "\n"
                << "puladas " << r.puladas << "\n";
        // This is the number that "importacoes --desfazer" takes. No line is printed when the
        // result carries none.
        if (r.importacao > 0)
            Saida() << "importacao " << r.importacao << "\n";
        // With no rejected rows nothing is written, so a file left by an earlier run stays as it
        // was.
        if (!recusadas.isEmpty() && !r.recusadas.isEmpty())
            GravarRecusadas(r, recusadas);
        // The mapping is built from the result, so it holds the columns actually used, including
        // those matched without --campo. It is saved after a simulation too.
        if (!salvarMapa.isEmpty()) {
            SalvarMapaImportacao(MapaDoResultado(salvarMapa, r));
            Saida() << "mapa salvo " << umaLinha(salvarMapa.trimmed()) << "\n";
        }
    } catch (const ErroNorvelta& e) {
        // Flushed first so that the facts already printed come before the error when both streams
        // go to the same place.
        Saida().flush();
        Erro() << umaLinha(e.mensagem()) << "\n";
        return 1;
    }
    // A run that imports nothing counts as a failure for scripts: 10 rows read and 10 rejected
    // give 1, while 9 rejected give 0. A simulation is judged by what it would have imported.
    return r.importadas > 0 ? 0 : 1;
}

const RegistroComando registroImportar(
    QStringLiteral("importar"),
    QStringLiteral(
        "importar DIR|CONEXAO ARQUIVO.csv|.xlsx|.ods|.mdb|.accdb [--tabela FOLHA|TABELA] [--campo "
        "CAMPO=COLUNA]... [--mapa NOME] [--salvar-mapa NOME] [--duplicados "
        "importar|pular] [--cortar] [--simular] [--recusadas ARQUIVO.csv] [--programa DIR]  "
        "cadastros "
        "de clientes de uma planilha ou banco Access, tudo ou nada"),
    importar);

int importacoes(const QStringList& argumentos)
{
    qint64 desfazer = 0;
    // Text that is not a number converts to 0, so "--desfazer abc" fails the test below and gets
    // the usage, as do zero and negative numbers.
    if (argumentos.size() == 3 && argumentos[1] == QLatin1String("--desfazer"))
        desfazer = argumentos[2].toLongLong();
    if (argumentos.isEmpty() || argumentos[0].startsWith(QStringLiteral("--")) ||
        (argumentos.size() != 1 && desfazer <= 0)) {
        Erro() << "Uso: norvelta-admin importacoes DIR|CONEXAO [--desfazer NUMERO]\n";
        return 2;
    }
    if (!escolherBanco(argumentos[0]))
        return PareceConexao(argumentos[0]) ? 2 : 1;
    try {
        if (desfazer > 0) {
            // The tool acts as the database's owner; a server still applies its grants.
            const qint64 n = DesfazerImportacao(desfazer, DireitosModulo{true, true, true});
            Saida() << "desfeita " << desfazer << " excluidos " << n << "\n";
            return 0;
        }
        // Six fields separated by tabs, for scripts to split. The fifth is "-" while the import
        // stands, or "desfeita" with its date. The origin goes last, flattened to one line.
        for (const ImportacaoRegistrada& i : ListarImportacoes())
            Saida() << i.id << "\t" << i.quando.toString(Qt::ISODate) << "\t" << i.usuario << "\t"
                    << i.linhas << "\t"
                    << (i.desfeita.isValid()
                            ? QStringLiteral("desfeita ") + i.desfeita.toString(Qt::ISODate)
                            : QStringLiteral("-"))
                    << "\t" << umaLinha(i.origem) << "\n";
    } catch (const ErroNorvelta& e) {
        Erro() << umaLinha(e.mensagem()) << "\n";
        return 1;
    }
    return 0;
}

const RegistroComando registroImportacoes(
    QStringLiteral("importacoes"),
    QStringLiteral("importacoes DIR|CONEXAO [--desfazer NUMERO]  as importações registradas "
                   "(número, data, usuário, linhas, situação, arquivo); desfaz uma inteira "
                   "enquanto os cadastros dela não foram alterados"),
    importacoes);

} // namespace
