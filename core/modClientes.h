#pragma once
// CNPJ and CPF check digits and display forms. Pure functions, no state.

#include <QString>

// One check digit for a text of digits (and, for the alphanumeric CNPJ, capital
// letters); empty text for anything else.
QString DigitoCnpj(const QString& texto);
// A 15-character CNPJ ("0" + 14) with correct check digits.
bool ValidarCnpj(const QString& texto);
// The first 11 characters form a CPF with correct check digits.
bool ValidarCpf(const QString& texto);
// 011222333000181 -> 011.222.333/0001-81
QString FormatarCnpj(const QString& texto);
// 11144477735 -> 111.444.777-35; empty for empty.
QString FormatarCpf(const QString& texto);
