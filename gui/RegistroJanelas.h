#pragma once
// Window registry: finds a main window of another program of the same user and the same
// installation by its title, brings it forward or asks its program to end.

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

// Registers a main window under its title for as long as the object lives.
// Several windows may register under one title; each answers on its own.
class RegistroJanela : public QObject
{
    Q_OBJECT
public:
    RegistroJanela(QWidget* janela, const QString& titulo);
    ~RegistroJanela() override;
    QString titulo() const { return m_titulo; }

private:
    void atender();
    QWidget* m_janela;
    QString m_titulo;
    QLocalServer* m_servidor = nullptr;
};

// The installation whose windows this process registers and finds: its program
// directory, the program's own directory unless set. Windows of another installation of
// the same user, even under the same title, are never found, brought forward or closed.
void DefinirInstalacaoJanelas(const QString& diretorioProgramas);

// Brings the window with this title forward; false when no such window answers.
bool TrazerJanelaParaFrente(const QString& titulo);
// True when a window with this title is registered and answers.
bool JanelaAberta(const QString& titulo);
// Asks every window with this title to close its program; a program still running
// after `esperaMs` is ended by force. True when no such program runs afterwards.
bool FecharProgramaDaJanela(const QString& titulo, int esperaMs = 3000);
