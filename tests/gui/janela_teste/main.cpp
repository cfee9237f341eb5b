// janela_teste TITLE [--ignorar-fechar] [--minimizada]
// Registers a window under TITLE and reports on standard output: "pronto" once it
// listens, "normal" when it leaves the minimised state, "fechada" when it closes.
#include "RegistroJanelas.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

#include <cstdio>

namespace
{

void Dizer(const char* texto)
{
    std::printf("%s\n", texto);
    std::fflush(stdout);
}

class JanelaTeste : public QWidget
{
public:
    explicit JanelaTeste(bool ignorarFechar) : m_ignorarFechar(ignorarFechar) {}

protected:
    void closeEvent(QCloseEvent* evento) override
    {
        if (m_ignorarFechar) {
            evento->ignore();
            Dizer("recusou");
            return;
        }
        Dizer("fechada");
        evento->accept();
    }
    void changeEvent(QEvent* evento) override
    {
        if (evento->type() == QEvent::WindowStateChange && !isMinimized())
            Dizer("normal");
        QWidget::changeEvent(evento);
    }

private:
    bool m_ignorarFechar;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    JanelaTeste janela(args.contains(QStringLiteral("--ignorar-fechar")));
    janela.setWindowTitle(args.at(1));
    janela.resize(200, 100);
    RegistroJanela registro(&janela, args.at(1));
    if (args.contains(QStringLiteral("--minimizada")))
        janela.showMinimized();
    else
        janela.show();
    Dizer("pronto");
    return app.exec();
}
