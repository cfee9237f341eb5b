#pragma once
// Backup of the database files into one compressed file, and its restore.
// The dialogs, questions and messages go through the seam of modMensagens.

#include "TravaBanco.h"

#include <QString>
#include <QStringList>

// The menu entries of the panel windows: the whole interactive backup and restore.
void FazerCopiaSeguranca();
void RestaurarCopiaSeguranca();

// Compresses `origem` (trailer included) piece by piece and replaces `destino`
// atomically. An existing destination survives every failure unchanged.
bool CompactarArquivo(const QString& origem, const QString& destino, int nivel);
// Expands a backup file piece by piece and replaces `destino` with the body.
bool DescompactarArquivo(const QString& origem, const QString& destino);

enum class ResultadoCopia {
    Concluida,   // the success message was shown
    Desistencia, // nothing to do, or a question was answered No
    Falha,       // an error message was shown
};

struct OpcoesCopia {
    // How long a run may wait in all for files other programs hold; below zero, the
    // installation's EsperaBancoSegundos.
    int esperaTravaMs = -1;
};

// The backup and the restore once the file is chosen (also used by norvelta-admin).
// A backup name without extension gets ".bck".
ResultadoCopia FazerCopiaSegurancaEm(const QString& caminho, const OpcoesCopia& opcoes = {});
ResultadoCopia RestaurarCopiaSegurancaDe(const QString& caminho, const OpcoesCopia& opcoes = {});

// The texts of the system.
inline const QString TituloSalvarCopia = QStringLiteral("Salvar Arquivo de Backup do Norvelta");
inline const QString TituloAbrirCopia = QStringLiteral("Selecione o Arquivo de Backup do Norvelta");
inline const QString FiltroCopia = QStringLiteral("Arquivos de Backups|*.bck");
inline const QString NomePropostoCopia = QStringLiteral("Norvelta.bck");
inline const QString MsgSobreporCopia =
    QStringLiteral("Você Confirma Sobreposição de Arquivo de Cópia de Segurança?");
inline const QString MsgCopiaRealizada =
    QStringLiteral("Cópia de Segurança Realizada com Sucesso!");
inline const QString MsgUnidadeIndisponivel =
    QStringLiteral("Unidade/Diretório Indisponível no Momento!");
inline const QString MsgCopiaNaoLocalizada =
    QStringLiteral("Arquivo de Cópia de Segurança Não Localizado!");
inline const QString MsgCopiaInvalida = QStringLiteral("Arquivo de Cópia de Segurança Inválida!");
inline const QString MsgConfirmaRestauracao =
    QStringLiteral("Você Confirma Restauração da Cópia de Segurança?");
inline const QString MsgRestauracaoRealizada =
    QStringLiteral("Restauração da Cópia de Segurança Realizada com Sucesso!");
inline const QString MsgNenhumBancoIncluido =
    QStringLiteral("Nenhum Banco de Dados Foi Incluído na Cópia de Segurança!");
inline const QString MsgCorpoGrandeDemais =
    QStringLiteral("Os Bancos de Dados Somam Mais de 2.147.483.647 Bytes e Não Cabem em "
                   "uma Cópia de Segurança!");
inline const QString MsgCopiaEmAndamento =
    QStringLiteral("Já Existe uma Cópia de Segurança em Andamento!");
inline const QString MsgRestauracaoEmAndamento =
    QStringLiteral("Já Existe uma Restauração de Cópia de Segurança em Andamento!");
QString MsgBancoEmUso(const QString& nome);
QString MsgArquivoDeixado(const QString& nome);
QString MsgArquivoGrandeDemais(const QString& nome);
QString MsgArquivoNaoRestaurado(const QString& nome);
QString MsgArquivoNaoEBanco(const QString& nome);
QString MsgBancoInvalido(const QString& nome);
QString MsgArquivoDesconhecido(const QString& nome);
QString MsgSemPermissaoLer(const QString& nome);
inline const QString MsgEspacoInsuficiente =
    QStringLiteral("Não Há Espaço Livre no Disco para Restaurar a Cópia de Segurança!");
