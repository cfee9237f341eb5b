#pragma once
// Look shared by the registry's windows.

class QWidget;
class QIcon;

// The registry's look (Aparencia.h): the face on every control under `raiz`, labels,
// buttons and frames bold; the light grey background of its child windows.
void AplicarFonteCadastro(QWidget* raiz);
void AplicarFundoCadastro(QWidget* janela);

// The registry's program icon: a customer card.
QIcon IconeClientes();

// 16 x 16 magnifying glass of the code search button.
QIcon IconeLupa();
