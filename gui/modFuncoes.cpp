#include "modFuncoes.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QWidget>

#include <functional>

void DarFoco(QWidget* controle)
{
    if (controle && controle->isVisible() && controle->isEnabled())
        controle->setFocus(Qt::OtherFocusReason);
}

QChar SeparadorDecimal()
{
    // The second character of one half in the user's regional settings.
    const QString meio = QLocale::system().toString(0.5, 'f', 1);
    return meio.size() >= 2 ? meio.at(1) : QChar(u'.');
}

int FiltrarTecla(int codigo, bool numerico)
{
    if (codigo == TeclaBackspace || codigo == TeclaCopiar || codigo == TeclaColar)
        return codigo;
    if (!numerico)
        return (codigo == TeclaApostrofo || codigo < 30) ? 0 : codigo;
    if ((codigo >= '0' && codigo <= '9') || codigo == '-')
        return codigo;
    return codigo == SeparadorDecimal().unicode() ? codigo : 0;
}

int FiltrarTeclaSenha(int codigo)
{
    // The same rule as pasted text: what the user window stores, the login lets through.
    return FiltrarTextoColado(codigo);
}

int FiltrarTextoColado(int codigo)
{
    return codigo == TeclaApostrofo ? codigo : FiltrarTecla(codigo, false);
}

LinhasColadas LinhasColadasDe(const QLineEdit* caixa)
{
    return caixa && caixa->objectName() == QLatin1String("txtEndereco")
               ? LinhasColadas::JuntarComVirgula
               : LinhasColadas::JuntarComEspaco;
}

QString JuntarLinhasColadas(const QString& texto, LinhasColadas modo)
{
    static const QRegularExpression quebra(
        QStringLiteral("\\r\\n|[\\r\\n\\v\\f\\x{2028}\\x{2029}]"));
    if (!texto.contains(quebra))
        return texto;
    QStringList partes;
    for (const QString& linha : texto.split(quebra)) {
        QString parte = linha.trimmed();
        while (modo == LinhasColadas::JuntarComVirgula && parte.endsWith(u','))
            parte = parte.chopped(1).trimmed();
        if (!parte.isEmpty())
            partes << parte;
    }
    return partes.join(modo == LinhasColadas::JuntarComVirgula ? QStringLiteral(", ")
                                                               : QStringLiteral(" "));
}

int FiltrarData(QLineEdit* caixa, int codigo)
{
    if (codigo == TeclaBackspace || codigo == TeclaCopiar || codigo == TeclaColar)
        return codigo;
    if (!caixa || caixa->hasSelectedText())
        return 0;
    const bool digito = codigo >= '0' && codigo <= '9';
    const QString texto = caixa->text();
    switch (texto.size()) {
    case 0:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
        return digito ? codigo : 0;
    case 1:
    case 4:
        if (digito) {
            caixa->setText(texto + QChar(codigo) + u'/');
            caixa->setCursorPosition(int(texto.size()) + 2);
        }
        return 0;
    default:
        return 0;
    }
}

namespace
{

// The code a key press stands for, as the filters speak it; -1 for keys that are
// not characters (arrows, Home, Delete, Tab, function keys), which pass untouched.
int codigoTecla(const QKeyEvent* evento)
{
    if (evento->matches(QKeySequence::Copy))
        return TeclaCopiar;
    if (evento->matches(QKeySequence::Paste))
        return TeclaColar;
    switch (evento->key()) {
    case Qt::Key_Backspace:
        return TeclaBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TeclaEnter;
    case Qt::Key_Escape:
        return TeclaEscape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return -1;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = evento->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && evento->key() >= Qt::Key_A &&
        evento->key() <= Qt::Key_Z)
        return evento->key() - Qt::Key_A + 1;
    const QString texto = evento->text();
    if (texto.isEmpty())
        return -1;
    return texto.at(0).unicode();
}

// True when `acao` is the standard menu's paste entry; its own paste is then cut
// off. The entry is known by the paste slot it is wired to (the box's, or that of
// the text control inside a multi-line box), or by its name in newer Qt versions.
bool desligarColarPadrao(QAction* acao, QWidget* caixa)
{
    QObjectList candidatos{caixa};
    candidatos << caixa->findChildren<QObject*>();
    bool era = acao->objectName() == QLatin1String("edit-paste");
    for (QObject* c : std::as_const(candidatos)) {
        if (qobject_cast<QAction*>(c) || c->metaObject()->indexOfSlot("paste()") < 0)
            continue;
        era |= QObject::disconnect(acao, SIGNAL(triggered()), c, SLOT(paste()));
        era |= QObject::disconnect(acao, SIGNAL(triggered(bool)), c, SLOT(paste()));
    }
    if (era)
        QObject::disconnect(acao, &QAction::triggered, nullptr, nullptr);
    return era;
}

// Set on a box whose paste a filter takes.
const char* const PropriedadeFiltrada = "norveltaColagemFiltrada";

// Filters typed keys, pasted and composed text of one box through one rule.
class FiltroCaixa : public QObject
{
public:
    using Regra = std::function<int(int)>;
    using Inserir = std::function<void(const QString&)>;

    // `porCaractere`: the rule looks at the box, so each accepted character is
    // inserted before the next one is judged. `regraColar`: the rule for pasted text,
    // when it differs from the typed one.
    FiltroCaixa(QWidget* caixa, Regra regra, Inserir inserir, bool enterQuebraLinha,
                bool porCaractere, Regra regraColar = {})
        : QObject(caixa), m_regra(std::move(regra)), m_regraColar(std::move(regraColar)),
          m_inserir(std::move(inserir)), m_enterQuebraLinha(enterQuebraLinha),
          m_porCaractere(porCaractere)
    {
        if (!m_regraColar)
            m_regraColar = m_regra;
        caixa->setProperty(PropriedadeFiltrada, true);
    }

    // Only pasting is taken over; typing and composing stay the box's own.
    void definirSoColagem() { m_soColagem = true; }

    // A step on the whole pasted text before its characters are judged.
    void definirPreparoColado(std::function<QString(const QString&)> preparo)
    {
        m_prepararColado = std::move(preparo);
    }

    // Each character of a pasted text goes through the paste rule.
    void colarTexto(const QString& texto)
    {
        inserirTexto(m_prepararColado ? m_prepararColado(texto) : texto, m_regraColar);
    }

    // Each character of a pasted or composed text goes through `regra`, as if typed.
    void inserirTexto(QString texto, const Regra& regra)
    {
        if (texto.isEmpty())
            return;
        // A paste replaces the selection.
        m_inserir(QString());
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString aceito;
        for (const QChar c : std::as_const(texto)) {
            const int codigo = c.unicode();
            if (m_enterQuebraLinha && (codigo == '\n' || codigo == '\r')) {
                aceito += u'\n';
                continue;
            }
            // Editing codes inside a text are characters, not commands.
            if (codigo == TeclaBackspace || codigo == TeclaCopiar || codigo == TeclaColar)
                continue;
            const int r = regra(codigo);
            if (r == 0)
                continue;
            if (m_porCaractere)
                m_inserir(QString(QChar(r)));
            else
                aceito += QChar(r);
        }
        if (!aceito.isEmpty())
            m_inserir(aceito);
    }

    // The standard menu with its paste entry routed through the rule.
    void mostrarMenu(QMenu* menu, QWidget* caixa, const QPoint& global)
    {
        for (QAction* acao : menu->actions()) {
            if (desligarColarPadrao(acao, caixa))
                QObject::connect(acao, &QAction::triggered, this,
                                 [this] { colarDaAreaTransferencia(); });
        }
        QPointer<QMenu> guarda(menu);
        menu->exec(global);
        delete guarda.data();
    }

    void colarDaAreaTransferencia(QClipboard::Mode modo = QClipboard::Clipboard)
    {
        if (QClipboard* area = QGuiApplication::clipboard())
            colarTexto(area->text(modo));
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        switch (evento->type()) {
        case QEvent::KeyPress:
            return tecla(static_cast<QKeyEvent*>(evento));
        case QEvent::MouseButtonRelease:
            return botaoDoMeio(objeto, static_cast<QMouseEvent*>(evento));
        case QEvent::InputMethod: {
            if (m_soColagem)
                return false;
            auto* ime = static_cast<QInputMethodEvent*>(evento);
            if (ime->commitString().isEmpty())
                return false;
            // Composed characters (dead keys) are typed: the typed rule.
            inserirTexto(ime->commitString(), m_regra);
            return true;
        }
        case QEvent::ContextMenu:
            return menuContexto(objeto, static_cast<QContextMenuEvent*>(evento));
        default:
            return false;
        }
    }

private:
    bool tecla(QKeyEvent* evento)
    {
        const int codigo = codigoTecla(evento);
        if (codigo < 0)
            return false;
        if (codigo == TeclaEnter && m_enterQuebraLinha)
            return false;
        if (m_soColagem) {
            if (codigo != TeclaColar)
                return false;
            colarDaAreaTransferencia();
            return true;
        }
        const int r = m_regra(codigo);
        if (r == 0)
            return true;
        if (r == TeclaColar) {
            colarDaAreaTransferencia();
            return true;
        }
        return false;
    }

    // X11's paste of the selection with the middle button, where the desktop has one.
    bool botaoDoMeio(QObject* objeto, QMouseEvent* evento)
    {
        QClipboard* area = QGuiApplication::clipboard();
        if (evento->button() != Qt::MiddleButton || !area || !area->supportsSelection())
            return false;
        if (auto* linha = qobject_cast<QLineEdit*>(objeto)) {
            if (linha->isReadOnly())
                return false;
            // The press put the caret under the pointer already.
            linha->deselect();
        } else if (auto* texto = qobject_cast<QPlainTextEdit*>(parent())) {
            if (texto->isReadOnly() || objeto != texto->viewport())
                return false;
            texto->setTextCursor(texto->cursorForPosition(evento->position().toPoint()));
        } else {
            return false;
        }
        colarDaAreaTransferencia(QClipboard::Selection);
        return true;
    }

    bool menuContexto(QObject* objeto, QContextMenuEvent* evento)
    {
        QMenu* menu = nullptr;
        QWidget* caixa = nullptr;
        if (auto* linha = qobject_cast<QLineEdit*>(objeto)) {
            menu = linha->createStandardContextMenu();
            caixa = linha;
        } else if (auto* texto = qobject_cast<QPlainTextEdit*>(parent())) {
            menu = texto->createStandardContextMenu(evento->pos());
            caixa = texto;
        }
        if (!menu)
            return false;
        mostrarMenu(menu, caixa, evento->globalPos());
        return true;
    }

    Regra m_regra;
    Regra m_regraColar;
    std::function<QString(const QString&)> m_prepararColado;
    Inserir m_inserir;
    bool m_enterQuebraLinha;
    bool m_porCaractere;
    bool m_soColagem = false;
};

FiltroCaixa::Inserir inserirEmLinha(QLineEdit* caixa)
{
    QPointer<QLineEdit> alvo(caixa);
    return [alvo](const QString& texto) {
        if (alvo && !alvo->isReadOnly())
            alvo->insert(texto);
    };
}

FiltroCaixa* anexarFiltro(QLineEdit* caixa, FiltroCaixa::Regra regra, bool porCaractere,
                          FiltroCaixa::Regra regraColar = {})
{
    if (!caixa)
        return nullptr;
    auto* filtro = new FiltroCaixa(caixa, std::move(regra), inserirEmLinha(caixa), false,
                                   porCaractere, std::move(regraColar));
    // Dropped text would bypass the filter.
    caixa->setAcceptDrops(false);
    caixa->installEventFilter(filtro);
    return filtro;
}

// Pasted lines of a one-line box joined by its rule; a password keeps its text as
// pasted (its breaks dropped, nothing trimmed).
std::function<QString(const QString&)> juntarLinhasDe(QLineEdit* caixa,
                                                      std::optional<LinhasColadas> linhas)
{
    QPointer<QLineEdit> alvo(caixa);
    return [alvo, linhas](const QString& texto) {
        if (!alvo || alvo->echoMode() != QLineEdit::Normal)
            return texto;
        return JuntarLinhasColadas(texto, linhas.value_or(LinhasColadasDe(alvo)));
    };
}

// Puts the paste rule on each one-line box that has no filter when it is first shown.
class ColagemEmLinha : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() != QEvent::Polish)
            return false;
        auto* caixa = qobject_cast<QLineEdit*>(objeto);
        // A spin box's text takes only its numbers and has a menu of its own.
        if (!caixa || caixa->property(PropriedadeFiltrada).toBool() ||
            qobject_cast<QAbstractSpinBox*>(caixa->parentWidget()))
            return false;
        auto* filtro = new FiltroCaixa(
            caixa, [](int codigo) { return codigo; }, inserirEmLinha(caixa), false, false,
            [](int codigo) { return FiltrarTextoColado(codigo); });
        filtro->definirSoColagem();
        filtro->definirPreparoColado(juntarLinhasDe(caixa, std::nullopt));
        caixa->installEventFilter(filtro);
        return false;
    }
};

} // namespace

void InstalarColagemEmLinha(QCoreApplication& aplicacao)
{
    aplicacao.installEventFilter(new ColagemEmLinha(&aplicacao));
}

void AplicarFiltroTecla(QLineEdit* caixa, bool numerico, std::optional<LinhasColadas> linhas)
{
    FiltroCaixa::Regra colar;
    if (!numerico) {
        // A password box keeps its own rule for pasted text.
        QPointer<QLineEdit> alvo(caixa);
        colar = [alvo](int codigo) {
            return alvo && alvo->echoMode() == QLineEdit::Normal ? FiltrarTextoColado(codigo)
                                                                 : FiltrarTecla(codigo, false);
        };
    }
    FiltroCaixa* filtro = anexarFiltro(
        caixa, [numerico](int codigo) { return FiltrarTecla(codigo, numerico); }, false,
        std::move(colar));
    if (filtro)
        filtro->definirPreparoColado(juntarLinhasDe(caixa, linhas));
}

void AplicarFiltroTecla(QPlainTextEdit* caixa, int maximo, std::function<void()> aoCortar)
{
    if (!caixa)
        return;
    QPointer<QPlainTextEdit> alvo(caixa);
    auto* filtro = new FiltroCaixa(
        caixa, [](int codigo) { return FiltrarTecla(codigo, false); },
        [alvo, maximo, aoCortar](const QString& texto) {
            if (!alvo || alvo->isReadOnly())
                return;
            if (maximo > 0 && !texto.isEmpty()) {
                // A paste takes only the room left, so a huge one never enters the box.
                const qsizetype ocupado = alvo->document()->characterCount() - 1 -
                                          alvo->textCursor().selectedText().size();
                const qsizetype livre = qMax<qsizetype>(0, maximo - ocupado);
                if (texto.size() > livre) {
                    alvo->insertPlainText(texto.left(livre));
                    if (aoCortar)
                        aoCortar();
                    return;
                }
            }
            alvo->insertPlainText(texto);
        },
        true, false, FiltrarTextoColado);
    caixa->setAcceptDrops(false);
    caixa->viewport()->setAcceptDrops(false);
    // A tab character would be dropped by the filter; Tab leaves the box instead.
    caixa->setTabChangesFocus(true);
    caixa->installEventFilter(filtro);
    // The context menu is delivered to the viewport.
    caixa->viewport()->installEventFilter(filtro);
}

void AplicarFiltroData(QLineEdit* caixa)
{
    QPointer<QLineEdit> alvo(caixa);
    anexarFiltro(
        caixa, [alvo](int codigo) { return alvo ? FiltrarData(alvo, codigo) : 0; }, true);
}

void AplicarFiltroSenha(QLineEdit* caixa)
{
    anexarFiltro(
        caixa, [](int codigo) { return FiltrarTeclaSenha(codigo); }, false);
}

void PreencherCombo(RecordSet& registros, const QString& colunaCodigo, int larguraCodigo,
                    const QString& colunaTexto, QComboBox* lista, const QString& colunaItemData,
                    int entradaInicial)
{
    if (!lista)
        return;
    // Filling a list raises no selection events and leaves no entry chosen.
    const QSignalBlocker bloqueio(lista);
    lista->clear();
    if (entradaInicial == EntradaSelecione)
        lista->addItem(QStringLiteral("Selecione"));
    else if (entradaInicial == EntradaTodos)
        lista->addItem(QStringLiteral("Todos"));
    for (; !registros.Eof(); registros.MoveNext()) {
        const QString texto = registros.Campo(colunaTexto).toString();
        if (!colunaItemData.isEmpty()) {
            lista->addItem(texto, registros.Campo(colunaItemData).toInt());
            continue;
        }
        const QVariant codigo = registros.Campo(colunaCodigo);
        bool numero = false;
        const qlonglong valor = codigo.toLongLong(&numero);
        const QString textoCodigo =
            numero ? QStringLiteral("%1").arg(valor, qMax(0, larguraCodigo), 10, QChar(u'0'))
                   : codigo.toString();
        lista->addItem(textoCodigo + QStringLiteral(" - ") + texto);
    }
    lista->setCurrentIndex(-1);
}
