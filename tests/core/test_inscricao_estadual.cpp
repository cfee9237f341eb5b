// State registration check: each state's published example, every check digit changed,
// random numbers made valid by trying every ending, and the edges of the input.
#include "modInscricaoEstadual.h"

#include <QRandomGenerator>
#include <QtTest>

// Checks the state registration rules through three pairs of slots, where Qt Test runs a slot once
// for each row its _data partner adds. Fixed examples, digit patterns and hand-picked edge inputs
// all go to ConferirInscricaoEstadual, and the examples also to ExibirInscricaoEstadual. The slots
// share no state, but the column names and types in a _data function must match the QFETCH lines
// of its partner. In the pattern test the expected digits are not computed here: every ending is
// tried and the accepted ones are counted.
class TesteInscricaoEstadual : public QObject
{
    Q_OBJECT
private slots:
    void exemplos_data();
    void exemplos();
    void aleatorios_data();
    void aleatorios();
    void bordas_data();
    void bordas();
};

void TesteInscricaoEstadual::exemplos_data()
{
    QTest::addColumn<QString>("uf");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("formatada");
    // Positions of the check digits in `numero`.
    QTest::addColumn<QList<int>>("verificadores");
    // The row name joins state and number, so a failure shows which example broke. The text behind
    // qPrintable is a temporary that lives until the end of the statement, which is long enough
    // for newRow.
    auto linha = [](const char* uf, const char* numero, const char* formatada,
                    QList<int> verificadores) {
        QTest::newRow(
            qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(uf), QLatin1String(numero))))
            << QString::fromLatin1(uf) << QString::fromLatin1(numero)
            << QString::fromLatin1(formatada) << verificadores;
    };
    // Positions count from 0 in the bare number, not in the display form: the 13 digits of this
    // row end with the check digits at 11 and 12.
    linha("AC", "0100482300112", "01.004.823/001-12", {11, 12});
    linha("AL", "240000048", "240000048", {8});
    linha("AM", "041558677", "04.155.867-7", {8});
    linha("AP", "030123459", "030123459", {8});
    linha("BA", "12345663", "123456-63", {6, 7});
    linha("BA", "61234557", "612345-57", {6, 7});
    // With nine digits the Bahia check digits move one place to the right, from 6 and 7 to 7 and
    // 8.
    linha("BA", "100000306", "1000003-06", {7, 8});
    linha("CE", "060000015", "06000001-5", {8});
    linha("DF", "0730000100109", "07300001001-09", {11, 12});
    linha("ES", "999999990", "999.999.99-0", {8});
    linha("GO", "109876547", "10.987.654-7", {8});
    linha("MA", "120000385", "120000385", {8});
    linha("MG", "0623079040081", "062.307.904/0081", {11, 12});
    linha("MS", "283456787", "28345678-7", {8});
    linha("MT", "00130000019", "0013000001-9", {10});
    linha("PA", "159999995", "15-999999-5", {8});
    linha("PB", "060000015", "06000001-5", {8});
    linha("PE", "032141840", "0321418-40", {7, 8});
    linha("PE", "18100100000049", "18.1.001.0000004-9", {13});
    linha("PI", "012345679", "012345679", {8});
    linha("PR", "1234567850", "12345678-50", {8, 9});
    linha("RJ", "99999993", "99.999.99-3", {7});
    linha("RN", "200400401", "20.040.040-1", {8});
    linha("RN", "2000400400", "20.0.040.040-0", {9});
    linha("RO", "101625213", "101.62521-3", {8});
    // The same 62521 and check digit 3 as the row above, now padded with zeros to fourteen digits
    // in place of the three leading digits 101.
    linha("RO", "00000000625213", "0000000062521-3", {13});
    linha("RR", "240066281", "24006628-1", {8});
    linha("RS", "2243658792", "224/3658792", {9});
    linha("SC", "251040852", "251.040.852", {8});
    linha("SE", "271234563", "27123456-3", {8});
    // The first check digit sits inside the number: index 8 holds the 0 of 490, index 11 the final
    // 4.
    linha("SP", "110042490114", "110.042.490.114", {8, 11});
    // The letter P counts as index 0, so the single check digit, the 3 before the slash, is at 9.
    // The last three digits follow it and are not check digits.
    linha("SP", "P011004243002", "P-01100424.3/002", {9});
    linha("TO", "29010227836", "29.01.022783-6", {10});
    // The row above without its 01 at indexes 2 and 3. The check digit is 6 in both, since those
    // two digits do not enter the sum.
    linha("TO", "290227836", "29.022.783-6", {8});
}

void TesteInscricaoEstadual::exemplos()
{
    QFETCH(QString, uf);
    QFETCH(QString, numero);
    QFETCH(QString, formatada);
    QFETCH(QList<int>, verificadores);

    const ResultadoIe r = ConferirInscricaoEstadual(uf, numero);
    QCOMPARE(r.situacao, SituacaoIe::Valida);
    QCOMPARE(r.formatada, formatada);
    // The display form reads back as the same number.
    QCOMPARE(ConferirInscricaoEstadual(uf, formatada).formatada, formatada);
    // The display function is given the bare number and must agree with the form returned by the
    // check.
    QCOMPARE(ExibirInscricaoEstadual(uf, numero), formatada);

    // One check digit is changed at a time and the others keep their right value. Each position
    // gives nine wrong numbers, so a row with two check digits tries eighteen.
    for (int posicao : verificadores) {
        for (char c = '0'; c <= '9'; ++c) {
            // The digit already there would give back the valid number.
            if (numero.at(posicao) == QLatin1Char(c))
                continue;
            QString trocado = numero;
            trocado[posicao] = QLatin1Char(c);
            QVERIFY2(ConferirInscricaoEstadual(uf, trocado).situacao == SituacaoIe::Invalida,
                     qPrintable(trocado));
            // A number that fails the check is shown just as it came in, with no punctuation
            // added.
            QCOMPARE(ExibirInscricaoEstadual(uf, trocado), trocado);
        }
    }
}

void TesteInscricaoEstadual::aleatorios_data()
{
    QTest::addColumn<QString>("uf");
    // '#' a random digit under a check digit, 'x' a random digit no check digit covers
    // (Rondônia's older municipality code, the rural producer's last three digits in São
    // Paulo), 'D' a check digit, 'a' one of 0 3 5 7 8 (Alagoas' kind of
    // company), 'T' one of 01 02 03 99 (Tocantins' older kind), anything else itself.
    QTest::addColumn<QString>("modelo");
    auto linha = [](const char* uf, const char* modelo) {
        QTest::newRow(
            qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(uf), QLatin1String(modelo))))
            << QString::fromLatin1(uf) << QString::fromLatin1(modelo);
    };
    linha("AC", "01#########DD");
    linha("AL", "24a#####D");
    linha("AM", "########D");
    // Three stretches of numbers for Amapá: 03010000 to 03019999, its last thousand once more for
    // a denser sample, and 03050000 to 03059999.
    linha("AP", "0301####D");
    linha("AP", "03019###D");
    linha("AP", "0305####D");
    // The Bahia patterns pin the digit that selects between modulus 10 and 11: the first of eight
    // digits, the second of nine.
    linha("BA", "1#####DD");
    linha("BA", "6#####DD");
    linha("BA", "9#####DD");
    linha("BA", "#3#####DD");
    linha("BA", "#7#####DD");
    linha("CE", "########D");
    linha("DF", "07#########DD");
    linha("ES", "########D");
    linha("GO", "10######D");
    linha("GO", "15######D");
    linha("MA", "12######D");
    linha("MG", "###########DD");
    linha("MS", "28######D");
    linha("MT", "##########D");
    linha("PA", "15######D");
    linha("PB", "########D");
    linha("PE", "#######DD");
    linha("PE", "#############D");
    linha("PI", "########D");
    linha("PR", "########DD");
    linha("RJ", "#######D");
    linha("RN", "20######D");
    linha("RN", "20#######D");
    linha("RO", "xxx#####D");
    linha("RO", "#############D");
    linha("RR", "24######D");
    linha("RS", "#########D");
    linha("SC", "########D");
    linha("SE", "########D");
    linha("SP", "########D##D");
    linha("SP", "P########Dxxx");
    linha("TO", "########D");
    linha("TO", "##T######D");
}

// Fills a pattern with random digits, searches for its valid ending, then damages that number.
// This catches a rule that accepts too much as well as one that accepts nothing.
void TesteInscricaoEstadual::aleatorios()
{
    QFETCH(QString, uf);
    QFETCH(QString, modelo);
    // qHash without a seed argument uses 0 and not the per-process seed, so a pattern draws the
    // same numbers from run to run on the same build and machine, and a failure can be repeated.
    QRandomGenerator aleatorio(20240521u + uint(qHash(modelo)));
    const QString kinds = QStringLiteral("03578");
    const QStringList tiposTO = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                 QStringLiteral("99")};

    int trocas = 0;
    int trocasInvalidas = 0;
    for (int volta = 0; volta < 300; ++volta) {
        QString numero;
        QList<int> verificadores;
        // Positions that may be changed later. Only '#' digits go in: an 'x' digit would leave the
        // number valid, and a change to 'a' or 'T' could be refused for its kind instead of its
        // check digit.
        QList<int> livres;
        for (QChar m : modelo) {
            if (m == u'#') {
                livres << int(numero.size());
                numero += QChar(u'0' + aleatorio.bounded(10));
            } else if (m == u'x') {
                numero += QChar(u'0' + aleatorio.bounded(10));
            } else if (m == u'D') {
                // The position comes from the text built so far, not from the pattern, because 'T'
                // adds two characters. In "##T######D" the D is at index 9 of the pattern but at
                // 10 in the number.
                verificadores << int(numero.size());
                // A placeholder that keeps the length right until the search below overwrites it.
                numero += u'0';
            } else if (m == u'a') {
                numero += kinds.at(aleatorio.bounded(int(kinds.size())));
            } else if (m == u'T') {
                numero += tiposTO.at(aleatorio.bounded(int(tiposTO.size())));
            } else {
                numero += m;
            }
        }
        // The one number of Goiás issued with either ending.
        if (uf == QLatin1String("GO") && numero.startsWith(QLatin1String("11094402")))
            continue;

        // Exactly one choice of check digits is valid.
        int validos = 0;
        QString valido;
        // Ends as 10 for one check digit and 100 for two.
        int combinacoes = 1;
        for (int i = 0; i < verificadores.size(); ++i)
            combinacoes *= 10;
        for (int c = 0; c < combinacoes; ++c) {
            // The decimal digits of the counter are dealt out from the lowest. With positions 11
            // and 12, counter 37 puts 7 at 11 and 3 at 12, so each ending is tried once.
            int resto = c;
            for (int posicao : verificadores) {
                numero[posicao] = QChar(u'0' + resto % 10);
                resto /= 10;
            }
            if (ConferirInscricaoEstadual(uf, numero).situacao == SituacaoIe::Valida) {
                ++validos;
                // Kept apart because numero goes on to the remaining endings and finishes with
                // nines in the check positions.
                valido = numero;
            }
        }
        // This must stand before the change below: with no valid ending, valido would be empty and
        // indexing it out of range. A failure returns from the slot here.
        QVERIFY2(validos == 1,
                 qPrintable(QStringLiteral("%1: %2 válidos").arg(numero).arg(validos)));

        // Changing one other digit of the valid number mostly breaks it.
        const int posicao = livres.at(aleatorio.bounded(int(livres.size())));
        QString trocado = valido;
        const int antes = trocado.at(posicao).unicode() - u'0';
        // The shift is 1 to 9, so the digit surely changes: 7 with a draw of 4 gives (7 + 1 + 4) %
        // 10 = 2.
        trocado[posicao] = QChar(u'0' + (antes + 1 + aleatorio.bounded(9)) % 10);
        ++trocas;
        if (ConferirInscricaoEstadual(uf, trocado).situacao == SituacaoIe::Invalida)
            ++trocasInvalidas;
    }
    // At least 80 percent in whole numbers: of 300 changes, 240 must be refused. Not all can be
    // asked for, because different remainders may lead to the same check digit.
    QVERIFY2(
        trocasInvalidas * 10 >= trocas * 8,
        qPrintable(QStringLiteral("%1 de %2 trocas inválidas").arg(trocasInvalidas).arg(trocas)));
}

void TesteInscricaoEstadual::bordas_data()
{
    QTest::addColumn<QString>("uf");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<SituacaoIe>("situacao");
    QTest::addColumn<QString>("formatada");
    auto linha = [](const char* nome, const char* uf, const QString& texto, SituacaoIe s,
                    const QString& formatada) {
        QTest::newRow(nome) << QString::fromLatin1(uf) << texto << s << formatada;
    };
    const auto V = SituacaoIe::Valida;
    const auto I = SituacaoIe::Invalida;
    const auto N = SituacaoIe::NaoAplicavel;
    linha("vazio", "SP", QString(), N, QString());
    // Blanks count as nothing to check, yet the text comes back with its blanks and is not
    // trimmed.
    linha("brancos", "SP", QStringLiteral("   "), N, QStringLiteral("   "));
    // The number is the valid São Paulo example, so the state alone decides the outcome here and
    // in the next row.
    linha("estado desconhecido", "XX", QStringLiteral("110042490114"), N,
          QStringLiteral("110042490114"));
    linha("estado vazio", "", QStringLiteral("110042490114"), N, QStringLiteral("110042490114"));
    linha("isento", "MG", QStringLiteral("ISENTO"), V, QStringLiteral("ISENTO"));
    linha("isento minusculo com brancos", "RS", QStringLiteral(" isento "), V,
          QStringLiteral("ISENTO"));
    linha("sigla minuscula", "sp", QStringLiteral("110042490114"), V,
          QStringLiteral("110.042.490.114"));
    // A hyphen stands where the display form has a dot. Punctuation is dropped on reading and put
    // back in the usual places.
    linha("pontuado", "SP", QStringLiteral("110.042.490-114"), V,
          QStringLiteral("110.042.490.114"));
    // A short number is not filled with zeros here, unlike the nine digits of Mato Grosso below,
    // which grow to 00130000019. Eight digits are too few there as well.
    linha("um digito a menos", "SP", QStringLiteral("11004249011"), I,
          QStringLiteral("11004249011"));
    linha("um digito a mais", "SP", QStringLiteral("1100424901140"), I,
          QStringLiteral("1100424901140"));
    linha("letra no meio", "SP", QStringLiteral("1100424A0114"), I, QStringLiteral("1100424A0114"));
    linha("P fora de SP", "MG", QStringLiteral("P011004243002"), I,
          QStringLiteral("P011004243002"));
    linha("produtor minusculo", "SP", QStringLiteral("p-01100424.3/002"), V,
          QStringLiteral("P-01100424.3/002"));
    linha("produtor com letra", "SP", QStringLiteral("P01100424300A"), I,
          QStringLiteral("P01100424300A"));
    linha("MT completado com zeros", "MT", QStringLiteral("130000019"), V,
          QStringLiteral("0013000001-9"));
    linha("MT curto demais", "MT", QStringLiteral("30000019"), I, QStringLiteral("30000019"));
    linha("AC sem o 01", "AC", QStringLiteral("0200482300112"), I, QStringLiteral("0200482300112"));
    // The third digit must be one of 0 3 5 7 8, and this one is 1.
    linha("AL tipo 1", "AL", QStringLiteral("241000040"), I, QStringLiteral("241000040"));
    // The check digit 6 would fit, as in 29010227836, so the refusal comes from the kind 04.
    linha("TO tipo 04", "TO", QStringLiteral("29040227836"), I, QStringLiteral("29040227836"));
    linha("GO fora das faixas", "GO", QStringLiteral("129876547"), I, QStringLiteral("129876547"));
    linha("GO 11094402 final 0", "GO", QStringLiteral("110944020"), V,
          QStringLiteral("11.094.402-0"));
    linha("GO 11094402 final 1", "GO", QStringLiteral("110944021"), V,
          QStringLiteral("11.094.402-1"));
    // Rest 1 inside the special range gives 1, outside it 0.
    linha("GO resto 1 na faixa", "GO", QStringLiteral("101031051"), V,
          QStringLiteral("10.103.105-1"));
    linha("outro estado", "RJ", QStringLiteral("110042490114"), I, QStringLiteral("110042490114"));
    // The valid Rio de Janeiro example 99999993 in Arabic-Indic digits. QChar::isDigit accepts
    // such characters, so a test based on it alone would let them through.
    linha("digitos arabes", "RJ", QString::fromUtf8("٩٩٩٩٩٩٩٣"), I, QString::fromUtf8("٩٩٩٩٩٩٩٣"));
}

// Compares state and text together. In the rows that are not valid the expected text is the input
// itself, so refused input must come back unchanged.
void TesteInscricaoEstadual::bordas()
{
    QFETCH(QString, uf);
    QFETCH(QString, texto);
    QFETCH(SituacaoIe, situacao);
    QFETCH(QString, formatada);
    const ResultadoIe r = ConferirInscricaoEstadual(uf, texto);
    QCOMPARE(r.situacao, situacao);
    QCOMPARE(r.formatada, formatada);
}

// Runs without an application object, since these calls need no event loop. The moc file is
// included below because the Q_OBJECT class lives in this source file.
QTEST_APPLESS_MAIN(TesteInscricaoEstadual)
#include "test_inscricao_estadual.moc"
