#pragma once
// What a screen reader and a dark desktop see of a window, read in process: the
// focusable controls of Qt's accessibility tree without a name, and the texts whose
// rendered colour does not stand out from the background behind them.

#include <QPalette>
#include <QStringList>

class QAccessibleInterface;
class QWidget;

// "objectName (role)" of each visible focusable control of `janela` whose accessible
// name is empty or only the title of the frame around it (Qt's fallback).
QStringList ControlesSemNome(QWidget* janela);

// The name a screen reader reads for the control `nome` of `janela`.
QString NomeLido(QWidget* janela, const QString& nome);

// How many visible focusable controls the tree holds (for the notes of a test).
int ControlesFocaveis(QWidget* janela);

// The interface of the control named `nome` under `janela`, or nullptr.
QAccessibleInterface* InterfaceDe(QWidget* janela, const QString& nome);

// "objectName: ratio" of each enabled, visible text of `janela` (labels, check and
// option boxes, frame titles, text boxes) whose darkest or lightest rendered pixel has
// a WCAG contrast ratio under `minimo` against the colour most of its area shows.
QStringList TextosIlegiveis(QWidget* janela, double minimo = 4.5);

// A dark scheme as desktop themes give it (light text on dark grey).
QPalette PaletaEscura();

// "objectName: N" of each label of `janela` with a mnemonic, in no order.
QStringList MnemonicosDosRotulos(QWidget* janela);

// What is wrong with the mnemonics of `janela`: a letter two of its buttons, labels,
// frames or the menus of the window it shows in share; a label whose mnemonic has no
// focusable field; a visible, enabled field Alt+letter does not give the focus to
// (the window must be active: the keys are pressed).
QStringList ProblemasMnemonicos(QWidget* janela);

// Fails the test with the list when it is not empty.
#define NENHUM(lista)                                                                              \
    do {                                                                                           \
        const QStringList l_ = (lista);                                                            \
        QVERIFY2(l_.isEmpty(), qPrintable(l_.join(QStringLiteral(", "))));                         \
    } while (false)
