// CNPJ and CPF check digits and display forms against a table of vectors.
#include "modClientes.h"

#include <QtTest>

// Pins down how CNPJ and CPF numbers are checked and displayed, using tables of inputs and exact
// results. DigitoCnpj works out one check digit at a time: the second comes from the same text
// with the first appended, and ValidarCnpj expects both at the end. The CNPJ form here has 15
// characters, the usual 14 with a zero in front. Validation and formatting are separate, so text
// that is not valid still gets a display form.
class TesteCnpjCpf : public QObject
{
    Q_OBJECT
private slots:
    void digitoCnpj_data();
    void digitoCnpj();
    void validarCnpj_data();
    void validarCnpj();
    void validarCpf_data();
    void validarCpf();
    void formatar_data();
    void formatar();
};

// The expected digits follow from weights 2 to 9, counted from the right and starting again at 2,
// with the sum taken modulo 11. For 0112223330001 the sum is 102, the remainder 3 and the digit 11
// - 3 = 8.
void TesteCnpjCpf::digitoCnpj_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("digito");
    QTest::newRow("primeiro digito") << "0112223330001"
                                     << "8";
    QTest::newRow("segundo digito") << "01122233300018"
                                    << "1";
    // Weights are counted from the right, so a leading zero adds nothing and the digit is the same
    // with or without it.
    QTest::newRow("sem zero inicial") << "112223330001"
                                      << "8";
    QTest::newRow("banco 00.000.000/0001") << "0000000000001"
                                           << "9";
    QTest::newRow("banco segundo") << "00000000000019"
                                   << "1";
    // The sum is 121, a multiple of 11. Remainder 0 gives digit 0, not 11.
    QTest::newRow("33.000.167/0001") << "0330001670001"
                                     << "0";
    // One character is enough: 5 times 2 is 10, and 11 - 10 is 1.
    QTest::newRow("um digito") << "5"
                               << "1";
    QTest::newRow("alfanumerico primeiro") << "012ABC34501DE"
                                           << "3";
    QTest::newRow("alfanumerico segundo") << "012ABC34501DE3"
                                          << "5";
    QTest::newRow("sem zero alfanumerico") << "12ABC34501DE"
                                           << "3";
    // A letter counts as its ASCII code minus 48, so Z is 42. The twelve weights add up to 58, 42
    // times 58 is 2436, the remainder is 5 and the digit 6.
    QTest::newRow("so letras") << "0ZZZZZZZZZZZZ"
                               << "6";
    // From here on the result is empty, which means no digit could be worked out. One character
    // outside 0-9 and A-Z is enough, and blanks are not trimmed.
    QTest::newRow("vazio") << ""
                           << "";
    QTest::newRow("barra") << "011222333/0001"
                           << "";
    QTest::newRow("minuscula") << "012abc34501de"
                               << "";
    QTest::newRow("branco dentro") << "0112223 30001"
                                   << "";
    QTest::newRow("branco no fim") << "0112223330001 "
                                   << "";
    QTest::newRow("ponto") << "011.222.333"
                           << "";
    QTest::newRow("sinal") << "-0112223330001"
                           << "";
    QTest::newRow("letra acentuada") << QString::fromUtf8("0ÁB12CD340001") << "";
    // These are digits in Unicode but not in ASCII, so a general digit test would wrongly let them
    // through.
    QTest::newRow("digito arabe") << QString::fromUtf8("٠١٢") << "";
}

void TesteCnpjCpf::digitoCnpj()
{
    QFETCH(QString, texto);
    QFETCH(QString, digito);
    QCOMPARE(DigitoCnpj(texto), digito);
}

// Exactly 15 characters are required, with no separators, blanks or lower-case letters. The last
// two must be the digits computed from the rest.
void TesteCnpjCpf::validarCnpj_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::newRow("11.222.333/0001-81") << "011222333000181" << true;
    QTest::newRow("ultimo digito errado") << "011222333000182" << false;
    QTest::newRow("primeiro digito errado") << "011222333000171" << false;
    QTest::newRow("14 digitos") << "11222333000181" << false;
    // All sums are zero, so both check digits are 0 and the number passes; repeated digits get no
    // special refusal.
    QTest::newRow("quinze zeros") << "000000000000000" << true;
    QTest::newRow("banco") << "000000000000191" << true;
    QTest::newRow("33.000.167/0001-01") << "033000167000101" << true;
    QTest::newRow("16 caracteres") << "0112223330001810" << false;
    QTest::newRow("nao apara brancos") << " 011222333000181" << false;
    // X is an allowed character, but it counts as 40 where a 2 stood. With weight 2 the sum rises
    // from 102 to 178, and the first digit becomes 9 instead of 8.
    QTest::newRow("letra entre os 13 primeiros") << "0112X2333000181" << false;
    QTest::newRow("barra") << "01122233/000181" << false;
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("exemplo oficial alfanumerico") << "012ABC34501DE35" << true;
    QTest::newRow("alfanumerico digito errado") << "012ABC34501DE36" << false;
    QTest::newRow("alfanumerico minusculas") << "012abc34501de35" << false;
    QTest::newRow("alfanumerico proprio") << "0AB12CD34000184" << true;
    QTest::newRow("raiz de letras") << "0ABCDEFGH000195" << true;
    QTest::newRow("so letras") << "0ZZZZZZZZZZZZ62" << true;
    QTest::newRow("letra no digito verificador") << "012ABC34501DE3A" << false;
}

void TesteCnpjCpf::validarCnpj()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QCOMPARE(ValidarCnpj(texto), valido);
}

// Eleven digits are needed, and a twelfth character does not change the result. Numbers made of
// one repeated digit pass when their sums work out, as eleven ones do: 54 and 65 both leave 10,
// which gives 1 twice.
void TesteCnpjCpf::validarCpf_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::newRow("111.444.777-35") << "11144477735" << true;
    QTest::newRow("doze caracteres") << "111444777350" << true;
    QTest::newRow("dez caracteres") << "1114447773" << false;
    QTest::newRow("onze zeros") << "00000000000" << true;
    QTest::newRow("onze uns") << "11111111111" << true;
    QTest::newRow("529.982.247-25") << "52998224725" << true;
    QTest::newRow("123.456.789-09") << "12345678909" << true;
    QTest::newRow("987.654.321-00") << "98765432100" << true;
    QTest::newRow("000.000.001-91") << "00000000191" << true;
    QTest::newRow("segundo digito errado") << "52998224726" << false;
    QTest::newRow("primeiro digito errado") << "52998224715" << false;
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("formatado") << "111.444.777-35" << false;
    // A non-digit counts as zero in the sums: "A" in place of "0".
    QTest::newRow("letra vale zero") << "A0000000191" << true;
    QTest::newRow("letra no digito") << "1114447773A" << false;
}

void TesteCnpjCpf::validarCpf()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QCOMPARE(ValidarCpf(texto), valido);
}

// Every row goes through both formatters, which only cut by position and check nothing. A CPF
// shown as a CNPJ therefore has its last two digits after the slash and nothing after the dash.
void TesteCnpjCpf::formatar_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QString>("cpf");
    QTest::newRow("cnpj") << "011222333000181"
                          << "011.222.333/0001-81"
                          << "011.222.333-00";
    QTest::newRow("cpf") << "11144477735"
                         << "111.444.777/35-"
                         << "111.444.777-35";
    QTest::newRow("alfanumerico") << "012ABC34501DE35"
                                  << "012.ABC.345/01DE-35"
                                  << "012.ABC.345-01";
    // Missing groups stay empty while their separators remain.
    QTest::newRow("curto") << "0112"
                           << "011.2./-"
                           << "011.2.-";
    // Empty text is where the two differ: the CNPJ form still shows its separators, the CPF form
    // is empty.
    QTest::newRow("vazio") << ""
                           << "../-"
                           << "";
}

void TesteCnpjCpf::formatar()
{
    QFETCH(QString, texto);
    QFETCH(QString, cnpj);
    QFETCH(QString, cpf);
    QCOMPARE(FormatarCnpj(texto), cnpj);
    QCOMPARE(FormatarCpf(texto), cpf);
}

// No application object is created, so the functions tested here must not come to depend on one.
QTEST_APPLESS_MAIN(TesteCnpjCpf)
#include "test_cnpj_cpf.moc"
