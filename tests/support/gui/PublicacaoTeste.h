#pragma once
// A maker's update directory for the tests: a local HTTP server, a key pair whose
// public half the test installation trusts, and helpers that publish signed files.

#include "atualizacao/modAtualizacao.h"
#include "servidor/ConexaoServidor.h"

#include "ServidorHttpTeste.h"
#include "SuporteTestes.h"

#include "modDados.h"
#include "modSistema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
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
        const QString anterior = SessaoPrograma().diretorioBanco;
        SessaoPrograma().diretorioBanco = dir.path();
        // A file whatever the engine of the installation under test.
        DefinirServidor(ServidorBanco{});
        CriarBancoClientes(dir.path() + "/novo.mdb");
        ExecutarComando("CREATE TABLE " + tabela + " (intID INTEGER)", "novo.mdb");
        DefinirServidor(std::nullopt);
        SessaoPrograma().diretorioBanco = anterior;
        QFile f(dir.path() + "/novo.mdb");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // What a file published under `arquivo` is signed for, as the maker would: the module
    // and database of its catalogue line (or those its name suggests), the version of
    // that line (or `versaoPadrao`), and the kind by its name (".mdb" database, ".nbd"
    // script, anything else a program).
    Manifesto manifesto(const QString& arquivo, const QByteArray& conteudo) const
    {
        Manifesto m;
        QString modulo = arquivo;
        if (arquivo.endsWith(".nbd") || arquivo.endsWith(".mdb")) {
            m.tipo = arquivo.endsWith(".nbd") ? TipoArquivo::Script : TipoArquivo::Banco;
            modulo = arquivo.chopped(4);
            if (modulo.startsWith("db"))
                modulo = modulo.mid(2);
        } else {
            m.tipo = TipoArquivo::Programa;
            if (modulo.endsWith(".exe") || modulo.endsWith(".new"))
                modulo.chop(4);
        }
        m.modulo = modulo;
        m.versao = m_versoes.value(modulo, versaoPadrao);
        m.banco = m_bancos.value(modulo, "db" + modulo + ".mdb");
        m.sha256 = QCryptographicHash::hash(conteudo, QCryptographicHash::Sha256);
        return m;
    }

    // Serves the file and, unless told otherwise, its signature beside it.
    void publicar(const QString& arquivo, const QByteArray& conteudo, bool assinado = true)
    {
        servidor.servir(arquivo, conteudo);
        if (assinado)
            servidor.servir(arquivo + ".sig",
                            AssinarManifesto(manifesto(arquivo, conteudo), m_chaves.secreta));
        else
            servidor.remover(arquivo + ".sig");
    }
    // Serves the file with a signature for `m` (its hash taken from the content).
    void publicar(const QString& arquivo, const QByteArray& conteudo, Manifesto m)
    {
        servidor.servir(arquivo, conteudo);
        m.sha256 = QCryptographicHash::hash(conteudo, QCryptographicHash::Sha256);
        servidor.servir(arquivo + ".sig", AssinarManifesto(m, m_chaves.secreta));
    }
    void assinatura(const QString& arquivo, const QByteArray& sig)
    {
        servidor.servir(arquivo + ".sig", sig);
    }
    QByteArray assinar(const Manifesto& m) const { return AssinarManifesto(m, m_chaves.secreta); }
    const ParChaves& chaves() const { return m_chaves; }

    // A catalogue line: name, version, program and database file names, "S" or "N".
    QByteArray linha(const QString& modulo, const QString& versao, const QString& programa,
                     const QString& banco, const QString& tipo)
    {
        m_versoes.insert(modulo, ValorInteiro(versao));
        m_bancos.insert(modulo, banco);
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

    int versaoPadrao = 103;
    ServidorHttpTeste servidor;

private:
    InstalacaoTeste& m_inst;
    ParChaves m_chaves;
    QHash<QString, int> m_versoes;
    QHash<QString, QString> m_bancos;
};
