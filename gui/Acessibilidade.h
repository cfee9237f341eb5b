#pragma once
// What a screen reader and a keyboard user need from every window: each control named
// by its label (or by a name of its own where it has none), the tooltip as its
// description, and colours that stay readable on any desktop scheme.

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class QAbstractItemView;
class QLabel;
class QWidget;

// A label's caption as a name: no mnemonic mark, no closing colon, no padding.
QString NomeDoRotulo(const QString& texto);

// Makes each label "lblX" of `janela` the buddy of its field "txtX", "cmbX", "chkX",
// "optX" or "grdX", unless it already has one.
void LigarRotulosPorNome(QWidget* janela);

// Gives every control of `janela` that takes the focus a name and a description:
// `nomes` (by objectName) first, else its label's caption, else its tooltip; the
// tooltip, trimmed, becomes the description. Names already set stay.
void NomearControles(QWidget* janela, const QHash<QString, QString>& nomes = {});

// A picture that acts as a button (reachable by Tab, started with Space): a screen
// reader sees a button named by its accessible name or tooltip, which it can press.
void ExporComoBotao(QLabel* imagem);

// Both of LigarRotulosPorNome and NomearControles, for the usual window; a top-level
// window also tells a screen reader that it is one.
void PrepararAcessibilidade(QWidget* janela, const QHash<QString, QString>& nomes = {});

// The letter of a caption's mnemonic ("&Nome" gives 'N'), upper case; null without one.
QChar LetraMnemonico(const QString& texto);

// Gives each label of `janela` that has a buddy and no mnemonic one, so Alt+letter
// reaches its field: a letter of its caption (a word's first if it can) that no menu of
// the window it shows in, no button, label or frame of `janela` and none of `reservadas`
// takes; a label with no free letter stays without. Done when `janela` first shows, so
// a window inside a main window keeps off that window's menu letters.
void DarMnemonicos(QWidget* janela, const QString& reservadas = {});

// Runs `acao(linha, coluna)` on the current cell of `grade` when one of `teclas` is
// pressed there, as a click on it would; Tab leaves the grid instead of walking its
// cells, so a keyboard user is not held in it.
void AcionarCelulaPorTeclado(QAbstractItemView* grade, std::function<void(int, int)> acao,
                             QList<int> teclas = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space});

// WCAG 2 contrast ratio of two colours, from 1 (same) to 21 (black on white).
double RazaoContraste(const QColor& a, const QColor& b);

// Black or white, whichever reads better on `fundo`.
QColor CorTextoSobre(const QColor& fundo);
