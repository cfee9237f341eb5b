#include "modLerAccess.h"

#include "BibliotecasTroca.h"
#include "modErros.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>

#include <clocale>
#include <cmath>
#include <locale.h>
#include <vector>

namespace
{

// Bytes 4..19 of every Jet and ACE file; byte 0x14 is the version.
constexpr char AssinaturaJet[] = "Standard Jet DB";
constexpr char AssinaturaAce[] = "Standard ACE DB";
constexpr int PosicaoVersao = 0x14;

bool temAssinatura(const QByteArray& inicio)
{
    const QByteArray s = inicio.mid(4, 16);
    return s == QByteArray(AssinaturaJet, sizeof AssinaturaJet) ||
           s == QByteArray(AssinaturaAce, sizeof AssinaturaAce);
}

// libmdb writes numbers with printf: under the user's locale a pt_BR decimal comma
// would come out, so its calls run in the C locale.
class LocaleC
{
public:
    LocaleC() : m_c(newlocale(LC_ALL_MASK, "C", nullptr))
    {
        if (m_c)
            m_antes = uselocale(m_c);
    }
    ~LocaleC()
    {
        if (m_c) {
            uselocale(m_antes);
            freelocale(m_c);
        }
    }
    LocaleC(const LocaleC&) = delete;
    LocaleC& operator=(const LocaleC&) = delete;

private:
    locale_t m_c;
    locale_t m_antes = nullptr;
};

// An Access date: days since 30/12/1899, the fraction the time of day (its absolute
// value also before 1899). libmdb's own text breaks outside 1900..9999's common range.
QString textoData(double valor)
{
    if (!std::isfinite(valor) || std::fabs(valor) > 3.0e6)
        return {};
    const double dias = std::trunc(valor);
    const qint64 segundos = std::llround(std::fabs(valor - dias) * 86400.0);
    QDate d = QDate(1899, 12, 30).addDays(qint64(dias));
    if (segundos >= 86400)
        d = d.addDays(1);
    const QString data = d.toString(Qt::ISODate);
    if (segundos == 0 || segundos >= 86400)
        return data;
    return data + u' ' + QTime(0, 0).addSecs(int(segundos)).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

struct FonteAccess::Dados {
    QString arquivo;
    QString nome;
    MdbHandle* mdb = nullptr;
    MdbTableDef* tabela = nullptr;
    QStringList tabelas;
    QStringList cabecalho;
    QStringList ignoradas;
    QStringDecoder texto{QStringDecoder::Utf8};
    struct Coluna {
        MdbColumn* col;
        std::vector<char> valor;
        int tamanho = 0;
    };
    std::vector<Coluna> colunas; // only those read
    qint64 linha = 0;
    bool fim = false;
    qint64 tamanhoPagina = 0;
    qint64 paginas = 0;

    ~Dados()
    {
        if (tabela)
            mdb_free_tabledef(tabela);
        if (mdb)
            mdb_close(mdb);
    }

    [[noreturn]] void falhar(const QString& motivo) const
    {
        QString onde = QDir::toNativeSeparators(arquivo);
        if (linha > 0)
            onde += QStringLiteral(", registro %1").arg(linha);
        throw ErroNorvelta(motivo + QStringLiteral("\r\n") + onde);
    }
    [[noreturn]] void danificado() const
    {
        falhar(QStringLiteral("O banco Access está danificado ou incompleto."));
    }

    QString decodificar(const char* s, qsizetype n = -1)
    {
        return texto.decode(QByteArrayView(s, n < 0 ? qsizetype(qstrlen(s)) : n));
    }

    // The checks libmdb does not make, on the bytes, before it reads a page.
    void verificarArquivo()
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly))
            falhar(
                QStringLiteral("Não foi possível abrir o banco Access: %1").arg(f.errorString()));
        const QByteArray inicio = f.read(PosicaoVersao + 1);
        if (!temAssinatura(inicio))
            falhar(QStringLiteral("O arquivo não é um banco de dados Access."));
        const int versao = quint8(inicio[PosicaoVersao]);
        if (versao > MDB_VER_ACCDB_2019)
            falhar(QStringLiteral("Versão de banco Access desconhecida (%1).").arg(versao));
        // Jet 3 pages are 2 KB, all later ones 4 KB; the catalog is on page 2.
        tamanhoPagina = versao == MDB_VER_JET3 ? 2048 : 4096;
        if (f.size() < 3 * tamanhoPagina || f.size() % tamanhoPagina != 0)
            danificado();
        paginas = f.size() / tamanhoPagina;
    }

    // A file cut at a page boundary passes the size check; libmdb then reads the pages
    // past the end as empty ones and goes on (a table missing, rows missing, its own
    // complaints on stderr). Every page a table is read from is checked first.
    bool paginaNoArquivo(qint64 pg) const { return pg > 0 && pg < paginas; }

    // The pages of a table's usage maps, read from its definition page before libmdb
    // follows them.
    bool mapasNoArquivo(qint64 definicao) const
    {
        if (!paginaNoArquivo(definicao))
            return false;
        QFile f(arquivo);
        const qint64 posicao = definicao * tamanhoPagina + mdb->fmt->tab_usage_map_offset;
        if (!f.open(QIODevice::ReadOnly) || !f.seek(posicao))
            return false;
        const QByteArray b = f.read(8);
        if (b.size() != 8)
            return false;
        for (int i : {0, 4}) {
            // One byte of row, three of page.
            const qint64 pg = quint8(b[i + 1]) | quint8(b[i + 2]) << 8 | quint8(b[i + 3]) << 16;
            if (!paginaNoArquivo(pg))
                return false;
        }
        return true;
    }

    // Every data page the usage map names lies in the file.
    bool dadosNoArquivo(MdbTableDef* t) const
    {
        if (!t->usage_map)
            return true;
        gint32 pg = 0;
        for (qint64 passos = 0; passos <= paginas; ++passos) {
            const gint32 proxima =
                mdb_map_find_next(mdb, t->usage_map, guint(t->map_sz), guint32(pg));
            if (proxima <= pg)
                return true;
            if (!paginaNoArquivo(proxima))
                return false;
            pg = proxima;
        }
        return false;
    }

    // The catalog table whole: libmdb's own read of it stops quietly at a missing page
    // and a table would look absent instead of the file damaged.
    void conferirCatalogo()
    {
        constexpr qint64 PaginaCatalogo = 2;
        if (!mapasNoArquivo(PaginaCatalogo))
            danificado();
        MdbCatalogEntry msys{};
        msys.mdb = mdb;
        msys.object_type = MDB_TABLE;
        msys.table_pg = PaginaCatalogo;
        qstrncpy(msys.object_name, "MSysObjects", sizeof msys.object_name);
        MdbTableDef* t = mdb_read_table(&msys);
        if (!t)
            danificado();
        const auto livre = qScopeGuard([t] { mdb_free_tabledef(t); });
        if (!dadosNoArquivo(t) || !mdb_read_columns(t) || mdb_rewind_table(t) != 0)
            danificado();
        unsigned lidas = 0;
        while (mdb_fetch_row(t))
            ++lidas;
        if (lidas < t->num_rows)
            danificado();
    }

    // With `listar`, stops once the user tables are known, none of them read.
    void abrir(const QString& escolhida, bool listar = false)
    {
        verificarArquivo();
        const LocaleC c;
        mdb = mdb_open(QFile::encodeName(arquivo).constData(), MDB_NOFLAGS);
        if (!mdb)
            danificado();
        // Jet 3 texts are in the Windows code page, which libmdb converts to this one.
        const QByteArray alvo = mdb_target_charset(mdb);
        if (alvo.compare("UTF-8", Qt::CaseInsensitive) != 0) {
            texto = QStringDecoder(alvo.constData());
            if (!texto.isValid())
                falhar(QStringLiteral("Codificação de texto não suportada: %1")
                           .arg(QString::fromLatin1(alvo)));
        }
        conferirCatalogo();
        if (!mdb_read_catalog(mdb, MDB_TABLE))
            danificado();
        MdbCatalogEntry* entrada = nullptr;
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (e->object_type != MDB_TABLE || mdb_is_system_table(e))
                continue;
            const QString n = decodificar(e->object_name);
            if (n.startsWith(QStringLiteral("MSys"), Qt::CaseInsensitive))
                continue;
            tabelas << n;
            if (escolhida.isEmpty() ? tabelas.size() == 1
                                    : n.compare(escolhida, Qt::CaseInsensitive) == 0)
                entrada = e;
        }
        if (tabelas.isEmpty())
            falhar(QStringLiteral("O banco Access não tem tabelas."));
        if (listar)
            return;
        if (escolhida.isEmpty() && tabelas.size() > 1)
            falhar(QStringLiteral("O banco Access tem várias tabelas; escolha uma (--tabela): %1.")
                       .arg(tabelas.join(QStringLiteral(", "))));
        if (!entrada)
            falhar(QStringLiteral("O banco Access não tem a tabela \"%1\"; tabelas: %2.")
                       .arg(escolhida, tabelas.join(QStringLiteral(", "))));
        nome = decodificar(entrada->object_name);
        if (!mapasNoArquivo(entrada->table_pg))
            danificado();
        tabela = mdb_read_table(entrada);
        if (!tabela || !dadosNoArquivo(tabela) || !mdb_read_columns(tabela))
            danificado();
        lerColunas();
        if (mdb_rewind_table(tabela) != 0)
            danificado();
    }

    void lerColunas()
    {
        colunas.reserve(tabela->num_cols);
        for (unsigned i = 0; i < tabela->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(tabela->columns, i));
            const QString n = decodificar(col->name);
            QString por;
            switch (col->col_type) {
            case MDB_BINARY:
                por = QStringLiteral("binário");
                break;
            case MDB_OLE:
                por = QStringLiteral("OLE");
                break;
            case MDB_COMPLEX:
                por = QStringLiteral("anexos ou vários valores");
                break;
            default:
                break;
            }
            if (!por.isEmpty()) {
                ignoradas << QStringLiteral("%1 (%2)").arg(n, por);
                continue;
            }
            colunas.push_back({col, std::vector<char>(mdb->bind_size + 1, '\0')});
            Coluna& c = colunas.back();
            if (mdb_bind_column(tabela, int(i) + 1, c.valor.data(), &c.tamanho) < 0)
                danificado();
            cabecalho << n;
        }
        if (colunas.empty())
            falhar(QStringLiteral("A tabela \"%1\" só tem colunas binárias.").arg(nome));
    }

    std::optional<QStringList> proximo()
    {
        if (fim)
            return std::nullopt;
        {
            const LocaleC c;
            if (!mdb_fetch_row(tabela)) {
                fim = true;
                // libmdb ends quietly where a page is missing; the table knows its rows.
                if (linha < qint64(tabela->num_rows))
                    danificado();
                return std::nullopt;
            }
        }
        ++linha;
        QStringList r;
        r.reserve(qsizetype(colunas.size()));
        for (Coluna& c : colunas) {
            const int n = std::clamp(c.tamanho, 0, int(mdb->bind_size));
            if (n == 0) {
                r << QString();
            } else if (c.col->col_type == MDB_DATETIME) {
                if (c.col->cur_value_len != 8 || c.col->cur_value_start < 0 ||
                    c.col->cur_value_start + 8 > int(sizeof mdb->pg_buf))
                    danificado();
                r << textoData(mdb_get_double(mdb->pg_buf, c.col->cur_value_start));
            } else {
                r << decodificar(c.valor.data(), n);
            }
        }
        return r;
    }
};

FonteAccess::FonteAccess(const QString& arquivo, const QString& tabela)
    : d(std::make_unique<Dados>())
{
    d->arquivo = arquivo;
    d->abrir(tabela);
}

FonteAccess::~FonteAccess() = default;

QStringList FonteAccess::Cabecalho()
{
    return d->cabecalho;
}

std::optional<QStringList> FonteAccess::Proximo()
{
    return d->proximo();
}

qint64 FonteAccess::Linha() const
{
    return d->linha;
}

QString FonteAccess::Nome() const
{
    return QFileInfo(d->arquivo).fileName() + QStringLiteral(" (") + d->nome + u')';
}

QString FonteAccess::Tabela() const
{
    return d->nome;
}

QStringList FonteAccess::Tabelas() const
{
    return d->tabelas;
}

QStringList FonteAccess::TabelasDe(const QString& arquivo)
{
    Dados d;
    d.arquivo = arquivo;
    d.abrir({}, true);
    return d.tabelas;
}

QStringList FonteAccess::ColunasIgnoradas() const
{
    return d->ignoradas;
}

bool EhAccess(const QString& arquivo)
{
    const QString sufixo = QFileInfo(arquivo).suffix().toLower();
    if (sufixo == QLatin1String("mdb") || sufixo == QLatin1String("accdb"))
        return true;
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) && temAssinatura(f.read(20));
}
