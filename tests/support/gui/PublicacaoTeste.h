#pragma once
// A maker's update directory for the tests: a local HTTP server, a key pair whose
// public half the test installation trusts, and helpers that publish signed files.

#include "atualizacao/modAtualizacao.h"

#include "ServidorHttpTeste.h"
#include "SuporteTestes.h"

#include "modDados.h"
#include "modSistema.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

class PublicacaoTeste
{
public:
    explicit PublicacaoTeste(InstalacaoTeste& inst) : m_inst(inst), m_chaves(GerarParChaves())
    {
        configurar("ChavePublicaAtualizacao", QString::fromLatin1(BytesParaHex(m_chaves.publica)));
        configurar("EnderecoAtualizacao", servidor.endereco());
    }

    void configurar(const QString& chave, const QString& valor)
    {
        QSettings ini(m_inst.programa() + "/norvelta.ini", QSettings::IniFormat);
        ini.setValue("Instalacao/" + chave, valor);
    }

    // A program file as the platform runs it.
    static QByteArray Programa(const QByteArray& marca)
    {
        return AssinaturaExecutavel() + QByteArray("\x02\x01\x01 programa ") + marca;
    }

    // A real database file with one table, as the maker ships a module's database.
    static QByteArray Banco(const QString& tabela = QStringLiteral("Estoque"))
    {
        QTemporaryDir dir;
        const QString anterior = DiretorioBanco;
        DiretorioBanco = dir.path();
        CriarBancoClientes(dir.path() + "/novo.mdb");
        ExecutarComando("CREATE TABLE " + tabela + " (intID INTEGER)", "novo.mdb");
        DiretorioBanco = anterior;
        QFile f(dir.path() + "/novo.mdb");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // Serves the file and, unless told otherwise, its signature beside it.
    void publicar(const QString& arquivo, const QByteArray& conteudo, bool assinado = true)
    {
        servidor.servir(arquivo, conteudo);
        if (assinado)
            servidor.servir(arquivo + ".sig", Assinar(conteudo, m_chaves.secreta));
        else
            servidor.remover(arquivo + ".sig");
    }
    void assinatura(const QString& arquivo, const QByteArray& sig)
    {
        servidor.servir(arquivo + ".sig", sig);
    }
    QByteArray assinar(const QByteArray& conteudo) const
    {
        return Assinar(conteudo, m_chaves.secreta);
    }

    // A catalogue line: name, version, program and database file names, "S" or "N".
    QByteArray linha(const QString& modulo, const QString& versao, const QString& programa,
                     const QString& banco, const QString& tipo) const
    {
        return QStringList{modulo, versao, servidor.endereco(programa), servidor.endereco(banco),
                           tipo}
            .join('\t')
            .toUtf8();
    }
    void catalogo(const QList<QByteArray>& linhas)
    {
        QByteArray c = "norvelta.file";
        for (const QByteArray& l : linhas)
            c += "\r\n" + l;
        servidor.servir("norvelta.file", c);
    }

    ServidorHttpTeste servidor;

private:
    InstalacaoTeste& m_inst;
    ParChaves m_chaves;
};
