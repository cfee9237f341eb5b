#pragma once
// State registration (Inscrição Estadual) check digits and display forms, one rule per
// state as each state's tax office publishes it. Pure functions, no state.

#include <QString>

enum class SituacaoIe {
    Valida,      // the state's rule holds (or "ISENTO")
    Invalida,    // wrong length, prefix, character or check digit
    NaoAplicavel // empty text or an unknown state: nothing to check
};

struct ResultadoIe {
    SituacaoIe situacao = SituacaoIe::NaoAplicavel;
    // The state's usual punctuation for a valid number; otherwise the text as given.
    QString formatada;
};

// `uf` is the state's sigla (AC ... TO); `texto` may carry the usual punctuation
// (dots, dashes, slashes, blanks). Import and the record window call the same check.
ResultadoIe ConferirInscricaoEstadual(const QString& uf, const QString& texto);

// The display form of a valid number; any other text as it is.
QString ExibirInscricaoEstadual(const QString& uf, const QString& texto);

// True for one of the 27 siglas.
bool SiglaEstadoValida(const QString& uf);
