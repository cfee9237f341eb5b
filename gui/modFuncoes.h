#pragma once
// Small helpers shared by the windows: key filters, list filling, safe focus.

#include "modDados.h"

#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QCoreApplication;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Key codes as the filters speak them.
inline constexpr int TeclaBackspace = 8;
inline constexpr int TeclaCopiar = 3;
inline constexpr int TeclaColar = 22;
inline constexpr int TeclaEnter = 13;
inline constexpr int TeclaEscape = 27;
inline constexpr int TeclaApostrofo = 39;

// Returns the code to let through, or 0 to drop the key.
int FiltrarTecla(int codigo, bool numerico);
// Password boxes: the text rule without dropping the apostrophe. A password never
// enters a statement, and what one box stores another must let through.
int FiltrarTeclaSenha(int codigo);

// The text-mode rule for a character of pasted text: as typed, but a pasted apostrophe
// stays ("Olho d'Água"); every statement binds its values, so it is safe to store.
int FiltrarTextoColado(int codigo);
// Builds dd/mm/yyyy while typing; may change the box's text and caret.
int FiltrarData(QLineEdit* caixa, int codigo);

// What a one-line box makes of the line breaks of pasted text: each line trimmed, empty
// ones skipped, the rest joined.
enum class LinhasColadas {
    JuntarComEspaco,  // "Maria\nda Silva": "Maria da Silva"
    JuntarComVirgula, // addresses: "Rua das Flores, 123\nSala 4": "Rua das Flores, 123, Sala 4"
};

// The one rule for which boxes join with ", ": those that hold an address.
LinhasColadas LinhasColadasDe(const QLineEdit* caixa);

// Pasted lines joined into one. With commas, a comma already ending a line is not
// doubled. Text without a line break comes back unchanged.
QString JuntarLinhasColadas(const QString& texto,
                            LinhasColadas modo = LinhasColadas::JuntarComVirgula);

// Attach the filters to a box in one line (key events and pasted text both go through,
// the middle button's paste too; in text mode pasted text follows FiltrarTextoColado,
// except in password boxes, and its lines are joined as LinhasColadasDe says unless
// `linhas` says otherwise).
void AplicarFiltroTecla(QLineEdit* caixa, bool numerico,
                        std::optional<LinhasColadas> linhas = std::nullopt);
void AplicarFiltroTecla(QPlainTextEdit* caixa, int maximo = 0, std::function<void()> aoCortar = {});
void AplicarFiltroData(QLineEdit* caixa);
// The password rule on a box, typed and pasted alike; every password box uses it.
void AplicarFiltroSenha(QLineEdit* caixa);
// Every other one-line box of the program (those of Qt's own dialogs too) takes pasted
// text, by keys, menu or middle button, with its lines joined as LinhasColadasDe says
// and control characters dropped; the rest of its editing stays Qt's.
void InstalarColagemEmLinha(QCoreApplication& aplicacao);

// Leading entries of PreencherCombo.
inline constexpr int EntradaNenhuma = 0;
inline constexpr int EntradaSelecione = 1;
inline constexpr int EntradaTodos = 2;

void PreencherCombo(RecordSet& registros, const QString& colunaCodigo, int larguraCodigo,
                    const QString& colunaTexto, QComboBox* lista, const QString& colunaItemData,
                    int entradaInicial);

// Gives the focus only when the control is visible and enabled.
void DarFoco(QWidget* controle);

// Decimal separator of the system locale ("," under Brazilian settings).
QChar SeparadorDecimal();
