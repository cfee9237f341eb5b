/*
 * Helps fill a record form with Brazilian data by watching fields it does not own. The state
 * registration has two forms, m_ieBruto as typed and m_ieExibido as shown while the box has no
 * focus, swapped by exibirIe and the event filter. A complete CEP or a click on the CNPJ button
 * starts a lookup in one of two ConsultaServico objects; while one waits, an Ocupado object is
 * held and the filter also sits on the application, so that typing elsewhere can cancel it. Every
 * outcome passes through terminarEspera, and found data replace filled boxes only after the user
 * agrees.
 */
#include "modConsultasCadastro.h"

#include "frmCliConsultaCnpj.h"
#include "modClientes.h"
#include "modConsultaServico.h"
#include "modInscricaoEstadual.h"
#include "modMensagens.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace
{

const QString QuebraLinha = QStringLiteral("\r\n");

// Expects the eight bare digits: 01310100 becomes 01310-100.
QString cepComTraco(const QString& digitos)
{
    return digitos.left(5) + u'-' + digitos.mid(5);
}

// No selection gives an empty state, which ValidarIe takes as nothing to check against.
QString estadoEscolhido(const QComboBox* estado)
{
    return estado->currentIndex() < 0 ? QString() : estado->currentText();
}

} // namespace

// Each service accepts an answer with the same reader its slot uses later, so an answer that
// cannot be read is reported as a failure and is not cached.
ConsultasCadastro::ConsultasCadastro(const CamposConsulta& campos, QObject* parent)
    : QObject(parent), m_campos(campos),
      m_cep(new ConsultaServico(
          TipoConsulta::Cep, [](const QJsonObject& o) { return LerRespostaCep(o).has_value(); },
          this)),
      m_cnpj(new ConsultaServico(
          TipoConsulta::Cnpj, [](const QJsonObject& o) { return LerRespostaCnpj(o).has_value(); },
          this))
{
    // Taken before exibirIe can widen the box: this is the limit for typed text, put back whenever
    // the raw value returns.
    m_maximoIe = m_campos.txtIe->maxLength();
    m_campos.txtIe->installEventFilter(this);
    // Read once, so the button keeps this on or off state for the life of the object.
    m_cnpjLigada = m_cnpj->Ligada();

    // activated comes only from a choice by the user, so the warning of ValidarIe does not appear
    // when code sets the state.
    connect(m_campos.cmbEstado, &QComboBox::activated, this, [this] {
        exibirIe();
        ValidarIe();
    });
    // Also fires when a lookup or the window sets the state, which changes the punctuation to
    // show.
    connect(m_campos.cmbEstado, &QComboBox::currentIndexChanged, this,
            &ConsultasCadastro::exibirIe);
    connect(m_campos.optJuridica, &QRadioButton::toggled, this, [this] {
        exibirIe();
        atualizarBotaoCnpj();
    });
    // textEdited is not emitted by setText, so a CEP placed that way starts no lookup.
    connect(m_campos.txtCEP, &QLineEdit::textEdited, this, &ConsultasCadastro::cepEditado);
    connect(m_campos.txtCnpj, &QLineEdit::textChanged, this,
            &ConsultasCadastro::atualizarBotaoCnpj);
    connect(m_campos.cmdConsultarCnpj, &QPushButton::clicked, this,
            &ConsultasCadastro::consultarCnpj);

    connect(m_cep, &ConsultaServico::respondida, this, &ConsultasCadastro::cepRespondido);
    connect(m_cep, &ConsultaServico::falhou, this, &ConsultasCadastro::consultaFalhou);
    connect(m_cnpj, &ConsultaServico::respondida, this, &ConsultasCadastro::cnpjRespondido);
    connect(m_cnpj, &ConsultaServico::falhou, this, &ConsultasCadastro::consultaFalhou);
    atualizarBotaoCnpj();
}

ConsultasCadastro::~ConsultasCadastro()
{
    qApp->removeEventFilter(this);
}

bool ConsultasCadastro::ConsultandoCep() const
{
    return m_cep->EmAndamento();
}

bool ConsultasCadastro::ConsultandoCnpj() const
{
    return m_cnpj->EmAndamento();
}

// ---- State registration ----

QString ConsultasCadastro::ValorIe() const
{
    // The raw value stands only while the box still holds exactly the display form; any other text
    // in the box is itself the value.
    const QString texto = m_campos.txtIe->text();
    return !m_ieExibido.isEmpty() && texto == m_ieExibido ? m_ieBruto : texto;
}

void ConsultasCadastro::DefinirIe(const QString& valor)
{
    m_ieBruto = valor;
    // Emptied before exibirIe runs, so that ValorIe reads the new text from the box and does not
    // compare it with the old display form. The blocker keeps textChanged from reaching listeners.
    m_ieExibido.clear();
    const QSignalBlocker bloqueio(m_campos.txtIe);
    m_campos.txtIe->setMaxLength(m_maximoIe);
    m_campos.txtIe->setText(valor);
    exibirIe();
}

void ConsultasCadastro::exibirIe()
{
    QLineEdit* caixa = m_campos.txtIe;
    // A box being edited keeps its raw text; the display form comes when the focus leaves.
    if (caixa->hasFocus())
        return;
    // Must be read before the box is changed, since ValorIe compares the box with m_ieExibido.
    m_ieBruto = ValorIe();
    const QString forma =
        m_campos.optJuridica->isChecked()
            ? ExibirInscricaoEstadual(estadoEscolhido(m_campos.cmbEstado), m_ieBruto)
            : m_ieBruto;
    // The display form is not typed text: it may be longer than the stored width.
    const QSignalBlocker bloqueio(caixa);
    if (forma != m_ieBruto) {
        // setText cuts at the maximum length, so the limit is raised first: with a limit of 15 and
        // a form of 17 characters it becomes 17. A shorter form leaves it at 15.
        caixa->setMaxLength(qMax(m_maximoIe, int(forma.size())));
        caixa->setText(forma);
        m_ieExibido = forma;
    } else {
        // Lowering the limit may cut a longer display form still in the box; the raw value was
        // taken above and is put back next.
        caixa->setMaxLength(m_maximoIe);
        if (caixa->text() != m_ieBruto)
            caixa->setText(m_ieBruto);
        m_ieExibido.clear();
    }
    // Shows a long value from its beginning.
    caixa->setCursorPosition(0);
}

void ConsultasCadastro::ValidarIe()
{
    // A person's registration is an identity card number: nothing to check.
    if (!m_campos.optJuridica->isChecked())
        return;
    const QString uf = estadoEscolhido(m_campos.cmbEstado);
    const QString valor = ValorIe().trimmed();
    if (uf.isEmpty() || valor.isEmpty())
        return;
    // Only a definite Invalida is reported; any other result passes without a message.
    if (ConferirInscricaoEstadual(uf, valor).situacao == SituacaoIe::Invalida)
        Mensagem(QStringLiteral("Inscrição Estadual Inválida para %1!").arg(uf), Icone::Informacao);
}

// Sits on the registration box for good and on the application while a lookup waits. It returns
// false in each case, so events go on to their targets.
bool ConsultasCadastro::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == m_campos.txtIe) {
        // Editing starts from the raw text: the limit goes back to the typed one, and emptying
        // m_ieExibido makes ValorIe read the box from here on.
        if (evento->type() == QEvent::FocusIn && !m_ieExibido.isEmpty() &&
            m_campos.txtIe->text() == m_ieExibido) {
            const QSignalBlocker bloqueio(m_campos.txtIe);
            m_campos.txtIe->setMaxLength(m_maximoIe);
            m_campos.txtIe->setText(m_ieBruto);
            m_ieExibido.clear();
        } else if (evento->type() == QEvent::FocusOut) {
            m_ieBruto = m_campos.txtIe->text();
            m_ieExibido.clear();
            // Only a move to another control of the window checks, as the CNPJ does.
            QWidget* destino = QApplication::focusWidget();
            if (destino && destino != m_campos.txtIe && m_campos.janela->isAncestorOf(destino))
                ValidarIe();
            if (!m_campos.txtIe->hasFocus())
                exibirIe();
        }
        return false;
    }
    // Typing on while a lookup waits cancels it; moving on with Tab or Enter does not.
    if (evento->type() == QEvent::KeyPress && (ConsultandoCep() || ConsultandoCnpj())) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // The application filter also sees objects that are not widgets; for those the cast gives
        // null and the key is ignored.
        auto* alvo = qobject_cast<QWidget*>(objeto);
        const bool navegacao = tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab ||
                               tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        // Keys without text, such as arrows or Shift, do not cancel. The CEP box is left out
        // because cepEditado handles edits there.
        if (!navegacao && !tecla->text().isEmpty() && alvo && m_campos.janela->isAncestorOf(alvo) &&
            alvo != m_campos.txtCEP) {
            // Cancelar sends no signal, so the wait, the button and the note are dealt with here.
            // Both lookups stop first, or terminarEspera would keep the filter installed.
            m_cep->Cancelar();
            m_cnpj->Cancelar();
            terminarEspera();
            atualizarBotaoCnpj();
            anotar(QStringLiteral("Consulta cancelada."));
        }
    }
    return false;
}

// ---- Lookups ----

void ConsultasCadastro::terminarEspera()
{
    m_ocupado.reset();
    // The filter stays while the other lookup runs. This relies on ConsultaServico clearing its
    // pending state before it emits.
    if (!ConsultandoCep() && !ConsultandoCnpj())
        qApp->removeEventFilter(this);
}

void ConsultasCadastro::anotar(const QString& texto)
{
    m_ultimaNota = texto;
    emit nota(texto);
}

void ConsultasCadastro::consultaFalhou(const QString& texto)
{
    // Ends the wait first: by then the service is no longer in progress, so the button can be
    // enabled again.
    terminarEspera();
    atualizarBotaoCnpj();
    anotar(texto);
}

void ConsultasCadastro::cepEditado(const QString& texto)
{
    // Any edit makes the running lookup out of date, even one that leaves the CEP incomplete.
    if (ConsultandoCep()) {
        m_cep->Cancelar();
        terminarEspera();
    }
    const QString cep = CepCompleto(texto);
    // Consultar returns false without a later signal when the service is off, so no wait may
    // begin: nothing would end it.
    if (cep.isEmpty() || !m_cep->Consultar(cep))
        return;
    // Can be set after the call because Consultar does not answer before returning.
    m_cepConsultado = cep;
    if (!m_ocupado)
        m_ocupado = std::make_unique<Ocupado>();
    // Installing the same filter again does not double it, so both lookups may do this.
    qApp->installEventFilter(this);
}

void ConsultasCadastro::cepRespondido(const QJsonObject& resposta)
{
    terminarEspera();
    const auto achado = LerRespostaCep(resposta);
    // A local copy, so the question and the note name this CEP even if the member changes
    // meanwhile.
    const QString cep = m_cepConsultado;
    // The answer of a CEP that is no longer in the box is not used.
    if (!achado || CepCompleto(m_campos.lerCep()) != cep)
        return;

    // One address field: its label, the text now in the box, the text found and how to write it.
    struct Par {
        QString rotulo;
        QString atual;
        QString achado;
        std::function<void(const QString&)> definir;
    };
    QComboBox* estado = m_campos.cmbEstado;
    // Holds the boxes as they were before anything is filled. It must outlive diferentes, which
    // points into it.
    const QList<Par> pares = {
        {QStringLiteral("Endereço"), m_campos.txtEndereco->text().trimmed(), achado->endereco,
         [this](const QString& v) { m_campos.txtEndereco->setText(v); }},
        {QStringLiteral("Bairro"), m_campos.txtBairro->text().trimmed(), achado->bairro,
         [this](const QString& v) { m_campos.txtBairro->setText(v); }},
        {QStringLiteral("Cidade"), m_campos.txtCidade->text().trimmed(), achado->cidade,
         [this](const QString& v) { m_campos.txtCidade->setText(v); }},
        {QStringLiteral("Estado"), estadoEscolhido(estado), achado->estado,
         [estado](const QString& v) { estado->setCurrentIndex(estado->findText(v)); }},
    };
    QList<const Par*> diferentes;
    bool preencheu = false;
    // Nothing found leaves the box alone, an empty box is filled without asking, and a different
    // text waits for the question. Case is ignored but accents are not: "SÃO PAULO" equals "São
    // Paulo", while "Sao Paulo" differs.
    for (const Par& p : pares) {
        if (p.achado.isEmpty())
            continue;
        if (p.atual.isEmpty()) {
            p.definir(p.achado);
            preencheu = true;
        } else if (p.atual.compare(p.achado, Qt::CaseInsensitive) != 0) {
            diferentes << &p;
        }
    }
    // What the user typed is replaced only on a Yes, and the question comes once per CEP.
    if (!diferentes.isEmpty() && m_cepPerguntado != cep) {
        // Remembered before the answer, so a No also counts. Only the last CEP asked about is
        // kept: after a question about another one, the first can be asked again.
        m_cepPerguntado = cep;
        QString texto = QStringLiteral("O CEP %1 indica outro endereço:").arg(cepComTraco(cep)) +
                        QuebraLinha + QuebraLinha;
        for (const Par* p : diferentes)
            texto += p->rotulo + QStringLiteral(": ") + p->achado + QStringLiteral(" (digitado: ") +
                     p->atual + u')' + QuebraLinha;
        texto += QuebraLinha + QStringLiteral("Deseja substituir o que foi digitado?");
        if (Perguntar(texto)) {
            for (const Par* p : diferentes)
                p->definir(p->achado);
            preencheu = true;
        }
    }
    if (preencheu)
        anotar(QStringLiteral("Endereço preenchido pelo CEP %1.").arg(cepComTraco(cep)));
}

QString ConsultasCadastro::cnpjConsultavel() const
{
    if (!m_campos.optJuridica->isChecked())
        return QString();
    QString numero = m_campos.lerCnpj().trimmed();
    // ValidarCnpj is given the 15-character form with a leading zero, so 14 typed characters get
    // one. The zero is dropped again on return, as Consultar takes 14. A 15-character number that
    // starts otherwise gives an empty result.
    if (numero.size() == 14)
        numero.prepend(u'0');
    return ValidarCnpj(numero) && numero.startsWith(u'0') ? numero.mid(1) : QString();
}

void ConsultasCadastro::atualizarBotaoCnpj()
{
    QPushButton* botao = m_campos.cmdConsultarCnpj;
    // Without a service the button stays disabled whatever the number, and its tip says how to
    // turn the lookup on.
    if (!m_cnpjLigada) {
        botao->setEnabled(false);
        botao->setToolTip(QStringLiteral(
            " Consulta de CNPJ desligada: informe o serviço em ServicoCnpj do norvelta.ini "));
        return;
    }
    botao->setToolTip(QStringLiteral(" Consultar os dados da empresa pelo CNPJ "));
    // Disabled during a lookup, so a second click cannot restart it.
    botao->setEnabled(!ConsultandoCnpj() && !cnpjConsultavel().isEmpty());
}

void ConsultasCadastro::consultarCnpj()
{
    const QString cnpj = cnpjConsultavel();
    if (cnpj.isEmpty() || !m_cnpj->Consultar(cnpj))
        return;
    if (!m_ocupado)
        m_ocupado = std::make_unique<Ocupado>();
    qApp->installEventFilter(this);
    // Comes after Consultar, when ConsultandoCnpj is already true, so the button goes grey even
    // for an answer from the cache.
    atualizarBotaoCnpj();
}

void ConsultasCadastro::cnpjRespondido(const QJsonObject& resposta)
{
    // Ends the wait before the dialog opens, or the Ocupado object would be held while the user
    // decides.
    terminarEspera();
    atualizarBotaoCnpj();
    const auto e = LerRespostaCnpj(resposta);
    if (!e)
        return;
    QComboBox* estado = m_campos.cmbEstado;
    // The first text of each entry is the key that Aceitos gives back; the second, with its
    // accents, is the label.
    const QList<CampoAchado> campos = {
        {QStringLiteral("Nome"), QStringLiteral("Nome"), m_campos.txtNome->text().trimmed(),
         e->nome},
        {QStringLiteral("Endereco"), QStringLiteral("Endereço"),
         m_campos.txtEndereco->text().trimmed(), e->endereco},
        {QStringLiteral("Bairro"), QStringLiteral("Bairro"), m_campos.txtBairro->text().trimmed(),
         e->bairro},
        {QStringLiteral("CEP"), QStringLiteral("CEP"), m_campos.lerCep().trimmed(), e->cep},
        {QStringLiteral("Cidade"), QStringLiteral("Cidade"), m_campos.txtCidade->text().trimmed(),
         e->cidade},
        {QStringLiteral("Estado"), QStringLiteral("Estado"), estadoEscolhido(estado), e->estado},
        {QStringLiteral("Telefones"), QStringLiteral("Telefones"),
         m_campos.txtTelefones->text().trimmed(), e->telefones},
        {QStringLiteral("Email"), QStringLiteral("Email"), m_campos.txtEmail->text().trimmed(),
         e->email},
    };
    frmCliConsultaCnpj janela(campos, m_campos.janela);
    if (!janela.TemDiferencas()) {
        anotar(QStringLiteral("Os dados do CNPJ já estão no cadastro."));
        return;
    }
    // Closing the dialog without accepting leaves the record untouched.
    if (janela.exec() != QDialog::Accepted)
        return;
    // Only the accepted names are written. Setting the state here redraws the registration through
    // currentIndexChanged but does not check it, and the CEP goes through definirCep because its
    // box may show a display form.
    for (const QString& nome : janela.Aceitos()) {
        for (const CampoAchado& c : campos) {
            if (c.nome != nome)
                continue;
            if (nome == QLatin1String("Nome"))
                m_campos.txtNome->setText(c.achado);
            else if (nome == QLatin1String("Endereco"))
                m_campos.txtEndereco->setText(c.achado);
            else if (nome == QLatin1String("Bairro"))
                m_campos.txtBairro->setText(c.achado);
            else if (nome == QLatin1String("CEP"))
                m_campos.definirCep(c.achado);
            else if (nome == QLatin1String("Cidade"))
                m_campos.txtCidade->setText(c.achado);
            else if (nome == QLatin1String("Estado"))
                estado->setCurrentIndex(estado->findText(c.achado));
            else if (nome == QLatin1String("Telefones"))
                m_campos.txtTelefones->setText(c.achado);
            else if (nome == QLatin1String("Email"))
                m_campos.txtEmail->setText(c.achado);
        }
    }
    anotar(QStringLiteral("Dados do CNPJ levados para o cadastro."));
}
