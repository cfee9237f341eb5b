// usuarios: the users and their rights from the command line, in a database directory or
// on a server (where each user is a role of the server); atualizar-servidor: the roles
// for a server database made before them.

#include "ComandosAdmin.h"
#include "SenhaBancoAdmin.h"
#include "ServidorAdmin.h"

#include "Sessao.h"
#include "modDados.h"
#include "modErros.h"
#include "modSistema.h"
#include "servidor/ConexaoServidor.h"
#include "servidor/modPapeis.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace
{

const char* const UsoUsuarios =
    "Uso: norvelta-admin usuarios DIR|CONEXAO listar|criar NOME|senha NOME|ativar NOME|"
    "desativar NOME|direitos NOME MODULO [N][L][A]|entrada [--programa DIR]\n";

// One line from the terminal without echo, or from standard input when it is not one.
bool lerLinha(const char* pergunta, QString& linha)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios antes{};
    if (terminal) {
        Erro() << pergunta;
        Erro().flush();
        tcgetattr(STDIN_FILENO, &antes);
        termios sem = antes;
        sem.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &sem);
    }
    QByteArray b;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n')
        b.append(char(c));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
        Erro() << "\n";
    }
    linha = QString::fromUtf8(b).trimmed();
    return c != EOF || !b.isEmpty();
}

bool lerSenha(QString& senha)
{
    if (!lerLinha("Senha: ", senha) || senha.isEmpty()) {
        Erro() << "Nenhuma senha informada; nada foi alterado.\n";
        return false;
    }
    if (isatty(STDIN_FILENO)) {
        QString confirmacao;
        if (!lerLinha("Confirme a senha: ", confirmacao) || confirmacao != senha) {
            Erro() << "As senhas não conferem; nada foi alterado.\n";
            return false;
        }
    }
    return true;
}

// The one user of that name; 0 with a message when none or several.
int usuarioDoNome(const QString& nome)
{
    const RecordSet rs = AbrirRegistros(
        QStringLiteral("Select intID from Usuarios where strNome = ? order by intID"), BancoSistema,
        {nome});
    if (rs.Eof()) {
        Erro() << "Usuário não encontrado: " << nome << "\n";
        return 0;
    }
    if (rs.RecordCount() > 1) {
        Erro() << "Há mais de um usuário com o nome " << nome << "; nada foi alterado.\n";
        return 0;
    }
    return rs.Campo(0).toInt();
}

int executar(const QString& comando, const QStringList& resto)
{
    const bool servidor = ModoServidor();
    if (comando == QStringLiteral("listar") && resto.isEmpty()) {
        for (RecordSet rs = AbrirRegistros(
                 servidor ? QStringLiteral("Select intID, strNome, blnAtivo, papel_usuario(intID) "
                                           "from Usuarios order by intID")
                          : QStringLiteral("Select intID, strNome, blnAtivo from Usuarios "
                                           "order by intID"),
                 BancoSistema);
             !rs.Eof(); rs.MoveNext()) {
            Saida() << rs.Campo(0).toInt() << "\t" << rs.Campo(1).toString() << "\t"
                    << (rs.Campo(2).toInt() != 0 ? "ativo" : "inativo");
            if (servidor)
                Saida() << "\t" << rs.Campo(3).toString();
            Saida() << "\n";
        }
        return 0;
    }
    if (comando == QStringLiteral("entrada") && resto.isEmpty()) {
        if (!servidor) {
            Erro() << "O usuário da janela de entrada existe só no servidor.\n";
            return 2;
        }
        QString senha;
        if (!lerSenha(senha))
            return 1;
        DefinirSenhaEntrada(ServidorEmUso(), senha);
        Saida() << "Senha do usuário " << PapelEntrada(ServidorEmUso())
                << " definida; ponha-a em SenhaServidor no norvelta.ini das estações.\n";
        return 0;
    }
    if (resto.isEmpty()) {
        Erro() << UsoUsuarios;
        return 2;
    }
    const QString nome = resto.first().trimmed();
    if (comando == QStringLiteral("criar") && resto.size() == 1 && !nome.isEmpty()) {
        ExecutarComando(QStringLiteral("Insert into Usuarios (strNome, blnAtivo) values (?, 1)"),
                        BancoSistema, {nome});
        Saida() << "Usuário " << nome << " criado, sem senha.\n";
        return 0;
    }
    const bool direitos = comando == QStringLiteral("direitos");
    if (resto.size() != (direitos ? 3 : 1) && !(direitos && resto.size() == 2)) {
        Erro() << UsoUsuarios;
        return 2;
    }
    const int id = usuarioDoNome(nome);
    if (id == 0)
        return 1;
    if (comando == QStringLiteral("senha")) {
        QString senha;
        if (!lerSenha(senha))
            return 1;
        ExecutarComando(QStringLiteral("Update Usuarios set strSenha = ? where intID = ?"),
                        BancoSistema, {SenhaParaGravar(senha), id});
        Saida() << "Senha de " << nome << " definida.\n";
        return 0;
    }
    if (comando == QStringLiteral("ativar") || comando == QStringLiteral("desativar")) {
        const bool ativo = comando == QStringLiteral("ativar");
        if (!ativo && id == 1) {
            Erro() << "O Administrador não pode ser desativado.\n";
            return 1;
        }
        ExecutarComando(QStringLiteral("Update Usuarios set blnAtivo = ? where intID = ?"),
                        BancoSistema, {ativo ? 1 : 0, id});
        Saida() << "Usuário " << nome << (ativo ? " ativado.\n" : " desativado.\n");
        return 0;
    }
    if (direitos) {
        const QString letras = resto.value(2).toUpper();
        static const QRegularExpression valido(QStringLiteral("^N?L?A?$"));
        if (!valido.match(letras).hasMatch()) {
            Erro() << "Direitos são as letras N (Novo), L (Ler) e A (Alterar), nesta ordem.\n";
            return 2;
        }
        const RecordSet m = AbrirRegistros(
            QStringLiteral("Select intID from Modulos where strModulo = ? and blnAcesso = 1"),
            BancoSistema, {resto[1]});
        if (m.Eof()) {
            Erro() << "Módulo sem direitos de acesso: " << resto[1] << "\n";
            return 1;
        }
        const int modulo = m.Campo(0).toInt();
        QList<Comando> comandos{
            {QStringLiteral("Delete from Acessos where intIDUsuario = ? and intIDModulo = ?"),
             {id, modulo}}};
        if (!letras.isEmpty())
            comandos << Comando{
                QStringLiteral("Insert into Acessos (intIDUsuario, intIDModulo, "
                               "blnNovo, blnLer, blnAlterar) values (?, ?, ?, ?, ?)"),
                {id, modulo, letras.contains(u'N') ? 1 : 0, letras.contains(u'L') ? 1 : 0,
                 letras.contains(u'A') ? 1 : 0}};
        ExecutarTransacao(comandos, BancoSistema);
        Saida() << "Direitos de " << nome << " em " << resto[1] << ": "
                << (letras.isEmpty() ? QStringLiteral("nenhum") : letras) << "\n";
        return 0;
    }
    Erro() << UsoUsuarios;
    return 2;
}

int usuarios(const QStringList& entrada)
{
    QStringList argumentos = entrada;
    if (!LerOpcaoPrograma(argumentos))
        return 2;
    if (argumentos.size() < 2) {
        Erro() << UsoUsuarios;
        return 2;
    }
    const QString alvo = argumentos[0].trimmed();
    if (PareceConexao(alvo)) {
        ServidorBanco servidor;
        if (!ServidorDaLinha(alvo, servidor))
            return 2;
        DefinirServidor(servidor);
        if (!PapeisInstalados(servidor)) {
            Erro() << "O banco do servidor ainda não tem os usuários como usuários do servidor: "
                      "execute antes \"norvelta-admin atualizar-servidor CONEXAO\".\n";
            return 1;
        }
    } else {
        if (!QFileInfo(alvo).isDir()) {
            Erro() << "Diretório não encontrado: " << alvo << "\n";
            return 2;
        }
        SessaoPrograma().diretorioBanco = QDir::cleanPath(QDir(alvo).absolutePath());
    }
    try {
        return executar(argumentos[1], argumentos.mid(2));
    } catch (const ErroNorvelta& e) {
        Erro() << e.mensagem().replace(QStringLiteral("\r\n"), QStringLiteral(" ")) << "\n";
        return 1;
    }
}

int atualizarServidor(const QStringList& argumentos)
{
    if (argumentos.size() != 1) {
        Erro() << "Uso: norvelta-admin atualizar-servidor CONEXAO\n";
        return 2;
    }
    ServidorBanco servidor;
    if (!ServidorDaLinha(argumentos[0], servidor))
        return 2;
    try {
        InstalarPapeisServidor(servidor);
    } catch (const ErroNorvelta& e) {
        Erro() << e.mensagem().replace(QStringLiteral("\r\n"), QStringLiteral(" ")) << "\n";
        return 1;
    }
    Saida() << "Usuários do Norvelta criados como usuários do servidor "
            << DescricaoServidor(servidor.conexao)
            << ", sem entrada até que cada um receba uma senha "
               "(norvelta-admin usuarios CONEXAO senha NOME).\n";
    return 0;
}

const RegistroComando registroUsuarios(
    QStringLiteral("usuarios"),
    QStringLiteral("usuarios DIR|CONEXAO listar|criar NOME|senha NOME|ativar NOME|desativar "
                   "NOME|direitos NOME MODULO [N][L][A]|entrada  usuários e direitos (a senha "
                   "é lida do terminal ou da entrada padrão)"),
    usuarios);

const RegistroComando registroAtualizar(
    QStringLiteral("atualizar-servidor"),
    QStringLiteral("atualizar-servidor CONEXAO  cria os usuários do servidor de uma base "
                   "anterior"),
    atualizarServidor);

} // namespace
