// Key filters attached to real boxes, the date builder, list filling and safe focus.
#include "SuporteJanelas.h"
#include "modFuncoes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace
{

// Types a sequence into a widget. Control characters stand for keys: \b Backspace,
// \r Enter, \x1b Escape, \x03 Ctrl+C, \x16 Ctrl+V, \x18 Ctrl+X, \x1a Ctrl+Z.
void Digitar(QWidget* alvo, const QString& sequencia)
{
    // Sends the sequence one UTF-16 unit at a time, so a filter can drop a character or rewrite
    // the text before the next one arrives. The date rows rely on this, since the slash appears
    // between two keystrokes.
    for (const QChar c : sequencia) {
        switch (c.unicode()) {
        case '\b':
            QTest::keyClick(alvo, Qt::Key_Backspace);
            break;
        case '\r':
            QTest::keyClick(alvo, Qt::Key_Return);
            break;
        case 0x1b:
            QTest::keyClick(alvo, Qt::Key_Escape);
            break;
        case 0x03:
            QTest::keyClick(alvo, Qt::Key_C, Qt::ControlModifier);
            break;
        case 0x16:
            QTest::keyClick(alvo, Qt::Key_V, Qt::ControlModifier);
            break;
        case 0x18:
            QTest::keyClick(alvo, Qt::Key_X, Qt::ControlModifier);
            break;
        case 0x1a:
            QTest::keyClick(alvo, Qt::Key_Z, Qt::ControlModifier);
            break;
        default: {
            // Any character, accented ones included, as the keyboard sends it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            // sendEvent() delivers before it returns and does not take ownership, so the events
            // can live on the stack. It goes straight to the widget, which therefore needs no
            // focus. The key code is Key_unknown, so only the event's text tells which character
            // was typed.
            QApplication::sendEvent(alvo, &press);
            QApplication::sendEvent(alvo, &release);
        }
        }
    }
}

// Gives the first rows of a fixed list; zero gives an empty set that still has its two columns.
// The ids have one, two and four digits, so that padding can be tested both below and beyond the
// requested width.
RecordSet Pessoas(int linhas)
{
    const QVector<QVector<QVariant>> todas = {
        {7, QStringLiteral("Ana")}, {12, QStringLiteral("Bruno")}, {1234, QStringLiteral("Célia")}};
    return RecordSet({QStringLiteral("intID"), QStringLiteral("strNome")}, todas.mid(0, linhas));
}

} // namespace

// Apart from the direct calls to FiltrarTecla(), JuntarLinhasColadas() and SeparadorDecimal(), the
// tests work on real widgets and check the resulting text, so they cover how the filters are
// attached as well as their rules. A slot whose name ends in _data supplies the rows for the slot
// of the same name without that ending.
class TesteFuncoes : public QObject
{
    Q_OBJECT
private slots:
    void separadorDoSistema();
    void filtrarTecla_data();
    void filtrarTecla();
    void digitacao_data();
    void digitacao();
    void dataComSelecao();
    void colar_data();
    void colar();
    void colarPeloMenu();
    void juntarLinhasColadas_data();
    void juntarLinhasColadas();
    void colarLinhasNumaCaixa();
    void apostrofoComposto();
    void copiarERecortar();
    void enterEEscapeNaoChegam();
    void textoMultilinha();
    void preencherCombo_data();
    void preencherCombo();
    void preencherComboDaLinhaAtual();
    void darFoco();
};

// The numeric rows further down take the comma as the decimal separator. If this test fails,
// failures in those rows come from the regional settings and not from the filter.
void TesteFuncoes::separadorDoSistema()
{
    // main() runs the tests under Brazilian regional settings.
    QCOMPARE(SeparadorDecimal(), QChar(u','));
}

// A result of 0 means the key is dropped; a key that passes comes back unchanged. Backspace (8),
// copy (3) and paste (22) pass in both modes. Text mode also drops the apostrophe (39) but keeps
// the double quote, and drops 29 while letting 30 and 31 through.
void TesteFuncoes::filtrarTecla_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<bool>("numerico");
    QTest::addColumn<int>("resultado");
    const struct {
        const char* nome;
        int codigo;
        bool numerico;
        int resultado;
    } casos[] = {
        {"texto backspace", 8, false, 8},    {"texto copiar", 3, false, 3},
        {"texto colar", 22, false, 22},      {"texto apostrofo", 39, false, 0},
        {"texto enter", 13, false, 0},       {"texto escape", 27, false, 0},
        {"texto recortar", 24, false, 0},    {"texto desfazer", 26, false, 0},
        {"texto 29", 29, false, 0},          {"texto 30", 30, false, 30},
        {"texto 31", 31, false, 31},         {"texto letra", 'a', false, 'a'},
        {"texto aspas", '"', false, '"'},    {"texto cedilha", 0xE7, false, 0xE7},
        {"texto ponto", '.', false, '.'},    {"numero digito 0", '0', true, '0'},
        {"numero digito 9", '9', true, '9'}, {"numero menos", '-', true, '-'},
        {"numero virgula", ',', true, ','},  {"numero ponto", '.', true, 0},
        {"numero letra", 'a', true, 0},      {"numero mais", '+', true, 0},
        {"numero backspace", 8, true, 8},    {"numero copiar", 3, true, 3},
        {"numero colar", 22, true, 22},      {"numero enter", 13, true, 0},
        {"numero apostrofo", 39, true, 0},   {"numero branco", ' ', true, 0},
    };
    for (const auto& c : casos)
        QTest::newRow(c.nome) << c.codigo << c.numerico << c.resultado;
}

void TesteFuncoes::filtrarTecla()
{
    QFETCH(int, codigo);
    QFETCH(bool, numerico);
    QFETCH(int, resultado);
    QCOMPARE(FiltrarTecla(codigo, numerico), resultado);
}

// The cursor column matters because a filter that rewrites the text can leave the cursor in the
// wrong place even when the text is right, and the next character would then land there.
void TesteFuncoes::digitacao_data()
{
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("cursor");
    QTest::newRow("apostrofo num nome") << "texto"
                                        << "O'Brien"
                                        << "OBrien" << 6;
    QTest::newRow("acentos passam")
        << "texto" << QString::fromUtf8("São João") << QString::fromUtf8("São João") << 8;
    QTest::newRow("backspace") << "texto"
                               << "ab\bc"
                               << "ac" << 2;
    // The literal is split after \x1b because a hexadecimal escape takes in every hex digit that
    // follows: "\x1bc" would be read as one character.
    QTest::newRow("enter e escape") << "texto"
                                    << "a\rb\x1b"
                                       "c"
                                    << "abc" << 3;
    QTest::newRow("desfazer descartado") << "texto"
                                         << "ab\x1a"
                                         << "ab" << 2;
    QTest::newRow("numero com virgula") << "numero"
                                        << "1,75"
                                        << "1,75" << 4;
    // Under these settings the point is not turned into a comma but dropped, so "1.75" ends up as
    // 175.
    QTest::newRow("ponto descartado") << "numero"
                                      << "1.75"
                                      << "175" << 3;
    // The filter judges one key at a time and not the number as a whole, so a second minus sign is
    // accepted.
    QTest::newRow("menos em qualquer lugar") << "numero"
                                             << "-1-2"
                                             << "-1-2" << 4;
    // The letter b never reaches the box, so the Backspace after it removes the 1. Then 2 is
    // typed, and the box holds "2".
    QTest::newRow("letras descartadas") << "numero"
                                        << "a1b\b2"
                                        << "2" << 1;
    QTest::newRow("data completa") << "data"
                                   << "25122005"
                                   << "25/12/2005" << 10;
    // Ten characters fill the mask, so the ninth digit is dropped instead of pushing the others
    // along.
    QTest::newRow("nono digito") << "data"
                                 << "251220051"
                                 << "25/12/2005" << 10;
    QTest::newRow("barra apos dia") << "data"
                                    << "2"
                                    << "2" << 1;
    // The slash comes with the second digit, without waiting for the third, and the cursor ends
    // after it.
    QTest::newRow("barra inserida") << "data"
                                    << "25"
                                    << "25/" << 3;
    // A letter is tried at each length the text goes through, the empty and the full box included,
    // to show that none of them lets it in.
    QTest::newRow("letras em todo tamanho") << "data"
                                            << "a2a5a1a2a2a0a0a5a"
                                            << "25/12/2005" << 10;
    // Typed slashes are dropped wherever they come. The first finds an empty box; the second comes
    // after "25" has already become "25/", so the text is not given two.
    QTest::newRow("barra digitada") << "data"
                                    << "/25/1"
                                    << "25/1" << 4;
    // Once the automatic slash is deleted, a digit typed in its place is refused. "25/" becomes
    // "25", and the 1 is dropped, so no date can grow without its separator.
    QTest::newRow("apagar a barra") << "data"
                                    << "25\b1"
                                    << "25" << 2;
    QTest::newRow("apagar ate o dia") << "data"
                                      << "25\b\b\b"
                                         "5"
                                      << "5" << 1;
    // The slash returns only when the second digit is typed again: "25/", "25", the 1 dropped,
    // "2", and then the 5 gives "25/".
    QTest::newRow("refazer o dia") << "data"
                                   << "25\b1\b5"
                                   << "25/" << 3;
    // The same rule holds at the second slash: "25/12/", "25/12", the 3 dropped, "25/1", and then
    // the 2 gives "25/12/".
    QTest::newRow("apagar barra do mes") << "data"
                                         << "2512\b3\b2"
                                         << "25/12/" << 6;
    QTest::newRow("enter e escape na data") << "data"
                                            << "2\r5\x1b"
                                            << "25/" << 3;
}

// Each row gets a new box with one filter, chosen by modo: "data" has its own function, while
// "texto" and "numero" share AplicarFiltroTecla() and differ in its flag.
void TesteFuncoes::digitacao()
{
    QFETCH(QString, modo);
    QFETCH(QString, teclas);
    QFETCH(QString, texto);
    QFETCH(int, cursor);
    QLineEdit caixa;
    if (modo == QLatin1String("data"))
        AplicarFiltroData(&caixa);
    else
        AplicarFiltroTecla(&caixa, modo == QLatin1String("numero"));
    caixa.show();
    Digitar(&caixa, teclas);
    QCOMPARE(caixa.text(), texto);
    QCOMPARE(caixa.cursorPosition(), cursor);
}

void TesteFuncoes::dataComSelecao()
{
    QLineEdit caixa;
    AplicarFiltroData(&caixa);
    caixa.show();
    Digitar(&caixa, QStringLiteral("2512"));
    // Typing over a selection normally replaces it. In a date box the digit must be dropped
    // instead, and the selection must survive it, since the Backspace below counts on it still
    // being there.
    caixa.selectAll();
    Digitar(&caixa, QStringLiteral("3"));
    QCOMPARE(caixa.text(), QStringLiteral("25/12/"));
    // Backspace still works: it removes the selection.
    Digitar(&caixa, QStringLiteral("\b"));
    QCOMPARE(caixa.text(), QString());
    Digitar(&caixa, QStringLiteral("0"));
    QCOMPARE(caixa.text(), QStringLiteral("0"));
}

void TesteFuncoes::colar_data()
{
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("areaTransferencia");
    QTest::addColumn<QString>("texto");
    // A pasted apostrophe is kept (names like these); a typed one is dropped.
    QTest::newRow("apostrofos colados")
        << "texto"
        << ""
        << "D'Ávila d'Oeste" << QString::fromUtf8("D'Ávila d'Oeste");
    // The tab and the Escape character disappear without a trace, but the line break becomes a
    // single space, so the words on either side of it do not run together.
    QTest::newRow("controles colados") << "texto"
                                       << "x"
                                       << "a\tb\r\nc\x1b"
                                       << "xab c";
    // Pasted text is cleaned and not refused as a whole: the point and the letter go, the sign,
    // the digits and the comma stay.
    QTest::newRow("numero colado") << "numero"
                                   << ""
                                   << "-12.5a,3"
                                   << "-125,3";
    QTest::newRow("data colada") << "data"
                                 << ""
                                 << "25122005"
                                 << "25/12/2005";
    // Slashes already in the pasted date must not be doubled by the ones the mask inserts.
    QTest::newRow("data com barras colada") << "data"
                                            << ""
                                            << "25/12/2005"
                                            << "25/12/2005";
    // Typing "25" leaves "25/" in the box. The pasted digits go on from there: 12 completes the
    // month, 2005 the year, and the final 9 no longer fits and is dropped.
    QTest::newRow("data colada no meio") << "data"
                                         << "25"
                                         << "1220059"
                                         << "25/12/2005";
    QTest::newRow("vazio nada muda") << "texto"
                                     << "abc"
                                     << ""
                                     << "abc";
}

void TesteFuncoes::colar()
{
    QFETCH(QString, modo);
    QFETCH(QString, antes);
    QFETCH(QString, areaTransferencia);
    QFETCH(QString, texto);
    QLineEdit caixa;
    if (modo == QLatin1String("data"))
        AplicarFiltroData(&caixa);
    else
        AplicarFiltroTecla(&caixa, modo == QLatin1String("numero"));
    caixa.show();
    // The starting text is typed through the filter and not set directly, so a date box begins
    // with the slash and cursor it would have in use.
    Digitar(&caixa, antes);
    QGuiApplication::clipboard()->setText(QString::fromUtf8(areaTransferencia.toUtf8()));
    Digitar(&caixa, QStringLiteral("\x16"));
    QCOMPARE(caixa.text(), texto);
    // Shift+Insert is the other paste key.
    QLineEdit outra;
    // This box is in text mode whatever the row says, so its result is the same each time: the tab
    // goes and the pasted apostrophe stays.
    AplicarFiltroTecla(&outra, false);
    QGuiApplication::clipboard()->setText(QStringLiteral("a'b\tc"));
    QTest::keyClick(&outra, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(outra.text(), QStringLiteral("a'bc"));
}

void TesteFuncoes::colarPeloMenu()
{
    QLineEdit caixa;
    AplicarFiltroTecla(&caixa, false);
    caixa.show();
    // The paste goes through the box's context menu, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&caixa));
    QGuiApplication::clipboard()->setText(QStringLiteral("Joana D'Arc"));
    ColarPeloMenu(&caixa);
    QCOMPARE(caixa.text(), QStringLiteral("Joana D'Arc"));

    QPlainTextEdit notas;
    AplicarFiltroTecla(&notas);
    notas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notas));
    QGuiApplication::clipboard()->setText(QStringLiteral("a'b\r\nc"));
    // A QPlainTextEdit is a scroll area, and its viewport is the child widget that gets the mouse
    // and context menu events. The pasted CR LF must count as one line break, not two.
    ColarPeloMenu(notas.viewport());
    QCOMPARE(notas.toPlainText(), QStringLiteral("a'b\nc"));
}

// The second column joins the lines with commas, the third with spaces.
void TesteFuncoes::juntarLinhasColadas_data()
{
    QTest::addColumn<QString>("colado");
    QTest::addColumn<QString>("juntado");
    QTest::addColumn<QString>("comEspaco");
    // Text without a line break is returned as it is, outer blanks included. Trimming happens only
    // when there are lines to join.
    QTest::newRow("linha so") << " Rua A, 1 "
                              << " Rua A, 1 "
                              << " Rua A, 1 ";
    QTest::newRow("lf") << "Rua das Flores, 123\nSala 4\nBloco B"
                        << "Rua das Flores, 123, Sala 4, Bloco B"
                        << "Rua das Flores, 123 Sala 4 Bloco B";
    QTest::newRow("crlf e cr") << "Rua A\r\nSala 4\rBloco B"
                               << "Rua A, Sala 4, Bloco B"
                               << "Rua A Sala 4 Bloco B";
    // Each line is trimmed, and the ones left empty are skipped, so blank lines at the start, in
    // the middle or at the end add no separators.
    QTest::newRow("aparadas e vazias") << "\n  Rua A  \n\n \t \r\n Sala 4 \n"
                                       << "Rua A, Sala 4"
                                       << "Rua A Sala 4";
    // Joining with commas first removes a comma that ends a line, which avoids "12,, Sala 4" and a
    // comma left hanging at the end. Joining with spaces has no such clash and keeps both commas.
    QTest::newRow("virgula no fim da linha") << "Rua A, 12,\nSala 4 ,\n"
                                             << "Rua A, 12, Sala 4"
                                             << "Rua A, 12, Sala 4 ,";
    // U+2029 is the Unicode paragraph separator; it counts as a line break just as CR and LF do.
    QTest::newRow("separador de paragrafo")
        << QString::fromUtf8("Rua A\u2029Sala 4") << "Rua A, Sala 4"
        << "Rua A Sala 4";
    QTest::newRow("so quebras") << "\r\n\n"
                                << ""
                                << "";
}

void TesteFuncoes::juntarLinhasColadas()
{
    QFETCH(QString, colado);
    QFETCH(QString, juntado);
    // Called without a mode, the function joins with commas, so this also fixes the default
    // argument.
    QCOMPARE(JuntarLinhasColadas(colado), juntado);
    QFETCH(QString, comEspaco);
    QCOMPARE(JuntarLinhasColadas(colado, LinhasColadas::JuntarComEspaco), comEspaco);
}

void TesteFuncoes::colarLinhasNumaCaixa()
{
    QLineEdit endereco;
    AplicarFiltroTecla(&endereco, false, LinhasColadas::JuntarComVirgula);
    endereco.show();
    QVERIFY(QTest::qWaitForWindowExposed(&endereco));
    Digitar(&endereco, QStringLiteral("Av. "));
    // The tab before "Sala 4" is trimmed and the final line break adds nothing, so what is
    // inserted after "Av. " is "Sant'Ana, 5, Sala 4", with the pasted apostrophe kept.
    QGuiApplication::clipboard()->setText(QStringLiteral("Sant'Ana, 5\r\n\tSala 4\r\n"));
    Digitar(&endereco, QStringLiteral("\x16"));
    QCOMPARE(endereco.text(), QStringLiteral("Av. Sant'Ana, 5, Sala 4"));
    // The menu's paste takes the same way.
    endereco.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("Rua B\nBloco C"));
    ColarPeloMenu(&endereco);
    QCOMPARE(endereco.text(), QStringLiteral("Rua B, Bloco C"));
    // Other boxes join them with a space; a box named as an address joins with commas.
    QLineEdit nome;
    AplicarFiltroTecla(&nome, false);
    nome.show();
    // The clipboard still holds the two lines set for the menu's paste, so the boxes below differ
    // only in how they join them.
    Digitar(&nome, QStringLiteral("\x16"));
    QCOMPARE(nome.text(), QStringLiteral("Rua B Bloco C"));
    QLineEdit outroEndereco;
    // The filter is attached with the same arguments as for the box before, so the object name
    // alone accounts for the commas.
    outroEndereco.setObjectName(QStringLiteral("txtEndereco"));
    AplicarFiltroTecla(&outroEndereco, false);
    outroEndereco.show();
    Digitar(&outroEndereco, QStringLiteral("\x16"));
    QCOMPARE(outroEndereco.text(), QStringLiteral("Rua B, Bloco C"));
}

void TesteFuncoes::apostrofoComposto()
{
    // A dead key composes typed text: its apostrophe is dropped like a typed one.
    QLineEdit caixa;
    AplicarFiltroTecla(&caixa, false);
    caixa.show();
    // Composed text arrives as a commit string in an input method event and not as a key press, so
    // a filter that watched only key presses would let this apostrophe through. The accented
    // letter in the same string must still get in.
    QInputMethodEvent composto;
    composto.setCommitString(QStringLiteral("d'Á"));
    QApplication::sendEvent(&caixa, &composto);
    QCOMPARE(caixa.text(), QString::fromUtf8("dÁ"));
}

void TesteFuncoes::copiarERecortar()
{
    QLineEdit caixa;
    AplicarFiltroTecla(&caixa, false);
    caixa.show();
    Digitar(&caixa, QStringLiteral("Maria"));
    caixa.selectAll();
    // Emptied first, so the text found afterwards can only have come from this Ctrl+C.
    QGuiApplication::clipboard()->clear();
    Digitar(&caixa, QStringLiteral("\x03"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Maria"));
    // Cut (24) is dropped: the text stays.
    QGuiApplication::clipboard()->clear();
    // The text is still selected from the copy, so an unfiltered Ctrl+X would empty the box and
    // fill the clipboard. Both are checked.
    Digitar(&caixa, QStringLiteral("\x18"));
    QCOMPARE(caixa.text(), QStringLiteral("Maria"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void TesteFuncoes::enterEEscapeNaoChegam()
{
    QDialog dialogo;
    auto* caixa = new QLineEdit(&dialogo);
    auto* numero = new QLineEdit(&dialogo);
    auto* data = new QLineEdit(&dialogo);
    AplicarFiltroTecla(caixa, false);
    AplicarFiltroTecla(numero, true);
    AplicarFiltroData(data);
    auto* layout = new QVBoxLayout(&dialogo);
    layout->addWidget(caixa);
    layout->addWidget(numero);
    layout->addWidget(data);
    // Escape rejects a QDialog when the key reaches it. The boxes must swallow the key, or a user
    // typing in one would close the whole window.
    QSignalSpy rejeitado(&dialogo, &QDialog::rejected);
    QSignalSpy aceito(&dialogo, &QDialog::accepted);
    dialogo.show();
    // Covers each of the filters for single-line boxes: text, number and date. The returnPressed
    // spy is attached per box, because a QLineEdit normally emits that signal on Enter even when
    // no dialog reacts to it.
    for (QLineEdit* c : {caixa, numero, data}) {
        QSignalSpy enter(c, &QLineEdit::returnPressed);
        Digitar(c, QStringLiteral("\r\x1b"));
        QCOMPARE(enter.count(), 0);
    }
    QVERIFY(dialogo.isVisible());
    QCOMPARE(rejeitado.count(), 0);
    QCOMPARE(aceito.count(), 0);
}

// Unlike the single-line boxes, a multi-line box keeps Enter as a line break. The typed
// apostrophes and the Escape are still dropped.
void TesteFuncoes::textoMultilinha()
{
    QPlainTextEdit notas;
    AplicarFiltroTecla(&notas);
    notas.show();
    Digitar(&notas, QStringLiteral("linha 'um'\rdois\x1b"));
    QCOMPARE(notas.toPlainText(), QStringLiteral("linha um\ndois"));
    // The leading line break must survive the paste here, where a single-line box would join or
    // drop it. The control character \x01 goes, and the pasted apostrophe stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("\r\ntrês'\x01"));
    Digitar(&notas, QStringLiteral("\x16"));
    QCOMPARE(notas.toPlainText(), QString::fromUtf8("linha um\ndois\ntrês'"));
    // A QPlainTextEdit takes Tab as text by default. Attaching the filter must change that, so
    // that Tab moves on to the next field.
    QVERIFY(notas.tabChangesFocus());
}

void TesteFuncoes::preencherCombo_data()
{
    QTest::addColumn<int>("linhas");
    QTest::addColumn<QString>("colunaItemData");
    QTest::addColumn<int>("largura");
    QTest::addColumn<int>("entrada");
    QTest::addColumn<QStringList>("textos");
    QTest::addColumn<QVariantList>("dados");
    const QVariant nada;
    QTest::newRow("vazio com Selecione")
        << 0 << "intID" << 0 << EntradaSelecione << QStringList{"Selecione"} << QVariantList{nada};
    QTest::newRow("vazio sem entrada")
        << 0 << "intID" << 0 << EntradaNenhuma << QStringList{} << QVariantList{};
    QTest::newRow("item data") << 2 << "intID" << 0 << EntradaNenhuma << QStringList{"Ana", "Bruno"}
                               << QVariantList{7, 12};
    QTest::newRow("item data com Todos")
        << 3 << "intID" << 0 << EntradaTodos << QStringList{"Todos", "Ana", "Bruno", "Célia"}
        << QVariantList{nada, 7, 12, 1234};
    // Without an item data column the code goes into the text, padded with zeros to the width: 7
    // at width 3 gives "007 - Ana".
    QTest::newRow("codigo largura 3")
        << 1 << "" << 3 << EntradaNenhuma << QStringList{"007 - Ana"} << QVariantList{nada};
    QTest::newRow("codigo largura 0 com Selecione")
        << 3 << "" << 0 << EntradaSelecione
        << QStringList{"Selecione", "7 - Ana", "12 - Bruno", "1234 - Célia"}
        << QVariantList{nada, nada, nada, nada};
    // The width is a minimum and never cuts a code: at width 2, 7 becomes "07", while 1234 stays
    // whole.
    QTest::newRow("codigo mais largo que a largura")
        << 3 << "" << 2 << EntradaNenhuma << QStringList{"07 - Ana", "12 - Bruno", "1234 - Célia"}
        << QVariantList{nada, nada, nada};
}

void TesteFuncoes::preencherCombo()
{
    QFETCH(int, linhas);
    QFETCH(QString, colunaItemData);
    QFETCH(int, largura);
    QFETCH(int, entrada);
    QFETCH(QStringList, textos);
    QFETCH(QVariantList, dados);
    QComboBox lista;
    // The old entry must be gone afterwards. Being the current one, it would also make an
    // unguarded refill emit currentIndexChanged.
    lista.addItem(QStringLiteral("antigo"), 99);
    lista.setCurrentIndex(0);
    // Created after the setup above, so it counts only the signals sent during PreencherCombo().
    QSignalSpy mudou(&lista, &QComboBox::currentIndexChanged);
    RecordSet rs = Pessoas(linhas);
    // The code column is passed for every row, but the rows with an item data column expect plain
    // names: the code then goes into the item data instead of the text.
    PreencherCombo(rs, QStringLiteral("intID"), largura, QStringLiteral("strNome"), &lista,
                   colunaItemData, entrada);
    QStringList obtidos;
    QVariantList obtidosDados;
    for (int i = 0; i < lista.count(); ++i) {
        obtidos << lista.itemText(i);
        obtidosDados << lista.itemData(i);
    }
    QCOMPARE(obtidos, textos);
    QCOMPARE(obtidosDados, dados);
    // The type is checked apart because QVariant compares numbers by value, so the list comparison
    // above would also accept a wider integer type.
    for (const QVariant& d : obtidosDados)
        if (!d.isNull())
            QCOMPARE(d.typeId(), QMetaType::Int);
    // Filling uses up the record set: it is left at its end, and a caller that wants the rows
    // again has to reposition it.
    QVERIFY(rs.Eof());
    QCOMPARE(lista.currentIndex(), -1);
    // The current index went from 0 to -1 without a signal, so code connected to the list does not
    // take a refill for a choice by the user.
    QCOMPARE(mudou.count(), 0);
}

void TesteFuncoes::preencherComboDaLinhaAtual()
{
    QComboBox lista;
    RecordSet rs = Pessoas(3);
    // Filling starts at the current row and does not go back to the first. From the second of
    // three rows it must add Bruno and Célia only.
    rs.MoveNext();
    PreencherCombo(rs, QString(), 0, QStringLiteral("strNome"), &lista, QStringLiteral("intID"),
                   EntradaNenhuma);
    QCOMPARE(lista.count(), 2);
    QCOMPARE(lista.itemText(0), QStringLiteral("Bruno"));
    QCOMPARE(lista.itemData(1).toInt(), 1234);
}

void TesteFuncoes::darFoco()
{
    QWidget janela;
    auto* a = new QLineEdit(&janela);
    auto* desligada = new QLineEdit(&janela);
    auto* oculta = new QLineEdit(&janela);
    auto* layout = new QVBoxLayout(&janela);
    layout->addWidget(a);
    layout->addWidget(desligada);
    layout->addWidget(oculta);
    desligada->setEnabled(false);
    janela.show();
    oculta->hide();
    // hasFocus() is true only in the active window, so without this wait the checks below could
    // fail for reasons unrelated to DarFoco().
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    a->setFocus();
    QTRY_VERIFY(a->hasFocus());
    // A disabled box, a hidden one and a null pointer must each be ignored, leaving the focus
    // where it was. That lets callers ask for the focus without testing the state of the box
    // first.
    DarFoco(desligada);
    DarFoco(oculta);
    DarFoco(nullptr);
    QVERIFY(a->hasFocus());
    // The same box takes the focus once it is enabled, which shows that its state was what held it
    // back.
    desligada->setEnabled(true);
    DarFoco(desligada);
    QVERIFY(desligada->hasFocus());
}

// Written out instead of using QTEST_MAIN because the environment has to be set before
// QApplication starts and Qt first reads the system's regional settings. The result of qExec()
// becomes the exit code, so it is nonzero when tests fail.
int main(int argc, char** argv)
{
    // The numeric filter is tested under Brazilian regional settings.
    qputenv("LC_ALL", "pt_BR.UTF-8");
    qputenv("LANG", "pt_BR.UTF-8");
    QApplication app(argc, argv);
    TesteFuncoes teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "test_funcoes.moc"
