#pragma once
// Look shared by the child windows of the security module.

#include <QString>
#include <Qt>

class QIcon;
class QWidget;
class QTableWidget;

// The module's look (Aparencia.h): the face on every control at the weight its form
// gives; the grey background of the child windows.
void AplicarFonteJanela(QWidget* raiz);
void AplicarFundoJanela(QWidget* janela);
// Bold heading row with the given alignment for one column.
void DefinirCabecalho(QTableWidget* grade, int coluna, const QString& texto, int largura,
                      Qt::Alignment alinhamento);
// The program icon: a padlock, painted so that no picture file is needed.
QIcon IconeSeguranca();
