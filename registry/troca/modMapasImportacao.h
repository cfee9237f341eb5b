#pragma once
// Column mappings saved under a name and reused: which heading of a file feeds which
// customer field, and which headings are left out. Kept per user beside the user's
// settings; the file is read as hostile input, each mapping checked before use.

#include "modImportarClientes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct MapaImportacao {
    QString nome;
    // Field (column of Clientes or #part) -> heading, in the order saved.
    QList<QPair<QString, QString>> campos;
    // Headings left out on purpose (not matched by their name either).
    QStringList ignoradas;
    // Every heading of the file it was saved from: a file with the same ones gets it.
    QStringList cabecalho;
};

// Limits of what is saved and read back.
inline constexpr int MaximoNomeMapa = 60;
inline constexpr int MaximoTituloMapa = 200;
inline constexpr int MaximoMapas = 100;
inline constexpr int MaximoColunasMapa = 512;
inline constexpr qint64 MaximoArquivoMapas = qint64(1) << 20;

// True for the fields a heading may be mapped to: the columns of Clientes but intID,
// and the parts the import joins (#numero, #complemento, #celular).
bool CampoMapeavel(const QString& campo);

// The file of the saved mappings (beside the user's settings).
QString ArquivoMapasImportacao();

// The saved mappings that are sound, newest first; the damaged ones are left out, each
// described in `problemas`. Throws ErroNorvelta naming the file when it cannot be read
// as a whole (too large, not a mapping file).
QList<MapaImportacao> LerMapasImportacao(QStringList* problemas = nullptr);

// What is wrong with a mapping (empty name, unknown field, a field or heading twice,
// a text too long), or empty when it is sound.
QString ProblemaMapa(const MapaImportacao& mapa);

// Saves the mapping first, replacing one of the same name (case-blind); past
// MaximoMapas entries the oldest go. The file is replaced whole. Throws ErroNorvelta with nothing
// changed when the mapping is not sound, the file is damaged or cannot be written.
void SalvarMapaImportacao(const MapaImportacao& mapa);

// The mapping of that name (case-blind). Throws ErroNorvelta when there is none or it is
// damaged.
MapaImportacao MapaImportacaoChamado(const QString& nome);

// The first saved mapping whose headings are those of the file (order and repeats
// aside); nullptr when none.
const MapaImportacao* MapaDoCabecalho(const QList<MapaImportacao>& mapas,
                                      const QStringList& cabecalho);

// The mapping of an import that was run: what it matched and what it left out.
MapaImportacao MapaDoResultado(const QString& nome, const ResultadoImportacao& resultado);

// The import options a mapping stands for (fields and left-out headings).
void AplicarMapa(const MapaImportacao& mapa, OpcoesImportacao& opcoes);
