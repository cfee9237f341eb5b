#pragma once
// What the registry reads from the CEP and CNPJ services' answers. Every value is
// hostile: control characters become blanks, the apostrophe the window never lets be
// typed becomes a typographic one, blanks are trimmed, texts are cut to the widths of
// the record window's fields, and a state is kept only when it is one of the 27.

#include <QJsonObject>
#include <QString>
#include <optional>

struct EnderecoCep {
    QString endereco;
    QString bairro;
    QString cidade;
    QString estado;
};

struct EmpresaCnpj {
    QString nome;
    QString endereco;
    QString bairro;
    QString cep;
    QString cidade;
    QString estado;
    QString telefones;
    QString email;
};

// ViaCEP (logradouro, bairro, localidade, uf) and BrasilAPI's CEP (street,
// neighborhood, city, state). Nothing when neither a street nor a city came.
std::optional<EnderecoCep> LerRespostaCep(const QJsonObject& resposta);
// BrasilAPI's CNPJ (razao_social, logradouro, numero, municipio, uf, ddd_telefone_1,
// ...) and ReceitaWS (nome, logradouro, numero, municipio, uf, telefone, ...). Nothing
// without a name.
std::optional<EmpresaCnpj> LerRespostaCnpj(const QJsonObject& resposta);

// The 8 digits of a complete CEP typed with or without its dash; empty otherwise.
QString CepCompleto(const QString& texto);
// The text cleaned as described above and cut to `largura` characters.
QString LimparRecebido(const QString& texto, int largura);
