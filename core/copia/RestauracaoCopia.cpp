#include "modCopiaSeguranca.h"

#include "AreaPrivada.h"
#include "ComumCopia.h"
#include "FormatoCopia.h"
#include "Sessao.h"
#include "modCifra.h"
#include "modConfig.h"
#include "modDados.h"
#include "modDisco.h"
#include "modMensagens.h"
#include "modUltimaPasta.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modTransferencia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>
#include <functional>

#include <memory>
#include <optional>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Copia;

namespace
{

// The first bytes of a record that tell whether it can be a database at all.
constexpr int TamanhoCabecalhoBanco = 100;
// Every page size of the engine is a multiple of this; no database is smaller.
constexpr qint64 PaginaMinima = 512;
// The most memory the check of one restored database may hold pages in.
constexpr qint64 CacheVerificacaoKiB = 128 * 1024;

// Where a record of the backup may be written: over a file of the directory, or as a
// database the suite itself makes. Backups from case-blind file systems name
// "DBCLIENTES.MDB" the file that is here "dbClientes.mdb": such a record replaces that
// one rather than writing a twin, as long as the pairing is unambiguous (one file
// here, one record in the backup). Empty for any other name.
QString destinoRestauracao(const QString& diretorio, const QString& nome,
                           const QStringList& existentes, const QStringList& noCorpo)
{
    auto iguais = [](const QStringList& lista, const QString& n) {
        QStringList r;
        for (const QString& x : lista)
            if (x.compare(n, Qt::CaseInsensitive) == 0)
                r << x;
        return r;
    };
    if (existentes.contains(nome))
        return diretorio + u'/' + nome;
    const QStringList aqui = iguais(existentes, nome);
    if (aqui.size() == 1 && iguais(noCorpo, nome).size() == 1)
        return diretorio + u'/' + aqui.first();
    if (aqui.isEmpty() && nome.compare(ArquivoClientes, Qt::CaseInsensitive) == 0)
        return diretorio + u'/' + ArquivoClientes;
    return {};
}

// The first bytes and the length of a record can be those of a database of the engine:
// the plain header with a page size of the engine that divides the length (and, when
// the header states the page count, matches it); a protected file has no plain header,
// only whole pages.
bool inicioDeBanco(const QString& nome, const QByteArray& inicio, qint64 tamanho)
{
    if (tamanho < PaginaMinima || tamanho % PaginaMinima != 0)
        return false;
    if (BancoProtegido(nome))
        return true;
    if (inicio.size() < TamanhoCabecalhoBanco ||
        !inicio.startsWith(QByteArray("SQLite format 3", 16)))
        return false;
    const auto u8 = [&inicio](int i) { return quint32(quint8(inicio[i])); };
    const auto u32 = [&u8](int i) {
        return u8(i) << 24 | u8(i + 1) << 16 | u8(i + 2) << 8 | u8(i + 3);
    };
    const quint32 campo = u8(16) << 8 | u8(17);
    const qint64 pagina = campo == 1 ? 65536 : campo;
    if (pagina < 512 || (pagina & (pagina - 1)) != 0 || tamanho % pagina != 0)
        return false;
    // The count is valid only when written by a version that knows it.
    const quint32 paginas = u32(28);
    if (paginas != 0 && u32(24) == u32(92) && qint64(paginas) * pagina != tamanho)
        return false;
    return true;
}

// A restored record must open as a database of the engine (with the installation's
// key when protected) and pass the engine's own check; a file in log mode is taken out
// of it, since no log comes with it.
bool bancoIntegro(const QString& nome, const QString& caminho)
{
    ConexaoSqlite db;
    if (!db.Abrir(caminho, SQLITE_OPEN_READWRITE))
        return false;
    if (BancoProtegido(nome)) {
        try {
            if (ChavearConexao(db.db(), SenhaBanco().toUtf8()) != SQLITE_OK)
                return false;
        } catch (const ErroConfiguracao&) {
            return false;
        }
    }
    // The check looks each index entry up in its table: with the engine's small default
    // cache it read every page some twenty times. The pages of the whole file fit, up
    // to a bound on the memory taken.
    const qint64 kib =
        std::min<qint64>(QFileInfo(caminho).size() / 1024 + 1024, CacheVerificacaoKiB);
    db.Executar(QByteArray("PRAGMA cache_size = -" + QByteArray::number(kib)).constData());
    InstrucaoSqlite ins;
    if (ins.Preparar(db, "PRAGMA integrity_check") != SQLITE_OK || ins.Passo() != SQLITE_ROW ||
        ins.TextoQt(0) != QLatin1String("ok") || ins.Passo() != SQLITE_DONE)
        return false;
    ins.Finalizar();
    const QString modo = db.Valor("PRAGMA journal_mode").toLower();
    if (modo == QLatin1String("wal") &&
        db.Valor("PRAGMA journal_mode = DELETE").toLower() != QLatin1String("delete"))
        return false;
    return db.Executar("SELECT count(*) FROM sqlite_master") == SQLITE_OK;
}

// Readies `novo` to replace `caminho` and takes the engine's exclusive lock when the
// old file is a database of ours. False, with `travado` set when another program keeps
// the file, when it cannot be done.
bool prepararSubstituicao(ArquivoNovo& novo, const QString& caminho, const QString& diretorio,
                          TravaExclusiva& trava, PrazoEspera& prazo, bool& travado)
{
    travado = false;
    struct stat antigo {
    };
    // A link's target is never looked at: the new file gets the shared mode.
    const bool temAntigo =
        ::lstat(nativo(caminho).constData(), &antigo) == 0 && S_ISREG(antigo.st_mode);
    if (!novo.AjustarBanco(diretorio, temAntigo ? &antigo : nullptr))
        return false;
    travado = !trava.Travar(caminho, prazo);
    return !travado;
}

// Journal, log and log index left beside the old file would be played into the new
// one by the next reader, so they go first, under the lock.
bool substituirBanco(ArquivoNovo& novo, const QString& caminho)
{
    for (const char* resto : {"-journal", "-wal", "-shm"}) {
        const QByteArray r = nativo(caminho + QLatin1String(resto));
        if (::unlink(r.constData()) != 0 && errno != ENOENT)
            return false;
    }
    return novo.Substituir(caminho);
}

// A record of the backup expanded into the private area.
struct Restaurado {
    QString nome;
    QString destino;
    std::unique_ptr<ArquivoNovo> arquivo;
};

// The body of a backup file expanded record by record into the private area: the
// databases the directory may take, every other record skipped and named.
struct Expansao {
    std::vector<Restaurado> prontos;
    QStringList nomes;         // of every record, for the pairing of names
    QStringList recusados;     // records that are not databases
    QStringList desconhecidos; // databases the directory does not know
    QString defeituoso;        // the record whose header or length is wrong
    QString falhaEscrita;      // the record whose temporary file could not be written
    QString naoBanco;          // a database record that is no database of the engine
    bool semEspaco = false;
    bool valida = false; // the whole stream expanded and checked
    bool defeito = false;
};

// `destinoDe` names where a database record goes, empty when it is not taken.
Expansao expandir(QFile& copia, const AreaPrivada& area,
                  const std::function<QString(const QString&)>& destinoDe)
{
    Expansao e;
    std::unique_ptr<ArquivoNovo> atual;
    QString destino;
    QByteArray inicio;
    bool escrevendo = false;
    const auto abrirArquivo = [&](const QString& nome) {
        atual = std::make_unique<ArquivoNovo>();
        if (!atual->Criar(area) || !atual->Escrever(inicio.constData(), inicio.size())) {
            e.falhaEscrita = nome;
            return false;
        }
        return true;
    };
    LeitorCorpo leitor([&](LeitorCorpo::Evento evento, const char* dados, qint64 n) {
        const QString& nome = leitor.Nome();
        switch (evento) {
        case LeitorCorpo::Evento::Registro:
            escrevendo = false;
            atual.reset();
            inicio.clear();
            e.nomes << nome;
            if (!NomeBancoCopia(nome)) {
                if (!nome.isEmpty())
                    e.recusados << exibivel(nome);
                return true;
            }
            destino = destinoDe(nome);
            if (destino.isEmpty()) {
                e.desconhecidos << exibivel(nome);
                return true;
            }
            // Nothing is written for a record that cannot be a database, nor for one
            // that does not fit.
            if (leitor.Tamanho() < PaginaMinima || leitor.Tamanho() % PaginaMinima != 0) {
                e.naoBanco = exibivel(nome);
                return false;
            }
            if (const qint64 livre = EspacoLivre(area.Caminho());
                livre >= 0 && livre < leitor.Tamanho()) {
                e.semEspaco = true;
                return false;
            }
            escrevendo = true;
            return true;
        case LeitorCorpo::Evento::Dados:
            if (!escrevendo)
                return true;
            if (!atual) {
                const qint64 parte = std::min<qint64>(n, TamanhoCabecalhoBanco - inicio.size());
                inicio.append(dados, qsizetype(parte));
                dados += parte;
                n -= parte;
                if (inicio.size() < TamanhoCabecalhoBanco)
                    return true;
                if (!inicioDeBanco(nome, inicio, leitor.Tamanho())) {
                    e.naoBanco = exibivel(nome);
                    return false;
                }
                if (!abrirArquivo(nome))
                    return false;
            }
            if (n > 0 && !atual->Escrever(dados, n)) {
                e.falhaEscrita = nome;
                return false;
            }
            return true;
        case LeitorCorpo::Evento::FimRegistro:
            if (!escrevendo)
                return true;
            escrevendo = false;
            // Closed now, so that a backup of many files keeps few descriptors.
            if (!atual || !atual->Fechar()) {
                if (e.falhaEscrita.isEmpty() && e.naoBanco.isEmpty())
                    e.naoBanco = exibivel(nome);
                return false;
            }
            e.prontos.push_back({nome, destino, std::move(atual)});
            return true;
        }
        return false;
    });
    // After a defective record the rest of the stream is still checked.
    e.valida = DescompactarFluxo(copia, [&](const char* dados, qint64 n) {
        if (!leitor.Defeito())
            leitor.Alimentar(dados, n);
        return e.falhaEscrita.isEmpty() && e.naoBanco.isEmpty() && !e.semEspaco;
    });
    if (!leitor.Concluir() && leitor.Defeito()) {
        e.defeito = true;
        e.defeituoso = exibivel(leitor.Nome());
    }
    return e;
}

// The body length a backup file declares in its trailer, -1 when it has none.
qint64 tamanhoDeclarado(QFile& copia)
{
    const qint64 total = copia.size();
    if (total < TamanhoTrailer || !copia.seek(total - TamanhoTrailer))
        return -1;
    const qint64 r = TamanhoNoTrailer(copia.read(TamanhoTrailer));
    return copia.seek(0) ? r : -1;
}

// Quick checks, the question, then the records expanded into `area` in `base` (the
// target's file system) and checked. Empty, with `fim` set, when the restore ends there
// (a bad file, no room, or No); nothing is written before the answer.
std::optional<Expansao> confirmarEExpandir(QFile& copia, AreaPrivada& area, const QString& base,
                                           const std::function<QString(const QString&)>& destinoDe,
                                           TravaInstalacao& instalacao, Ocupado& ampulheta,
                                           ResultadoCopia& fim)
{
    const qint64 declarado = tamanhoDeclarado(copia);
    const qint64 livre = EspacoLivre(base);
    if (declarado < 0) {
        fim = falhar(ampulheta, MsgCopiaInvalida);
        return std::nullopt;
    }
    if (livre >= 0 && livre < declarado) {
        fim = falhar(ampulheta, MsgEspacoInsuficiente);
        return std::nullopt;
    }
    ampulheta.Desligar();
    if (!PerguntarNaoPadrao(MsgConfirmaRestauracao)) {
        fim = ResultadoCopia::Desistencia;
        return std::nullopt;
    }
    ampulheta.Ligar();
    if (!travarInstalacao(instalacao, TravaInstalacao::Tipo::Restauracao, ampulheta)) {
        fim = ResultadoCopia::Falha;
        return std::nullopt;
    }
    if (!area.Criar(base, QStringLiteral("restauracao"))) {
        fim = falhar(ampulheta, MsgUnidadeIndisponivel);
        return std::nullopt;
    }
    Expansao e = expandir(copia, area, destinoDe);
    std::optional<QString> erro;
    if (!e.falhaEscrita.isEmpty())
        erro = MsgArquivoNaoRestaurado(exibivel(e.falhaEscrita));
    else if (e.semEspaco)
        erro = MsgEspacoInsuficiente;
    else if (!e.naoBanco.isEmpty())
        erro = MsgBancoInvalido(e.naoBanco);
    else if (!e.valida)
        erro = MsgCopiaInvalida;
    else if (e.defeito)
        erro = MsgArquivoNaoRestaurado(e.defeituoso);
    for (const Restaurado& r : e.prontos) {
        if (erro)
            break;
        if (!bancoIntegro(r.nome, QFile::decodeName(r.arquivo->Caminho())))
            erro = MsgBancoInvalido(exibivel(r.nome));
    }
    if (erro) {
        fim = falhar(ampulheta, *erro);
        return std::nullopt;
    }
    return e;
}

// The restore on the server: the records expanded into a private area of the user's
// cache, then, once confirmed, dbClientes.mdb loaded into the customer schema in one
// transaction. The server keeps no other database: any other record is skipped and named.
ResultadoCopia restaurarNoServidor(QFile& copia, Ocupado& ampulheta, const OpcoesCopia& opcoes)
{
    const QString cache = PastaCacheUsuario();
    if (cache.isEmpty())
        return falhar(ampulheta, MsgUnidadeIndisponivel);
    AreaPrivada area;
    TravaInstalacao instalacao;
    ResultadoCopia fim{};
    // The last record of the name is the one a directory would keep.
    std::optional<Expansao> expandida = confirmarEExpandir(
        copia, area, cache,
        [](const QString& nome) {
            return nome.compare(ArquivoClientes, Qt::CaseInsensitive) == 0 ? nome : QString();
        },
        instalacao, ampulheta, fim);
    if (!expandida)
        return fim;
    Expansao& e = *expandida;

    std::optional<QString> falhou;
    std::optional<QString> mensagemFalha;
    QStringList recusados = e.recusados + e.desconhecidos;
    const Restaurado* clientes = e.prontos.empty() ? nullptr : &e.prontos.back();
    if (clientes) {
        try {
            CarregarClientesNoServidor(QFile::decodeName(clientes->arquivo->Caminho()),
                                       esperaTravaMs(opcoes));
        } catch (const ErroBanco& erro) {
            falhou = exibivel(clientes->nome);
            mensagemFalha = mensagemServidor(erro);
        }
    }
    e.prontos.clear();
    instalacao.Liberar();
    ampulheta.Desligar();
    for (const QString& nome : std::as_const(recusados))
        Mensagem(MsgArquivoNaoEBanco(nome), Icone::Aviso);
    if (falhou) {
        Mensagem(mensagemFalha.value_or(MsgArquivoNaoRestaurado(*falhou)), Icone::Erro);
        return ResultadoCopia::Falha;
    }
    Mensagem(MsgRestauracaoRealizada, Icone::Informacao);
    return ResultadoCopia::Concluida;
}

} // namespace

ResultadoCopia RestaurarCopiaSegurancaDe(const QString& caminho, const OpcoesCopia& opcoes)
{
    if (caminho.isEmpty() || !temDiretorio(caminho))
        return ResultadoCopia::Desistencia;
    if (!QFileInfo::exists(caminho)) {
        Mensagem(MsgCopiaNaoLocalizada, Icone::Erro);
        return ResultadoCopia::Falha;
    }
    Ocupado ampulheta;
    QFile copia(caminho);
    if (!copia.open(QIODevice::ReadOnly)) {
        // A colleague's backup that this user may not read is not a bad backup.
        const bool semPermissao = copia.error() == QFileDevice::OpenError &&
                                  ::access(nativo(caminho).constData(), R_OK) != 0 &&
                                  errno == EACCES;
        return falhar(ampulheta, semPermissao
                                     ? MsgSemPermissaoLer(QDir::toNativeSeparators(caminho))
                                     : MsgCopiaInvalida);
    }
    removerAreasAntigas();

    if (ModoServidor())
        return restaurarNoServidor(copia, ampulheta, opcoes);

    // Expanded into a private folder of the database directory, so that each file is
    // renamed into place on its own file system; nothing there is replaced until every
    // record is checked.
    const QString diretorio = SessaoPrograma().diretorioBanco;
    const QStringList existentes = arquivosDoDiretorio(diretorio);
    AreaPrivada area;
    TravaInstalacao instalacao;
    ResultadoCopia fim{};
    // A name of the directory in any case, or one the suite makes, is taken; where it
    // goes is known once every record's name is.
    std::optional<Expansao> expandida = confirmarEExpandir(
        copia, area, diretorio,
        [&](const QString& nome) {
            if (nome.compare(ArquivoClientes, Qt::CaseInsensitive) == 0)
                return nome;
            for (const QString& x : existentes)
                if (x.compare(nome, Qt::CaseInsensitive) == 0)
                    return nome;
            return QString();
        },
        instalacao, ampulheta, fim);
    if (!expandida)
        return fim;
    Expansao& e = *expandida;
    for (auto it = e.prontos.begin(); it != e.prontos.end();) {
        it->destino = destinoRestauracao(diretorio, it->nome, existentes, e.nomes);
        if (!it->destino.isEmpty()) {
            ++it;
            continue;
        }
        e.desconhecidos << exibivel(it->nome);
        it = e.prontos.erase(it);
    }

    // Every file is locked before the first is replaced, so that a file another
    // program keeps leaves them all as they were; the wait is one for all of them.
    std::optional<QString> falhou;
    QString emUso;
    // The wait outlives the connections that wait through it.
    PrazoEspera prazo(esperaTravaMs(opcoes));
    std::vector<std::unique_ptr<TravaExclusiva>> travas;
    for (Restaurado& r : e.prontos) {
        travas.push_back(std::make_unique<TravaExclusiva>());
        bool travado = false;
        if (!prepararSubstituicao(*r.arquivo, r.destino, diretorio, *travas.back(), prazo,
                                  travado)) {
            (travado ? emUso : falhou.emplace()) = exibivel(r.nome);
            break;
        }
    }
    // In the order of the backup; should a rename fail, the files before stay replaced.
    bool escreveu = false;
    for (Restaurado& r : e.prontos) {
        if (falhou || !emUso.isEmpty())
            break;
        if (!substituirBanco(*r.arquivo, r.destino)) {
            falhou = exibivel(r.nome);
            break;
        }
        escreveu = true;
    }
    travas.clear();
    e.prontos.clear();
    area.Remover();
    // The renames reach the disk, those before a failing record too.
    if (escreveu)
        SincronizarDiretorio(diretorio);
    instalacao.Liberar();
    ampulheta.Desligar();
    for (const QString& nome : std::as_const(e.recusados))
        Mensagem(MsgArquivoNaoEBanco(nome), Icone::Aviso);
    for (const QString& nome : std::as_const(e.desconhecidos))
        Mensagem(MsgArquivoDesconhecido(nome), Icone::Aviso);
    if (!emUso.isEmpty() || falhou) {
        Mensagem(emUso.isEmpty() ? MsgArquivoNaoRestaurado(*falhou) : MsgBancoEmUso(emUso),
                 Icone::Erro);
        return ResultadoCopia::Falha;
    }
    Mensagem(MsgRestauracaoRealizada, Icone::Informacao);
    return ResultadoCopia::Concluida;
}

void RestaurarCopiaSeguranca()
{
    const QString caminho = DialogoAbrir(
        TituloAbrirCopia, UltimaPasta(UsoPastaCopia, SessaoPrograma().diretorioBanco), FiltroCopia);
    GuardarUltimaPasta(UsoPastaCopia, caminho);
    RestaurarCopiaSegurancaDe(caminho);
}
