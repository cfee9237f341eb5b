#pragma once
// The application object of every window program: an exception that reaches the
// event loop is shown (title "Norvelta", error icon) and the program goes on.

#include <QApplication>

class AplicacaoNorvelta : public QApplication
{
public:
    AplicacaoNorvelta(int& argc, char** argv);
    bool notify(QObject* receptor, QEvent* evento) override;
};

// Shows the exception being handled at a program's top level (inside a catch block):
// an ErroNorvelta with its own message, anything else as an unexpected error.
void MostrarErroInesperado();
