/*
 * Writes the customers chosen by one or more filters to a CSV or XLSX file. ExportarClientes
 * counts the rows for the progress report, opens a Destino for the format, reads each filter's
 * rows page by page and hands every row to linha, then calls concluir once. Both destinations put
 * the file in place only in concluir, so a cancel or an exception leaves an existing target as it
 * was. The field table fixes the column order for the query, the headings and the cells alike, and
 * the rows are read by that position.
 */
#include "modExportarClientes.h"

#include "BibliotecasTroca.h"
#include "dados/modExibicaoClientes.h"
#include "dados/modTabelaClientes.h"
#include "modCamposClientes.h"
#include "modDados.h"
#include "modEscritaCsv.h"
#include "modSistema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>

namespace
{

// Serves both as the number of rows asked for and as the test for the last page, so the two must
// stay the same value.
constexpr int TamanhoPagina = 2000;
// A worksheet's last row, heading included.
constexpr qint64 LinhasPlanilha = 1048576;
// Longer texts stop the export with a message; they are not cut.
constexpr int TextoCelula = 32767;

QString erroGravar(const QString& arquivo)
{
    return QStringLiteral("Não foi possível gravar o arquivo!") + QStringLiteral("\r\n") +
           QDir::toNativeSeparators(arquivo);
}

// Follows the table's order, which lets linha read a field by its index.
QString colunasExportadas()
{
    QStringList c;
    for (const CampoCliente& campo : CamposClientes())
        c << campo.coluna;
    return c.join(QStringLiteral(", "));
}

// The text of a value as the CSV writes it and as a text cell holds it.
QString textoExportado(const CampoCliente& campo, const QVariant& v, const RecordSet& rs)
{
    // Null gives an empty field, so a missing flag is not written as "Desativado" or "Física".
    if (v.isNull())
        return QString();
    switch (campo.forma) {
    case FormaCampo::Ativo:
        return TextoAtivo(v.toLongLong() != 0);
    case FormaCampo::Empresa:
        return TextoEmpresa(v.toLongLong() != 0);
    case FormaCampo::Tipo:
        return TextoTipo(v.toString());
    case FormaCampo::Data: {
        // Only the first ten characters are parsed, so a time after the date is ignored:
        // "1980-05-17 00:00:00" gives 17/05/1980. Text that is no date is exported as stored.
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : v.toString();
    }
    default:
        break;
    }
    if (campo.coluna == QLatin1String("strCnpjCpf"))
        return ExibirCnpjCpf(v.toString());
    if (campo.coluna == QLatin1String("strCep"))
        return ExibirCep(v.toString());
    // A company's state registration in its state's punctuation; a person's RG as typed.
    if (campo.coluna == QLatin1String("strIeRg"))
        return ExibirIeRg(v.toString(), rs.Campo(QStringLiteral("blnEmpresa")).toLongLong() != 0,
                          rs.Campo(QStringLiteral("strEstado")).toString());
    return v.toString();
}

// Takes linha once for each row in output order and then concluir once. Destroying it without
// concluir abandons the export.
class Destino
{
public:
    virtual ~Destino() = default;
    virtual void linha(const RecordSet& rs) = 0;
    virtual void concluir() = 0;
};

// Writes UTF-8 lines with semicolons and CRLF through a QSaveFile, which keeps the data in a
// temporary file until commit and drops it if commit is never reached.
class DestinoCsv : public Destino
{
public:
    explicit DestinoCsv(const QString& arquivo) : m_arquivo(arquivo), m_saida(arquivo)
    {
        if (!m_saida.open(QIODevice::WriteOnly))
            throw ErroNorvelta(erroGravar(arquivo));
        // The byte order mark lets spreadsheets recognise UTF-8, so accents survive. The headings
        // do not pass through CampoCsv, so a title must not contain a semicolon, a quote or a line
        // break.
        escrever(QByteArray("\xEF\xBB\xBF") + TitulosExportacao().join(u';').toUtf8() + "\r\n");
    }
    void linha(const RecordSet& rs) override
    {
        QStringList campos;
        int i = 0;
        for (const CampoCliente& campo : CamposClientes())
            campos << CampoCsv(textoExportado(campo, rs.Campo(i++), rs));
        escrever(campos.join(u';').toUtf8() + "\r\n");
    }
    void concluir() override
    {
        // Commit replaces the target, and also fails if an earlier write did.
        if (!m_saida.commit())
            throw ErroNorvelta(erroGravar(m_arquivo));
    }

private:
    void escrever(const QByteArray& b)
    {
        if (m_saida.write(b) != b.size())
            throw ErroNorvelta(erroGravar(m_arquivo));
    }
    QString m_arquivo;
    QSaveFile m_saida;
};

// Deleter of m_livro. Closing is also what frees a workbook, so concluir has to release the
// pointer before it closes the workbook itself.
struct FecharPasta {
    void operator()(lxw_workbook* w) const
    {
        // Only reached on a failure or cancel: the working file is dropped with its folder.
        if (w)
            workbook_close(w);
    }
};

// Builds the workbook in a private temporary folder and copies it to the target in concluir. The
// workbook is written row by row, so rows have to arrive in ascending order.
class DestinoXlsx : public Destino
{
public:
    explicit DestinoXlsx(const QString& arquivo) : m_arquivo(arquivo)
    {
        // The library's working files and the workbook itself stay in a folder of this
        // user's only until the workbook is whole.
        if (!m_pasta.isValid())
            throw ErroNorvelta(erroGravar(arquivo));
        m_trabalho = QFile::encodeName(m_pasta.filePath(QStringLiteral("clientes.xlsx")));
        m_tmp = QFile::encodeName(m_pasta.path());
        lxw_workbook_options opcoes{};
        // Keeps only the current row in memory and moves finished ones to a temporary file, so a
        // large export does not grow with its rows; an earlier row cannot be changed afterwards.
        opcoes.constant_memory = LXW_TRUE;
        // Points into m_tmp, a member, so the path outlives this constructor.
        opcoes.tmpdir = m_tmp.data();
        m_livro.reset(workbook_new_opt(m_trabalho.constData(), &opcoes));
        if (!m_livro)
            throw ErroNorvelta(erroGravar(arquivo));
        m_folha = workbook_add_worksheet(m_livro.get(), "Clientes");
        m_negrito = workbook_add_format(m_livro.get());
        format_set_bold(m_negrito);
        m_texto = workbook_add_format(m_livro.get());
        format_set_num_format(m_texto, "@");
        m_data = workbook_add_format(m_livro.get());
        format_set_num_format(m_data, "dd/mm/yyyy");
        int c = 0;
        for (const CampoCliente& campo : CamposClientes()) {
            // The text format covers the whole column, so cells left empty also keep digits typed
            // later as text, leading zeros included.
            worksheet_set_column(m_folha, lxw_col_t(c), lxw_col_t(c), largura(campo),
                                 campo.forma == FormaCampo::Numeral ? m_texto : nullptr);
            ++c;
        }
        c = 0;
        for (const QString& t : TitulosExportacao())
            verificar(worksheet_write_string(m_folha, 0, lxw_col_t(c++), t.toUtf8().constData(),
                                             m_negrito));
        worksheet_freeze_panes(m_folha, 1, 0);
    }
    void linha(const RecordSet& rs) override
    {
        // Row 0 holds the headings, so the first customer goes to row 1. The last index allowed is
        // 1048575, which is also the number of customers that fit.
        ++m_linha;
        if (m_linha >= LinhasPlanilha)
            throw ErroNorvelta(QStringLiteral("A pesquisa passa do limite de %1 linhas de uma "
                                              "planilha XLSX.\r\nExporte em CSV ou refine a "
                                              "pesquisa.")
                                   .arg(LinhasPlanilha - 1));
        const auto lin = lxw_row_t(m_linha);
        int c = 0;
        for (const CampoCliente& campo : CamposClientes()) {
            // The same index serves the field and the cell; it must advance before the null test,
            // or an empty field would shift the rest of the row left.
            const QVariant v = rs.Campo(c);
            const auto col = lxw_col_t(c++);
            if (v.isNull())
                continue;
            if (campo.forma == FormaCampo::Inteiro) {
                verificar(worksheet_write_number(m_folha, lin, col, v.toDouble(), nullptr));
                continue;
            }
            // A valid date becomes a real date cell that sorts and filters as one; anything else
            // falls through to the text cell below.
            if (campo.forma == FormaCampo::Data) {
                const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
                if (d.isValid()) {
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    verificar(worksheet_write_datetime(m_folha, lin, col, &dt, m_data));
                    continue;
                }
            }
            // A text cell: no spreadsheet reads it as a number or runs it as a formula.
            const QString t = textoExportado(campo, v, rs);
            // Field 4 is strNome, used to tell the user which record is too long.
            if (t.size() > TextoCelula)
                throw ErroNorvelta(QStringLiteral("O campo %1 do cadastro \"%2\" passa do limite "
                                                  "de %3 caracteres de uma célula de planilha."
                                                  "\r\nExporte em CSV.")
                                       .arg(campo.titulo, rs.Campo(4).toString())
                                       .arg(TextoCelula));
            verificar(
                worksheet_write_string(m_folha, lin, col, t.toUtf8().constData(),
                                       campo.forma == FormaCampo::Numeral ? m_texto : nullptr));
        }
    }
    void concluir() override
    {
        // workbook_close writes the file and frees the workbook even on an error, so ownership is
        // given up first to avoid a second close by the deleter.
        const lxw_error e = workbook_close(m_livro.release());
        if (e != LXW_NO_ERROR)
            throw ErroNorvelta(erroGravar(m_arquivo));
        QFile pronto(QFile::decodeName(m_trabalho));
        // The target is replaced only at commit, after the copy in blocks of 64 KiB, so a failure
        // halfway leaves the old file in place.
        QSaveFile saida(m_arquivo);
        if (!pronto.open(QIODevice::ReadOnly) || !saida.open(QIODevice::WriteOnly))
            throw ErroNorvelta(erroGravar(m_arquivo));
        char bloco[1 << 16];
        for (qint64 n; (n = pronto.read(bloco, sizeof bloco)) > 0;)
            if (saida.write(bloco, n) != n)
                throw ErroNorvelta(erroGravar(m_arquivo));
        if (!saida.commit())
            throw ErroNorvelta(erroGravar(m_arquivo));
    }

private:
    static double largura(const CampoCliente& c)
    {
        // Free columns take their field width held between 8 and 50: 2 gives 8, 30 stays 30, 100
        // gives 50, and 0, an unlimited field, gives 40.
        switch (c.forma) {
        case FormaCampo::Inteiro:
            return 8;
        case FormaCampo::Data:
            return 12;
        case FormaCampo::Ativo:
        case FormaCampo::Empresa:
            return 11;
        case FormaCampo::Tipo:
            return 18;
        default:
            return c.largura == 0 ? 40 : qBound(8, c.largura, 50);
        }
    }
    // Turns a library error code into the exception that ends the export.
    void verificar(lxw_error e) const
    {
        if (e != LXW_NO_ERROR)
            throw ErroNorvelta(erroGravar(m_arquivo));
    }

    QString m_arquivo;
    // Declared before m_livro and so destroyed after it: on a cancel the workbook is closed while
    // its folder still exists.
    QTemporaryDir m_pasta;
    QByteArray m_trabalho;
    QByteArray m_tmp;
    std::unique_ptr<lxw_workbook, FecharPasta> m_livro;
    lxw_worksheet* m_folha = nullptr;
    lxw_format* m_negrito = nullptr;
    lxw_format* m_texto = nullptr;
    lxw_format* m_data = nullptr;
    qint64 m_linha = 0;
};

} // namespace

// Only the last suffix counts, in either case: "lista.XLSX" is a workbook, while "lista.txt" or a
// name without a suffix gives CSV.
FormatoExportacao FormatoDoArquivo(const QString& arquivo)
{
    return QFileInfo(arquivo).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0
               ? FormatoExportacao::Xlsx
               : FormatoExportacao::Csv;
}

QStringList TitulosExportacao()
{
    QStringList t;
    for (const CampoCliente& c : CamposClientes())
        t << c.titulo;
    return t;
}

ResultadoExportacao ExportarClientes(const FiltroClientes& filtro, const QString& arquivo,
                                     FormatoExportacao formato, const ProgressoTroca& progresso)
{
    return ExportarClientes(QList<FiltroClientes>{filtro}, arquivo, formato, progresso);
}

// Filters are exported one after another into a single file with one heading. Rows are not
// compared across filters, so a customer that two of them select is written twice.
ResultadoExportacao ExportarClientes(const QList<FiltroClientes>& filtros, const QString& arquivo,
                                     FormatoExportacao formato, const ProgressoTroca& progresso)
{
    CompletarOrdemNomes();
    qint64 total = 0;
    for (const FiltroClientes& filtro : filtros) {
        const SelecaoClientes contagem = MontarContagemClientes(filtro);
        const RecordSet n = AbrirRegistros(contagem.sql, BancoClientes, contagem.parametros);
        // The total is only for the progress report; the loop below does not depend on it.
        total += n.Eof() ? 0 : n.Campo(0).toLongLong();
    }

    // Opened after the counts, so a failing count query leaves no working file, and before the
    // first page, so a target that cannot be opened fails early.
    std::unique_ptr<Destino> destino;
    if (formato == FormatoExportacao::Xlsx)
        destino = std::make_unique<DestinoXlsx>(arquivo);
    else
        destino = std::make_unique<DestinoCsv>(arquivo);

    ResultadoExportacao r;
    const QString colunas = colunasExportadas();
    for (const FiltroClientes& filtro : filtros) {
        // Each page starts after the last row of the one before: rows written meanwhile
        // by others neither repeat nor shift the pages.
        QVariantList chave;
        // An empty key asks for the filter's first page, so it starts anew for each filter.
        for (;;) {
            const SelecaoClientes pagina =
                MontarPaginaClientes(filtro, colunas, chave, 0, TamanhoPagina);
            RecordSet rs = AbrirRegistros(pagina.sql, BancoClientes, pagina.parametros);
            for (; !rs.Eof(); rs.MoveNext()) {
                destino->linha(rs);
                ++r.linhas;
                // After the loop this holds the sort key of the page's last row, where the next
                // page resumes. The three key columns are not in colunas; the page query adds
                // them.
                chave = {rs.Campo(QStringLiteral("chaveOrdem")),
                         rs.Campo(QStringLiteral("chaveNome")),
                         rs.Campo(QStringLiteral("chaveId"))};
            }
            // Asked once per page, an empty one included. The larger value keeps the count within
            // the total when rows were added since: 4003 written against 4000 counted reports 4003
            // of 4003.
            if (progresso && !progresso(r.linhas, qMax(total, r.linhas))) {
                r.cancelada = true;
                return r; // the destination drops its unfinished file
            }
            // A short page is the last: 4500 rows come as 2000, 2000 and 500. Exactly 4000 take a
            // third, empty page to end.
            if (rs.RecordCount() < TamanhoPagina)
                break;
        }
    }
    // Reached with no rows as well, which gives a file with just the headings.
    destino->concluir();
    return r;
}
