#pragma once
// Look shared by the registry's windows.

class QWidget;
class QIcon;

// Verdana 8.25 pt on every control under `raiz`; labels, buttons, option buttons and
// check boxes bold (Designer stores whole points only).
void AplicarFonteCadastro(QWidget* raiz);

// Light grey background of the registry's child windows.
void AplicarFundoCadastro(QWidget* janela);

// The registry's program icon: a customer card.
QIcon IconeClientes();

// 16 x 16 magnifying glass of the code search button.
QIcon IconeLupa();
