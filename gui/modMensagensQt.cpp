#include "modMensagensQt.h"

#include "modErros.h"
#include "modMensagens.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>

namespace
{

// Message boxes must show the normal pointer even while a database call runs; the
// hourglass comes back when the box closes.
[[nodiscard]] auto cursorNormal()
{
    // Overrides stack, so the count matters: two nested busy calls mean two entries removed here
    // and two pushed back.
    int restaurados = 0;
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++restaurados;
    }
    // The caller must keep the guard in a named variable; a discarded one would bring the
    // hourglass back before the box opens. Entries return as wait cursors, whatever shape they
    // had.
    return qScopeGuard([restaurados] {
        for (int i = 0; i < restaurados; ++i)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    });
}

// Wide enough for the title "Norvelta" beside the icon and buttons of any title bar.
constexpr int LarguraMinimaCaixa = 320;

// The suite's texts break lines with "\r\n"; a label would show the "\r" itself.
QString textoExibido(QString texto)
{
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    return texto;
}

// Text, width and details of every box. The engine's own text of a failure is for
// support: it goes to the log and behind the details button, not in the message.
void prepararCaixa(QMessageBox& caixa, const QString& texto)
{
    QString principal = texto;
    const qsizetype marca = texto.indexOf(MarcaDetalheTecnico);
    if (marca >= 0) {
        const QString detalhe = texto.mid(marca + MarcaDetalheTecnico.size());
        principal = texto.left(marca);
        qWarning("norvelta: %s | %s", qPrintable(textoExibido(principal).replace(u'\n', u' ')),
                 qPrintable(detalhe));
        caixa.setDetailedText(MarcaDetalheTecnico.mid(2) + textoExibido(detalhe));
    }
    caixa.setText(textoExibido(principal));
    // A box sizes itself to its text; a short one would cut its title.
    if (auto* grade = qobject_cast<QGridLayout*>(caixa.layout()))
        grade->addItem(
            new QSpacerItem(LarguraMinimaCaixa, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grade->rowCount(), 0, 1, grade->columnCount());
}

class InterfaceQt : public InterfaceUsuario
{
public:
    void Mensagem(const QString& texto, Icone icone) override
    {
        const auto cursor = cursorNormal();
        QMessageBox::Icon i = QMessageBox::Information;
        switch (icone) {
        case Icone::Aviso:
            i = QMessageBox::Warning;
            break;
        case Icone::Erro:
            i = QMessageBox::Critical;
            break;
        case Icone::Informacao:
            i = QMessageBox::Information;
            break;
        case Icone::Pergunta:
            i = QMessageBox::Question;
            break;
        }
        QMessageBox caixa(i, TituloMensagens, QString(), QMessageBox::Ok,
                          QApplication::activeWindow());
        prepararCaixa(caixa, texto);
        caixa.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        caixa.exec();
    }
    bool Perguntar(const QString& texto) override { return perguntar(texto, QMessageBox::Yes); }
    bool PerguntarNaoPadrao(const QString& texto) override
    {
        return perguntar(texto, QMessageBox::No);
    }
    int Escolher(const QString& texto, const QStringList& botoes) override
    {
        const auto cursor = cursorNormal();
        QMessageBox caixa(QMessageBox::Question, TituloMensagens, QString(), QMessageBox::NoButton,
                          QApplication::activeWindow());
        prepararCaixa(caixa, texto);
        QList<QAbstractButton*> criados;
        for (qsizetype i = 0; i < botoes.size(); ++i)
            criados << caixa.addButton(botoes.at(i), i + 1 == botoes.size()
                                                         ? QMessageBox::RejectRole
                                                         : QMessageBox::AcceptRole);
        if (!criados.isEmpty()) {
            caixa.setDefaultButton(qobject_cast<QPushButton*>(criados.first()));
            caixa.setEscapeButton(criados.last());
        }
        caixa.exec();
        const qsizetype i = criados.indexOf(caixa.clickedButton());
        return i < 0 ? int(botoes.size()) - 1 : int(i);
    }
    QString DialogoSalvar(const QString& titulo, const QString& diretorioInicial,
                          const QString& nomeProposto, const QString& filtro) override
    {
        const auto cursor = cursorNormal();
        QString inicial = diretorioInicial;
        if (!nomeProposto.isEmpty())
            inicial += QStringLiteral("/") + nomeProposto;
        // The callers ask their own question before replacing a file.
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), titulo, inicial,
                                            filtroQt(filtro), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    QString DialogoAbrir(const QString& titulo, const QString& diretorioInicial,
                         const QString& filtro) override
    {
        const auto cursor = cursorNormal();
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), titulo, diretorioInicial,
                                            filtroQt(filtro));
    }
    bool AbrirEndereco(const QUrl& endereco) override
    {
        return QDesktopServices::openUrl(endereco);
    }
    void LigarOcupado() override { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    void DesligarOcupado() override { QApplication::restoreOverrideCursor(); }

private:
    static bool perguntar(const QString& texto, QMessageBox::StandardButton padrao)
    {
        const auto cursor = cursorNormal();
        QMessageBox caixa(QMessageBox::Question, TituloMensagens, QString(),
                          QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
        prepararCaixa(caixa, texto);
        caixa.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
        caixa.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
        caixa.setDefaultButton(padrao);
        return caixa.exec() == QMessageBox::Yes;
    }
    // "Texto|*.ext" (description and pattern) becomes Qt's "Texto (*.ext)".
    static QString filtroQt(const QString& filtro)
    {
        const qsizetype barra = filtro.indexOf(u'|');
        if (barra < 0)
            return filtro;
        return filtro.left(barra) + QStringLiteral(" (") + filtro.mid(barra + 1) +
               QStringLiteral(")");
    }
};

} // namespace

void InstalarInterfaceQt()
{
    // Static because only its address is handed over: the object must outlive this call, and
    // repeated calls pass the same one.
    static InterfaceQt interfaceQt;
    DefinirInterfacePadrao(&interfaceQt);
}

// Every program or test with a QApplication gets the real dialogs by default.
static void instalarAoIniciar()
{
    // In a console program the instance is a plain QCoreApplication, so the cast gives null and no
    // dialogs are installed.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        InstalarInterfaceQt();
}
Q_COREAPP_STARTUP_FUNCTION(instalarAoIniciar)
