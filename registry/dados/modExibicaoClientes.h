#pragma once
// The forms in which people read a customer's numbers; what is stored stays as typed.

#include "modDados.h"

#include <QString>

// A CNPJ as 12.345.678/0001-95 (the 14 characters, without the stored leading zero;
// the alphanumeric CNPJ too), a CPF as 123.456.789-09; any other text as it is.
QString ExibirCnpjCpf(const QString& numero);
// Eight digits as 00000-000; any other text as it is.
QString ExibirCep(const QString& cep);
// A company's state registration in its state's punctuation when it is valid there;
// a person's identity card number, and any other text, as it is.
QString ExibirIeRg(const QString& ieRg, bool empresa, const QString& uf);
// The number as stored from either form: dots, slash, dash and blanks taken out.
QString CnpjCpfSemPontuacao(const QString& texto);

// A copy of the rows with strCnpjCpf, strCep and strIeRg (where present) in their display forms,
// for the reports.
RecordSet ExibicaoClientes(const RecordSet& clientes);
