/*
 * Turns customers into rows of two labels and lays those rows out as a printable report.
 * FonteEtiquetas wraps a customer source in LeitorEtiquetas, which skips the used positions of the
 * first sheet and builds each text with textoEtiqueta; MontarRelatorioEtiquetas checks the
 * measures, chooses the paper and binds the source to a left and a right field. Measures are kept
 * in centimetres and become twips only in the layout. The rest parses and formats measures,
 * matches them to known sheet models, and loads and stores them with the printer adjustment.
 */
#include "modEtiquetas.h"

#include "dados/modTabelaClientes.h"
#include "modConfig.h"
#include "modFiltrosRelatorio.h"
#include "modSistema.h"

#include <QLocale>
#include <QtMath>
#include <array>
#include <cstring>

namespace
{

// The label text from a field getter; a null field is empty text.
template <class F> QString textoEtiqueta(F campo)
{
    // The result has three lines, for example "Ana", "Rua A, 1 - Centro" and "01310-100 / São
    // Paulo-SP". A missing part takes its separator along, but the line breaks stay.
    auto t = [&](const char* coluna) { return campo(coluna).toString(); };
    const QString quebra = QStringLiteral("\r\n");
    QString texto = t("strNome") + quebra + t("strEndereco");
    if (!campo("strBairro").isNull())
        texto += QStringLiteral(" - ") + t("strBairro");
    // Without a CEP there is nothing for " / " to part, without a state nothing for "-".
    QString lugar = t("strCidade");
    // City and state together give "São Paulo-SP"; a state alone gives "SP" without the dash.
    const QString estado = t("strEstado");
    if (!estado.trimmed().isEmpty())
        lugar += (lugar.trimmed().isEmpty() ? QString() : QStringLiteral("-")) + estado;
    const QString cep = t("strCep");
    if (cep.trimmed().isEmpty())
        texto += quebra + lugar;
    else if (lugar.trimmed().isEmpty())
        texto += quebra + cep;
    else
        texto += quebra + cep + QStringLiteral(" / ") + lugar;
    return texto;
}

// The columns textoEtiqueta may ask for, in the order of m_indices. A name missing here would come
// out as empty text.
constexpr std::array<const char*, 6> ColunasTexto{"strNome", "strEndereco", "strBairro",
                                                  "strCep",  "strCidade",   "strEstado"};

// Label rows from a customer reader: the first `vazias` positions empty, then the
// customers two by two, left and right.
class LeitorEtiquetas : public LeitorRelatorio
{
public:
    LeitorEtiquetas(std::unique_ptr<LeitorRelatorio> clientes, const QStringList& colunas,
                    int vazias)
        : m_clientes(std::move(clientes)), m_vazias(qMax(0, vazias))
    {
        // Looked up once per reader. A column the source lacks gets -1, which Proximo reads as a
        // null field.
        for (std::size_t k = 0; k < ColunasTexto.size(); ++k)
            m_indices[k] = int(colunas.indexOf(QLatin1String(ColunasTexto[k])));
    }

    QVariant Posicao() const override
    {
        // The count of positions alone is not enough to resume: the customer reader has its own
        // bookmark, and the end flag tells a finished reader from one with rows left.
        return QVariantList{m_posicao, m_clientes->Posicao(), m_fim};
    }

    void Retomar(const QVariant& posicao) override
    {
        m_fim = false;
        // A three-part list is a bookmark made by Posicao and restores the exact state; anything
        // else is taken as a row number below.
        if (posicao.typeId() == QMetaType::QVariantList && posicao.toList().size() == 3) {
            const QVariantList l = posicao.toList();
            m_posicao = l[0].toInt();
            m_clientes->Retomar(l[1]);
            m_fim = l[2].toBool();
        } else {
            // With 3 empty positions, row 3 starts at position 6, and 6 - 3 resumes at customer 3.
            // A row inside the empty part gives a negative number, raised to 0; a null position
            // means the start.
            const int linha = posicao.isNull() ? 0 : qMax(0, posicao.toInt());
            m_posicao = 2 * linha;
            m_clientes->Retomar(QVariant(qMax(0, m_posicao - m_vazias)));
        }
    }

    bool Proximo(QVector<QVariant>& campos) override
    {
        if (m_fim)
            return false;
        // Both sides start empty, so a side that is skipped or has no customer prints nothing.
        campos = {QString(), QString()};
        for (int lado = 0; lado < 2; ++lado) {
            // An empty position uses up a side without reading a customer. With 3 of them, the
            // first row is blank and the second has its first customer on the right.
            if (m_posicao < m_vazias) {
                ++m_posicao;
                continue;
            }
            if (!m_clientes->Proximo(m_campos)) {
                // Running out on the left means there is no row. On the right, the row is still
                // delivered with that side blank, and the next call stops at m_fim.
                m_fim = true;
                return lado == 1;
            }
            ++m_posicao;
            // By position: hashing a column name per field of every label shows in long runs.
            campos[lado] = textoEtiqueta([&](const char* c) {
                for (std::size_t k = 0; k < ColunasTexto.size(); ++k)
                    if (std::strcmp(c, ColunasTexto[k]) == 0) {
                        const int i = m_indices[k];
                        return i >= 0 && i < m_campos.size() ? m_campos[i] : QVariant();
                    }
                return QVariant();
            });
        }
        return true;
    }

private:
    std::unique_ptr<LeitorRelatorio> m_clientes;
    int m_vazias;
    // Counts empty positions and customers alike, so it is twice the row number at the start of a
    // row.
    int m_posicao = 0; // label positions taken so far
    bool m_fim = false;
    std::array<int, ColunasTexto.size()> m_indices{};
    // Refilled for each customer and read by the lambda in Proximo through m_indices.
    QVector<QVariant> m_campos;
};

} // namespace

QString TextoEtiqueta(const RecordSet& c)
{
    return textoEtiqueta([&](const char* coluna) { return c.Campo(QLatin1String(coluna)); });
}

FonteRelatorio FonteEtiquetas(const FonteRelatorio& clientes, int primeiraPosicao)
{
    FonteRelatorio f;
    f.colunas = {QStringLiteral("strDados001"), QStringLiteral("strDados002")};
    // Positions count from 1, so starting at the first label leaves nothing empty.
    const int vazias = qMax(0, primeiraPosicao - 1);
    // The lambdas hold their own copy, because they may run after the caller's source is gone.
    const FonteRelatorio c = clientes;
    f.abrir = [c, vazias] {
        return std::make_unique<LeitorEtiquetas>(c.abrir(), c.colunas, vazias);
    };
    // Labels are paired, rounding up: 4 customers after 3 empty positions give (4 + 3 + 1) / 2 = 4
    // rows. A source that cannot count leaves this one unable to count as well.
    if (clientes.contar)
        f.contar = [c, vazias] { return (c.contar() + vazias + 1) / 2; };
    return f;
}

RecordSet TabelaEtiquetas(RecordSet clientes, int primeiraPosicao)
{
    const FonteRelatorio f = FonteEtiquetas(FonteRelatorio::DeRegistros(clientes), primeiraPosicao);
    QVector<QVector<QVariant>> linhas;
    auto leitor = f.abrir();
    for (QVector<QVariant> linha; leitor->Proximo(linha);)
        linhas.append(linha);
    return RecordSet(f.colunas, linhas);
}

std::optional<double> LerMedida(const QString& texto)
{
    bool ok = false;
    // "1.5" under Brazilian settings is not fifteen: no thousands grouping in a measure.
    QLocale local = QLocale::system();
    local.setNumberOptions(QLocale::RejectGroupSeparator);
    const double v = local.toDouble(texto.trimmed(), &ok);
    // Parsing accepts words such as "inf" and "nan", which would spoil the size arithmetic. Empty
    // text fails here too.
    if (!ok || !qIsFinite(v))
        return std::nullopt;
    return v;
}

QString FormatarMedida(double cm)
{
    QLocale local = QLocale::system();
    // LerMedida rejects grouped digits, so the text written here must not have them: 1234.5
    // becomes "1234,50" under Brazilian settings.
    local.setNumberOptions(QLocale::OmitGroupSeparator);
    return local.toString(cm, 'f', 2);
}

QString ModeloFolha::Descricao() const
{
    return codigo +
           (papel == QPageSize::Letter ? QStringLiteral(" (Carta)") : QStringLiteral(" (A4)"));
}

const QList<ModeloFolha>& ModelosFolha()
{
    // Width x height, top margin, side margin, horizontal gap, vertical gap, rows.
    auto m = [](const char* codigo, QPageSize::PageSizeId papel, double w, double h, double ms,
                double ml, double dh, double dv, int linhas) {
        ModeloFolha f;
        f.codigo = QLatin1String(codigo);
        f.papel = papel;
        // The braces follow the order of the struct's members, not that of the parameters; a swap
        // would compile and misplace the labels.
        f.medidas = {ml, dh, ms, dv, w, h, linhas};
        return f;
    };
    // Built once, so the returned reference stays valid. The position in this list is the index
    // that ModeloDasMedidas returns and the label window's combo box relies on.
    static const QList<ModeloFolha> modelos{
        m("6181", QPageSize::Letter, 10.16, 2.54, 1.27, 0.40, 0.47, 0, 10),
        m("6182", QPageSize::Letter, 10.16, 3.39, 2.12, 0.40, 0.47, 0, 7),
        m("6183", QPageSize::Letter, 10.16, 5.08, 1.27, 0.40, 0.47, 0, 5),
        m("6184", QPageSize::Letter, 10.16, 8.47, 1.27, 0.40, 0.47, 0, 3),
        m("A4254", QPageSize::A4, 9.90, 2.54, 0.88, 0.47, 0.26, 0, 11),
        m("A4262", QPageSize::A4, 9.90, 3.39, 1.29, 0.47, 0.26, 0, 8),
        m("A4263", QPageSize::A4, 9.90, 3.81, 1.52, 0.47, 0.26, 0, 7),
        m("A4250", QPageSize::A4, 9.90, 5.58, 0.90, 0.47, 0.26, 0, 5),
        m("A4265", QPageSize::A4, 9.90, 6.78, 1.30, 0.47, 0.26, 0, 4),
    };
    return modelos;
}

int ModeloDasMedidas(const MedidasEtiqueta& x)
{
    // Compared in hundredths, the precision FormatarMedida shows: 10.164 equals 10.16 (both 1016),
    // 10.166 does not (1017). An exact comparison could fail on values that went through a text
    // field or the database.
    auto igual = [](double a, double b) { return qRound(a * 100) == qRound(b * 100); };
    const QList<ModeloFolha>& ms = ModelosFolha();
    for (int i = 0; i < ms.size(); ++i) {
        const MedidasEtiqueta& y = ms[i].medidas;
        if (igual(x.margLateral, y.margLateral) && igual(x.distHorizontal, y.distHorizontal) &&
            igual(x.margSuperior, y.margSuperior) && igual(x.distVertical, y.distVertical) &&
            igual(x.largura, y.largura) && igual(x.altura, y.altura) && x.linhas == y.linhas)
            return i;
    }
    return -1;
}

namespace
{
const QString chaveAjusteX = QStringLiteral("Config/EtiquetaAjusteHorizontal");
const QString chaveAjusteY = QStringLiteral("Config/EtiquetaAjusteVertical");

double numeroGravado(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().toDouble(&ok); // stored with a dot, whatever the locale
    // A missing or unreadable setting means no adjustment.
    return ok && qIsFinite(d) ? d : 0.0;
}
} // namespace

QPointF LerAjusteImpressora()
{
    const auto cfg = ConfigUsuario();
    return QPointF(numeroGravado(cfg->value(chaveAjusteX)),
                   numeroGravado(cfg->value(chaveAjusteY)));
}

void GravarAjusteImpressora(const QPointF& cm)
{
    const auto cfg = ConfigUsuario();
    // QString::number writes a dot under any locale, which is what numeroGravado reads back.
    cfg->setValue(chaveAjusteX, QString::number(cm.x(), 'f', 2));
    cfg->setValue(chaveAjusteY, QString::number(cm.y(), 'f', 2));
    cfg->sync();
}

MedidasEtiqueta LerConfiguracaoEtiqueta()
{
    RecordSet rs = AbrirRegistros(QStringLiteral(" Select * from Etiqueta"), BancoSistema);
    MedidasEtiqueta m;
    // Without a stored row the caller gets a default-constructed MedidasEtiqueta.
    if (rs.Eof())
        return m;
    auto d = [&](const char* c) { return rs.Campo(QLatin1String(c)).toDouble(); };
    m.margLateral = d("Etq_MargLateral");
    m.distHorizontal = d("Etq_DistHorizontal");
    m.margSuperior = d("Etq_MargSuperior");
    m.distVertical = d("Etq_DistVertical");
    m.largura = d("Etq_Largura");
    m.altura = d("Etq_Altura");
    m.linhas = rs.Campo(QStringLiteral("Etq_Linha")).toInt();
    return m;
}

void GravarConfiguracaoEtiqueta(const MedidasEtiqueta& m)
{
    // There is no where clause, so whichever row LerConfiguracaoEtiqueta reads first has the new
    // values. The values must keep the order of the question marks.
    ExecutarComando(
        QStringLiteral("Update Etiqueta set Etq_MargLateral = ?, Etq_DistHorizontal = ?, "
                       "Etq_MargSuperior = ?, Etq_DistVertical = ?, Etq_Largura = ?, "
                       "Etq_Altura = ?, Etq_Linha = ?"),
        BancoSistema,
        {m.margLateral, m.distHorizontal, m.margSuperior, m.distVertical, m.largura, m.altura,
         m.linhas});
}

std::shared_ptr<Relatorio> MontarRelatorioEtiquetas(const RecordSet& tabela,
                                                    const MedidasEtiqueta& medidas,
                                                    const QPointF& ajusteCm)
{
    // The table already holds label rows, so they are not paired again and the first position has
    // no effect.
    return MontarRelatorioEtiquetas(FonteRelatorio::DeRegistros(tabela), medidas, ajusteCm, 1,
                                    false);
}

std::shared_ptr<Relatorio> MontarRelatorioEtiquetas(const FonteRelatorio& fonte,
                                                    const MedidasEtiqueta& medidas,
                                                    const QPointF& ajusteCm, int primeiraPosicao,
                                                    bool clientes)
{
    const double ml = medidas.margLateral * TwipsPorCm;
    const double dh = medidas.distHorizontal * TwipsPorCm;
    const double ms = medidas.margSuperior * TwipsPorCm;
    const double dv = medidas.distVertical * TwipsPorCm;
    const double w = medidas.largura * TwipsPorCm;
    const double h = medidas.altura * TwipsPorCm;
    // Tested after rounding, because the fields are made with the rounded sizes: a tiny positive
    // width that rounds to 0 is refused as well.
    if (qRound(w) <= 0 || qRound(h) <= 0)
        throw ErroRelatorio(QStringLiteral("Etiqueta sem largura ou altura."));
    // A negative gap would print the two columns (or two rows) over each other.
    if (dh < 0 || dv < 0)
        throw ErroRelatorio(QStringLiteral("Distância negativa entre etiquetas."));

    auto r = std::make_shared<Relatorio>();
    r->titulo = TituloVisualizacaoEtiquetas;
    // The paper is the model's; typed measures get A4, or Letter when only that is
    // wide enough for the two columns. A sheet wider than both is refused.
    const int direita = qRound(ml + w + dh) + qRound(w);
    // Model 6181 needs 0.40 + 10.16 + 0.47 + 10.16 = 21.19 cm: too wide for A4 at 21.0, but within
    // Letter at 21.59. A match keeps the model's own paper and skips the fallback to Letter.
    const int modelo = ModeloDasMedidas(medidas);
    r->papel = QPageSize(modelo >= 0 ? ModelosFolha()[modelo].papel : QPageSize::A4);
    if (modelo < 0 && direita > r->TamanhoPapel().width())
        r->papel = QPageSize(QPageSize::Letter);
    // direita is rounded the same way as the right field's position and width below, so this
    // checks the edge that is really laid out.
    if (direita > r->TamanhoPapel().width())
        throw ErroRelatorio(QStringLiteral("As etiquetas passam da largura da página."));
    // The designed width, widened up to the paper for sheets that need it.
    r->largura = qMax(LarguraRelatorioEtiquetas, direita);
    // The measures already count from the paper's edge; page margins would be added to them. The
    // top margin is made by the page header's height instead.
    r->margemEsquerda = r->margemSuperior = r->margemDireita = r->margemInferior = 0;
    r->deslocamento = QPoint(qRound(ajusteCm.x() * TwipsPorCm), qRound(ajusteCm.y() * TwipsPorCm));
    r->cabecalhoPagina.nome = QStringLiteral("Cabecalho");
    r->cabecalhoPagina.altura = qRound(ms);
    r->detalhe.nome = QStringLiteral("Detalhe");
    // The gap belongs to the row's height, so each row starts one label plus one gap below the
    // last. medidas.linhas does not shape the layout; it only takes part in the model match.
    r->detalhe.altura = qRound(h + dv);
    for (int lado = 0; lado < 2; ++lado) {
        ItemRelatorio e = ItemRelatorio::Campo(
            lado == 0 ? QStringLiteral("txtEtiqueta001") : QStringLiteral("txtEtiqueta002"),
            lado == 0 ? QStringLiteral("strDados001") : QStringLiteral("strDados002"),
            qRound(lado == 0 ? ml : ml + w + dh), 0, qRound(w), qRound(h));
        e.tamanho = 9.75;
        // Kept off the label's edge, where a sheet fed a little askew cuts the text.
        e.recuo = qMin(RecuoEtiqueta, qMin(qRound(w), qRound(h)) / 4);
        // A long name or address must not push the CEP and city off the label.
        e.ultimaLinhaInteira = true;
        r->detalhe.itens << e;
    }
    // Raw customers are paired into label rows here; a source that already has strDados001 and
    // strDados002 is used as it is.
    r->DefinirFonte(clientes ? FonteEtiquetas(fonte, primeiraPosicao) : fonte);
    // Heights are compared after the paper is final, since Letter is shorter than A4.
    if (r->cabecalhoPagina.altura + r->detalhe.altura > r->TamanhoPapel().height())
        throw ErroRelatorio(QStringLiteral("A primeira linha de etiquetas não cabe na página."));
    r->Validar();
    return r;
}

FonteRelatorio FonteClientesEtiquetas(const FiltroClientes& filtro, const QDate& hoje)
{
    CompletarOrdemNomes();
    // Only these columns are read, so a new field on the label must be added to ColunasEtiqueta,
    // ColunasTexto and textoEtiqueta together.
    return FonteSelecaoClientes(filtro, ColunasEtiqueta, hoje);
}
