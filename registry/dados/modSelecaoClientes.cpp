#include "modSelecaoClientes.h"

#include <QStringList>

QString FiltroClientes::TipoDoTexto(const QString& textoCombo)
{
    if (textoCombo == QStringLiteral("Cliente"))
        return QStringLiteral("1");
    if (textoCombo == QStringLiteral("Fornecedor"))
        return QStringLiteral("2");
    if (textoCombo == QStringLiteral("Cliente/Fornecedor"))
        return QStringLiteral("3");
    return {};
}

FiltroClientes::Empresa FiltroClientes::EmpresaDoTexto(const QString& textoCombo)
{
    if (textoCombo == QStringLiteral("Física"))
        return Empresa::Fisica;
    if (textoCombo == QStringLiteral("Jurídica"))
        return Empresa::Juridica;
    return Empresa::Todas;
}

namespace
{

QString semPontuacaoDocumento(const QString& texto)
{
    QString limpo;
    limpo.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == u'.' || c == u'/' || c == u'-' || c.isSpace())
            continue;
        limpo.append(c);
    }
    return limpo;
}

} // namespace

SelecaoClientes MontarSelecaoClientes(const FiltroClientes& filtro, const QString& colunas,
                                      int limite, const QDate& hoje)
{
    SelecaoClientes s;
    QStringList condicoes;

    condicoes << (filtro.ativos ? QStringLiteral("blnAtivo = 1") : QStringLiteral("blnAtivo = 0"));

    const QString tipo = filtro.tipo.trimmed();
    if (tipo == u"1" || tipo == u"2" || tipo == u"3")
        condicoes << QStringLiteral("strTipo = '%1'").arg(tipo);

    if (filtro.empresa == FiltroClientes::Empresa::Fisica)
        condicoes << QStringLiteral("blnEmpresa = 0");
    else if (filtro.empresa == FiltroClientes::Empresa::Juridica)
        condicoes << QStringLiteral("blnEmpresa = 1");

    auto contem = [&](const char* coluna, const QString& texto) {
        if (texto.isEmpty())
            return;
        condicoes << QStringLiteral("%1 like ?").arg(QLatin1String(coluna));
        s.parametros << QVariant(QStringLiteral("%") + texto + QStringLiteral("%"));
    };

    contem("strCodigo", filtro.codigo.trimmed());
    contem("strCnpjCpf", semPontuacaoDocumento(filtro.cnpjCpf));

    const QString nome = filtro.nome.trimmed();
    if (nome.size() == 1) {
        condicoes << QStringLiteral("strNome like ?");
        s.parametros << QVariant(nome + QStringLiteral("%"));
    } else {
        contem("strNome", nome);
    }

    contem("strCidade", filtro.cidade.trimmed());

    const QString estado = filtro.estado.trimmed();
    if (!estado.isEmpty()) {
        condicoes << QStringLiteral("strEstado = ?");
        s.parametros << QVariant(estado);
    }

    if (filtro.soAniversariantes) {
        condicoes << QStringLiteral(
            "datNascimento is not null and substr(datNascimento, 6, 2) = ?");
        s.parametros << QVariant(QStringLiteral("%1").arg(hoje.month(), 2, 10, QLatin1Char('0')));
    }

    s.sql = QStringLiteral("select %1 from Clientes where %2 order by strNomeOrdem, strNome")
                .arg(colunas.trimmed().isEmpty() ? QStringLiteral("*") : colunas,
                     condicoes.join(QStringLiteral(" and ")));
    if (limite > 0)
        s.sql += QStringLiteral(" limit %1").arg(limite);
    return s;
}
