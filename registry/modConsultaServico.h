#pragma once
// One lookup on a public web service named in norvelta.ini by an address template
// (ServicoCep with {cep}, ServicoCnpj with {cnpj}); empty template: off. Asynchronous,
// at most PrazoConsultaMs of wait and LimiteRespostaBytes of answer; good answers are
// kept in the user's cache folder and served from there on the next lookup.

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

enum class TipoConsulta { Cep, Cnpj };

inline constexpr int PrazoConsultaMs = 2000;
inline constexpr qint64 LimiteRespostaBytes = 256 * 1024;
// Answers kept per kind of lookup; the oldest go first.
inline constexpr int LimiteCacheArquivos = 1000;
inline constexpr int ValidadeCacheDias = 30;

class ConsultaServico : public QObject
{
    Q_OBJECT
public:
    // `aceita` tells an answer worth keeping (the service's format read and useful).
    ConsultaServico(TipoConsulta tipo, std::function<bool(const QJsonObject&)> aceita,
                    QObject* parent = nullptr);
    ~ConsultaServico() override;

    // The template in norvelta.ini; empty when off, not http(s) or without its marker.
    QString Modelo() const;
    bool Ligada() const { return !Modelo().isEmpty(); }

    // `chave`: 8 digits of a CEP or the 14 characters of a CNPJ. Answers by one of the
    // signals, never before returning. False (and no signal) when off or the key is
    // not of its form. A lookup in progress is cancelled first.
    bool Consultar(const QString& chave);
    // Drops the lookup in progress without a signal.
    void Cancelar();
    bool EmAndamento() const;

    // Folder of the kept answers (created 0700 when first written).
    QString PastaCache() const;

signals:
    void respondida(const QJsonObject& resposta);
    // A short note for the status bar.
    void falhou(const QString& nota);

private:
    void terminar();
    void esgotado();
    void guardar(const QString& chave, const QByteArray& corpo);
    std::optional<QJsonObject> lerCache(const QString& chave) const;
    void falha(const QString& nota);

    TipoConsulta m_tipo;
    std::function<bool(const QJsonObject&)> m_aceita;
    QNetworkAccessManager* m_rede = nullptr;
    QPointer<QNetworkReply> m_resposta;
    QTimer* m_prazo = nullptr;
    QString m_chave;
    bool m_doCache = false;
    int m_geracao = 0;
};

// Parses a whole answer body: a JSON object, or nothing for anything else.
std::optional<QJsonObject> LerJsonObjeto(const QByteArray& corpo);
