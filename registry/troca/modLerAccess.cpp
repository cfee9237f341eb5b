#include "modLerAccess.h"

#include "modErros.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>

#include <clocale>
#include <cmath>
#include <locale.h>
#include <mdbtools.h>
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
        const qint64 pagina = versao == MDB_VER_JET3 ? 2048 : 4096;
        if (f.size() < 3 * pagina || f.size() % pagina != 0)
            danificado();
    }

    void abrir(const QString& escolhida)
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
        if (escolhida.isEmpty() && tabelas.size() > 1)
            falhar(QStringLiteral("O banco Access tem várias tabelas; escolha uma (--tabela): %1.")
                       .arg(tabelas.join(QStringLiteral(", "))));
        if (!entrada)
            falhar(QStringLiteral("O banco Access não tem a tabela \"%1\"; tabelas: %2.")
                       .arg(escolhida, tabelas.join(QStringLiteral(", "))));
        nome = decodificar(entrada->object_name);
        tabela = mdb_read_table(entrada);
        if (!tabela || !mdb_read_columns(tabela))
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
