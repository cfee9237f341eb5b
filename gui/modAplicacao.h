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

// Shows an exception caught at a program's top level.
void MostrarErroInesperado(const std::exception& erro);
