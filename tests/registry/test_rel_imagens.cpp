// One page of each report drawn to a picture and compared with the project's
// reference (tests/data/relatorios), so a change of layout or drawing shows.
// NORVELTA_GERAR_REFERENCIAS=1 writes the references anew instead of comparing.

#include "SuporteJanelas.h"

#include "modConfig.h"
#include "modDados.h"
#include "modSistema.h"
#include "relatorio/DesenhoRelatorio.h"
#include "relatorios/modEtiquetas.h"
#include "relatorios/modListagem.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace
{

// Both pictures are drawn at this resolution and comparar demands equal sizes, so after a change
// here the references must be written again.
constexpr int Dpi = 100;

// Seven invented clients, the same on each run, so the data itself never makes two pictures
// differ. The values of a row are matched to `colunas` by position: 22 names, 22 values, in the
// same order.
RecordSet clientesFixos()
{
    const QStringList colunas{QStringLiteral("strCodigo"),    QStringLiteral("strNome"),
                              QStringLiteral("strTipoDesc"),  QStringLiteral("strEmpresaDesc"),
                              QStringLiteral("strAtivoDesc"), QStringLiteral("datNascimento"),
                              QStringLiteral("strCnpjCpf"),   QStringLiteral("strIeRg"),
                              QStringLiteral("strDocs"),      QStringLiteral("strEndereco"),
                              QStringLiteral("strBairro"),    QStringLiteral("strCidade"),
                              QStringLiteral("strEstado"),    QStringLiteral("strCep"),
                              QStringLiteral("strTelefones"), QStringLiteral("strContato"),
                              QStringLiteral("strEmail"),     QStringLiteral("strSite"),
                              QStringLiteral("strBanco"),     QStringLiteral("strAgencia"),
                              QStringLiteral("strConta"),     QStringLiteral("strExtras")};
    QVector<QVector<QVariant>> linhas;
    for (int i = 0; i < 7; ++i) {
        QVector<QVariant> l;
        // Even rows carry a birth date and a district, odd rows have null in both, so filled and
        // empty fields occur in one listing. With i = 2 the code is C002 and the date 1980-03-03.
        // Row 1 alone has notes, three lines split by CR LF.
        l << QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'))
          << QStringLiteral("Cliente Número %1 Comércio Ltda").arg(i)
          << (i % 3 == 0 ? QStringLiteral("Cliente") : QStringLiteral("Cliente/Fornecedor"))
          << (i % 2 ? QStringLiteral("Jurídica") : QStringLiteral("Física"))
          << QStringLiteral("Ativo")
          << (i % 2 ? QVariant() : QVariant(QStringLiteral("1980-03-0%1").arg(i + 1)))
          << QStringLiteral("1234567890%1").arg(i) << QStringLiteral("RG %1").arg(i) << QVariant()
          << QStringLiteral("Avenida das Palmeiras, %1").arg(100 + i)
          << (i % 2 ? QVariant() : QVariant(QStringLiteral("Centro")))
          << QStringLiteral("São José dos Campos") << QStringLiteral("SP")
          << QStringLiteral("12200-00%1").arg(i) << QStringLiteral("(12) 3333-000%1").arg(i)
          << QStringLiteral("João") << QStringLiteral("contato%1@exemplo.com.br").arg(i)
          << QStringLiteral("www.exemplo.com.br") << QStringLiteral("001")
          << QStringLiteral("1234-5") << QStringLiteral("98765-%1").arg(i)
          << (i == 1 ? QVariant(QStringLiteral(
                           "Entrega só pela manhã.\r\nPortão lateral.\r\nLigar antes."))
                     : QVariant());
        linhas << l;
    }
    return RecordSet(colunas, linhas);
}

// Five addresses for the labels; those with odd i have a null district, which exercises an address
// with one part missing.
RecordSet enderecosFixos()
{
    QVector<QVector<QVariant>> linhas;
    const QStringList cols{QStringLiteral("strNome"),   QStringLiteral("strEndereco"),
                           QStringLiteral("strBairro"), QStringLiteral("strCep"),
                           QStringLiteral("strCidade"), QStringLiteral("strEstado")};
    for (int i = 0; i < 5; ++i)
        linhas << QVector<QVariant>{QStringLiteral("Destinatário %1").arg(i),
                                    QStringLiteral("Rua Tiradentes, %1").arg(10 * i + 1),
                                    i % 2 ? QVariant() : QVariant(QStringLiteral("Jardim")),
                                    QStringLiteral("13000-00%1").arg(i),
                                    QStringLiteral("Campinas"),
                                    QStringLiteral("SP")};
    return RecordSet(cols, linhas);
}

// Pixels whose grey level differs by more than a small amount.
int diferenca(const QImage& a, const QImage& b)
{
    // Both images must have 32 bits per pixel, because the scan lines are read as QRgb, and `b`
    // must be at least as large as `a`, whose size bounds the loops. comparar sees to both before
    // calling.
    int diferentes = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (qAbs(qGray(la[x]) - qGray(lb[x])) > 48)
                ++diferentes;
    }
    return diferentes;
}

// The QtTest macros return from this function only, not from the test that called it, so the tests
// call it as their last step.
void comparar(const QImage& obtida, const QString& nome)
{
    const QString ref = DadosTeste(QStringLiteral("relatorios/") + nome);
    // Being set is what counts, whatever the value. In this mode nothing is compared, and the test
    // passes once the picture is saved.
    if (qEnvironmentVariableIsSet("NORVELTA_GERAR_REFERENCIAS")) {
        // QImage::save does not create folders, so the path has to exist first.
        QDir().mkpath(QFileInfo(ref).path());
        QVERIFY(obtida.save(ref));
        return;
    }
    QImage esperada(ref);
    QVERIFY2(!esperada.isNull(), qPrintable(QStringLiteral("referência ausente: ") + ref));
    esperada = esperada.convertToFormat(QImage::Format_RGB32);
    // This has to come before diferenca, which reads `esperada` at the coordinates of `obtida`.
    QCOMPARE(obtida.size(), esperada.size());
    // Antialiasing may differ a little between font engines; a moved item does not.
    const int d = diferenca(obtida.convertToFormat(QImage::Format_RGB32), esperada);
    // Up to 40 differing pixels pass; at 41 the drawn picture is kept in the temporary folder
    // under the reference's name, to be looked at beside it.
    if (d > 40) {
        obtida.save(QDir::temp().filePath(nome));
        QFAIL(qPrintable(QStringLiteral("%1 difere da referência em %2 pixels (obtida em %3)")
                             .arg(nome)
                             .arg(d)
                             .arg(QDir::temp().filePath(nome))));
    }
}

} // namespace

// Each test takes fixed rows through the same path: build the report, fix what could vary between
// runs, paginate, draw page 0 and hand the picture to comparar.
class TesteRelImagens : public QObject
{
    Q_OBJECT
private slots:
    void paginaDeEtiquetas()
    {
        // The sheet is picked by position, so reordering the list of models would change the
        // picture.
        MedidasEtiqueta m = ModelosFolha()[0].medidas; // 6181 on Letter
        auto r = MontarRelatorioEtiquetas(TabelaEtiquetas(enderecosFixos()), m);
        // Named before Paginar, so that pagination and drawing work from the same font setting.
        r->fonteSubstituta = QStringLiteral("DejaVu Sans");
        const Paginacao pg = r->Paginar();
        comparar(RenderizarPagina(*r, pg, 0, Dpi), QStringLiteral("etiquetas.png"));
    }

    void paginaDaListagem()
    {
        auto r = MontarRelatorioListagem(clientesFixos(), QStringLiteral("Nome da Sua Empresa"));
        r->fonteSubstituta = QStringLiteral("DejaVu Sans");
        // A fixed date, so that the picture does not depend on the day the test runs.
        r->dataEmissao = QDate(2024, 5, 17);
        const Paginacao pg = r->Paginar();
        // Seven clients must fill two pages. Only the first is compared as a picture, so this
        // count is what notices a change in the page breaks after it.
        QCOMPARE(pg.Paginas(), 2);
        comparar(RenderizarPagina(*r, pg, 0, Dpi), QStringLiteral("listagem.png"));
    }
};

NORVELTA_MAIN_PTBR(TesteRelImagens)
#include "test_rel_imagens.moc"
