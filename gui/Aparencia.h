#pragma once
// The one look of the suite: the face of every window and report, its sizes and the
// background colours. Windows and reports take them from here and name no face of
// their own.

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

// The face of the windows and the reports. The install brings it, so that layouts
// and report pages never depend on what else a machine has.
inline const QString FamiliaNorvelta = QStringLiteral("DejaVu Sans");

// Sizes in points. Designer stores whole points only: its forms say 8 for 8.25.
inline constexpr double TamanhoNorvelta = 8.25;  // controls, status bars, report items
inline constexpr double TamanhoLegenda = 6.75;   // the query legend, the label-sheet sketch
inline constexpr double TamanhoRotuloEsboco = 7; // captions of the label-sheet sketch
inline constexpr double TamanhoNomeSistema = 16; // the system's name in the About window
inline constexpr double TamanhoFixa = 9.75;      // the registration text (About)

// Backgrounds.
inline const QColor CorFundoJanela{0xD4, 0xD0, 0xC8};   // login, About, security windows
inline const QColor CorFundoCadastro{0xE0, 0xE0, 0xE0}; // registry and report windows
inline const QColor CorFundoLegenda{0xFF, 0xFF, 0xE1};  // the legend under the query grid

// The face at a size; the weight is always set, so that a control never takes the
// bold of the frame around it.
QFont FonteNorvelta(bool negrito = false, double tamanho = TamanhoNorvelta);

// The fixed-pitch face of the registration text (About).
QFont FonteFixa();

// Where the weight of each control comes from.
enum class PesoControles {
    // From the form: each control keeps the weight and size the form gave it, whole
    // 8 pt and more becoming 8.25.
    DoFormulario,
    // By kind: labels, buttons, check and option boxes and frames bold, the rest not;
    // only sizes under 7.5 pt set on purpose stay.
    PorTipo,
};

// The face on `janela` and every control under it.
void AplicarFonte(QWidget* janela, PesoControles peso);

// A background of that colour filling the widget, with a text colour that reads on it.
void AplicarFundo(QWidget* widget, const QColor& cor);
