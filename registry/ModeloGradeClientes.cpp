#include "ModeloGradeClientes.h"

#include "GradeNorvelta.h"
#include "modDados.h"

#include <QFont>
#include <algorithm>
#include <numeric>

namespace
{

struct Cabecalho {
    const char* texto;
    Qt::Alignment alinhamento;
};

const Cabecalho Cabecalhos[ModeloGradeClientes::Colunas] = {
    {"T", Qt::AlignCenter},         {"E", Qt::AlignCenter},
    {"Código", Qt::AlignCenter},    {" Nome", Qt::AlignLeft | Qt::AlignVCenter},
    {"Telefones", Qt::AlignCenter}, {"Nascimto.", Qt::AlignCenter},
};

QString textoDe(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

ModeloGradeClientes::ModeloGradeClientes(QObject* parent) : QAbstractTableModel(parent) {}

QString ModeloGradeClientes::LetraTipo(const QString& tipo)
{
    if (tipo == u"1")
        return QStringLiteral("C");
    if (tipo == u"2")
        return QStringLiteral("F");
    return QStringLiteral("A");
}

void ModeloGradeClientes::Carregar(RecordSet& rs, int maximo)
{
    // Positions looked up once, not per field of every row.
    auto coluna = [&rs](const char* nome) {
        const int i = int(rs.Colunas().indexOf(QLatin1String(nome), 0));
        if (i >= 0)
            return i;
        for (int c = 0; c < rs.Colunas().size(); ++c)
            if (rs.Colunas()[c].compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                return c;
        throw ErroBanco(QStringLiteral("Coluna inexistente no resultado: ") + QLatin1String(nome));
    };
    const int cId = coluna("intID"), cTipo = coluna("strTipo"), cEmpresa = coluna("blnEmpresa"),
              cCodigo = coluna("strCodigo"), cNome = coluna("strNome"),
              cTelefones = coluna("strTelefones"), cNascimento = coluna("datNascimento");
    QVector<LinhaGradeCliente> linhas;
    linhas.reserve(qMin(rs.RecordCount(), maximo));
    for (rs.MoveFirst(); !rs.Eof() && linhas.size() < maximo; rs.MoveNext()) {
        LinhaGradeCliente l;
        l.id = rs.Campo(cId).toLongLong();
        l.tipo = LetraTipo(textoDe(rs.Campo(cTipo)));
        const QVariant emp = rs.Campo(cEmpresa);
        l.empresa = !emp.isNull() && emp.toLongLong() != 0;
        l.codigo = textoDe(rs.Campo(cCodigo));
        l.nome = textoDe(rs.Campo(cNome));
        l.telefones = textoDe(rs.Campo(cTelefones));
        l.nascimento = QDate::fromString(textoDe(rs.Campo(cNascimento)).left(10), Qt::ISODate);
        linhas.append(std::move(l));
    }
    beginResetModel();
    m_linhas = std::move(linhas);
    endResetModel();
}

void ModeloGradeClientes::Limpar()
{
    beginResetModel();
    m_linhas.clear();
    endResetModel();
}

qint64 ModeloGradeClientes::Id(int linha) const
{
    return linha >= 0 && linha < m_linhas.size() ? m_linhas[linha].id : 0;
}

int ModeloGradeClientes::LinhaDoId(qint64 id) const
{
    for (int r = 0; r < m_linhas.size(); ++r)
        if (m_linhas[r].id == id)
            return r;
    return -1;
}

void ModeloGradeClientes::Substituir(int linha, const LinhaGradeCliente& dados)
{
    if (linha < 0 || linha >= m_linhas.size())
        return;
    m_linhas[linha] = dados;
    emit dataChanged(index(linha, 0), index(linha, Colunas - 1));
}

int ModeloGradeClientes::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : int(m_linhas.size());
}

int ModeloGradeClientes::columnCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : Colunas;
}

QString ModeloGradeClientes::texto(const LinhaGradeCliente& l, int coluna) const
{
    switch (coluna) {
    case ColTipo:
        return l.tipo;
    case ColEmpresa:
        return l.empresa ? QStringLiteral("J") : QStringLiteral("F");
    case ColCodigo:
        return l.codigo;
    case ColNome:
        return l.nome;
    case ColTelefones:
        return l.telefones;
    case ColNascimento:
        return l.nascimento.isValid() ? l.nascimento.toString(QStringLiteral("dd/MM/yyyy"))
                                      : QString();
    default:
        return {};
    }
}

QVariant ModeloGradeClientes::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= m_linhas.size() || indice.column() >= Colunas)
        return {};
    const LinhaGradeCliente& l = m_linhas[indice.row()];
    switch (papel) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return texto(l, indice.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Cabecalhos[indice.column()].alinhamento);
    case PapelId:
        return QVariant(qlonglong(l.id));
    default:
        return {};
    }
}

QVariant ModeloGradeClientes::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal || secao < 0 || secao >= Colunas)
        return QAbstractTableModel::headerData(secao, orientacao, papel);
    switch (papel) {
    case Qt::DisplayRole:
        return QString::fromUtf8(Cabecalhos[secao].texto);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Cabecalhos[secao].alinhamento);
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    default:
        return {};
    }
}

Qt::ItemFlags ModeloGradeClientes::flags(const QModelIndex& indice) const
{
    return indice.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ModeloGradeClientes::sort(int coluna, Qt::SortOrder ordem)
{
    if (coluna < 0 || coluna >= Colunas || m_linhas.size() < 2)
        return;
    std::vector<int> ordemNova(size_t(m_linhas.size()));
    std::iota(ordemNova.begin(), ordemNova.end(), 0);
    // The texts of the column once, not twice per comparison.
    QStringList textos;
    if (coluna != ColNascimento)
        for (const LinhaGradeCliente& l : std::as_const(m_linhas))
            textos << texto(l, coluna);
    auto menor = [&](int a, int b) {
        if (coluna == ColNascimento) {
            const QDate& da = m_linhas[a].nascimento;
            const QDate& db = m_linhas[b].nascimento;
            if (da.isValid() != db.isValid())
                return !da.isValid();
            return da < db;
        }
        return GradeNorvelta::Menor(textos[a], textos[b]);
    };
    if (ordem == Qt::AscendingOrder)
        std::stable_sort(ordemNova.begin(), ordemNova.end(), menor);
    else
        std::stable_sort(ordemNova.begin(), ordemNova.end(),
                         [&](int a, int b) { return menor(b, a); });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> destino(ordemNova.size());
    QVector<LinhaGradeCliente> linhas;
    linhas.reserve(m_linhas.size());
    for (size_t novo = 0; novo < ordemNova.size(); ++novo) {
        destino[size_t(ordemNova[novo])] = int(novo);
        linhas.append(std::move(m_linhas[ordemNova[novo]]));
    }
    m_linhas = std::move(linhas);
    // The current row, the selection and the hidden rows follow their records.
    const QModelIndexList antes = persistentIndexList();
    QModelIndexList depois;
    depois.reserve(antes.size());
    for (const QModelIndex& i : antes)
        depois << index(destino[size_t(i.row())], i.column());
    changePersistentIndexList(antes, depois);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
