#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the update tests: serves answers from a
// map by path, answers unknown paths with an error page, can hang up instead of
// answering, send a body shorter than it announced, trickle a body one byte at a time,
// or send a body that never ends.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

class ServidorHttpTeste : public QObject
{
public:
    enum class Modo {
        Normal,     // status, headers, whole body, then close
        Desligar,   // read the request, close without a word
        Incompleto, // announce the whole body, send half of it, close
        SemTamanho, // no Content-Length: the body ends when the connection closes
        Lento,      // one byte of the body every `intervaloLentoMs`
        Infinito    // no Content-Length and a body that never ends
    };
    struct Resposta {
        QByteArray corpo;
        int status = 200;
        Modo modo = Modo::Normal;
    };

    ServidorHttpTeste()
    {
        connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_servidor.nextPendingConnection())
                atender(s);
        });
        m_servidor.listen(QHostAddress::LocalHost, 0);
    }

    bool ativo() const { return m_servidor.isListening(); }
    // Base address of the update directory, with its closing slash.
    QString endereco() const
    {
        return QStringLiteral("http://127.0.0.1:%1/norvelta/").arg(m_servidor.serverPort());
    }
    QString endereco(const QString& arquivo) const { return endereco() + arquivo; }

    // Serves `corpo` under /norvelta/<arquivo>.
    void servir(const QString& arquivo, const QByteArray& corpo, int status = 200,
                Modo modo = Modo::Normal)
    {
        respostas.insert(QStringLiteral("/norvelta/") + arquivo, Resposta{corpo, status, modo});
    }
    void remover(const QString& arquivo)
    {
        respostas.remove(QStringLiteral("/norvelta/") + arquivo);
    }

    // An address on which nobody listens.
    static QString EnderecoSemServidor()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const quint16 porta = s.serverPort();
        s.close();
        return QStringLiteral("http://127.0.0.1:%1/norvelta/").arg(porta);
    }

    int pedidos(const QString& arquivo) const
    {
        return caminhosPedidos.count(QStringLiteral("/norvelta/") + arquivo);
    }

    int intervaloLentoMs = 5000;
    qint64 blocoInfinito = 1 << 16; // bytes an Infinito answer writes at each step
    qint64 enviadosInfinito = 0;    // bytes sent by Infinito answers

    QMap<QString, Resposta> respostas;
    QStringList caminhosPedidos;  // in the order asked
    QStringList agentes;          // User-Agent of each request
    QList<QByteArray> cabecalhos; // raw request heads

private:
    void atender(QTcpSocket* s)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            const qsizetype fim = buffer->indexOf("\r\n\r\n");
            if (fim < 0)
                return;
            const QByteArray cabeca = buffer->left(fim);
            buffer->clear();
            responder(s, cabeca);
        });
    }

    void responder(QTcpSocket* s, const QByteArray& cabeca)
    {
        const QList<QByteArray> linhas = cabeca.split('\n');
        const QList<QByteArray> partes = linhas.value(0).trimmed().split(' ');
        const QString caminho = QString::fromLatin1(partes.value(1));
        caminhosPedidos << caminho;
        cabecalhos << cabeca;
        QString agente;
        for (const QByteArray& l : linhas)
            if (l.toLower().startsWith("user-agent:"))
                agente = QString::fromLatin1(l.mid(11).trimmed());
        agentes << agente;

        Resposta r;
        if (respostas.contains(caminho))
            r = respostas.value(caminho);
        else
            r = Resposta{QByteArrayLiteral("<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD>"
                                           "<BODY>Not Found</BODY></HTML>"),
                         404, Modo::Normal};
        if (r.modo == Modo::Desligar) {
            s->abort();
            s->deleteLater();
            return;
        }
        QByteArray saida = "HTTP/1.1 " + QByteArray::number(r.status) +
                           (r.status == 200 ? " OK" : " Erro") + "\r\n";
        saida += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        if (r.modo != Modo::SemTamanho && r.modo != Modo::Infinito)
            saida += "Content-Length: " + QByteArray::number(r.corpo.size()) + "\r\n";
        saida += "\r\n";
        if (r.modo == Modo::Lento || r.modo == Modo::Infinito) {
            s->write(saida);
            auto* relogio = new QTimer(s);
            auto posicao = std::make_shared<qsizetype>(0);
            const bool lento = r.modo == Modo::Lento;
            connect(relogio, &QTimer::timeout, s, [this, s, r, posicao, lento] {
                if (lento) {
                    if (*posicao >= r.corpo.size()) {
                        s->disconnectFromHost();
                        return;
                    }
                    s->write(r.corpo.mid((*posicao)++, 1));
                } else if (s->bytesToWrite() < (1 << 20)) {
                    s->write(QByteArray(blocoInfinito, 'x'));
                    enviadosInfinito += blocoInfinito;
                }
            });
            relogio->start(lento ? intervaloLentoMs : 1);
            return;
        }
        saida += r.modo == Modo::Incompleto ? r.corpo.left(r.corpo.size() / 2) : r.corpo;
        s->write(saida);
        s->disconnectFromHost();
    }

    QTcpServer m_servidor;
};
