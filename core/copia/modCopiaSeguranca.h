#pragma once
// Backup of the database files into one compressed file, and its restore.
// The dialogs, questions and messages go through the seam of modMensagens.

#include "TravaBanco.h"

#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

// The menu entries of the panel windows: the whole interactive backup and restore.
void FazerCopiaSeguranca();
void RestaurarCopiaSeguranca();

// Reads `origem` whole, compresses it (trailer included) and replaces `destino`
// atomically. An existing destination survives every failure unchanged.
bool CompactarArquivo(const QString& origem, const QString& destino, int nivel);
// Reads a backup file whole, expands it and replaces `destino` with the body.
bool DescompactarArquivo(const QString& origem, const QString& destino);

enum class ResultadoCopia {
    Concluida,   // the success message was shown
    Desistencia, // nothing to do, or a question was answered No
    Falha,       // an error message was shown
};

struct OpcoesCopia {
    int esperaTravaMs = EsperaTravaPadraoMs;
};

// The backup and the restore once the file is chosen (also used by norvelta-admin).
ResultadoCopia FazerCopiaSegurancaEm(const QString& caminho, const OpcoesCopia& opcoes = {});
ResultadoCopia RestaurarCopiaSegurancaDe(const QString& caminho, const OpcoesCopia& opcoes = {});

// Writes the archive body of the ".mdb" files of `diretorio` into `destino`.
// `deixados` receives the files left out because their name or size does not fit
// the format, or their name is one a restore would not write. False when a file
// cannot be read consistently (locked, unreadable) or the body grows past its limit.
bool MontarCorpo(const QString& diretorio, const QString& destino, int esperaTravaMs,
                 QStringList& deixados);

// Replaces (or creates) `caminho` with what `escreverDados` writes, atomically, under the engine's
// exclusive lock when the old file is a database of ours; a stale journal is removed
// before the new file appears. False when the file stays locked or cannot be written.
bool GravarArquivoBanco(const QString& caminho,
                        const std::function<bool(QIODevice&)>& escreverDados, int esperaTravaMs);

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
QString MsgArquivoDeixado(const QString& nome);
QString MsgArquivoNaoRestaurado(const QString& nome);
