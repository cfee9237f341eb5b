/*
 * Stores messages as UTF-8 in the standard exception base and turns the exception being handled
 * back into text.
 */
#include "modErros.h"

#include <exception>

ErroNorvelta::ErroNorvelta(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}

ErroBanco::ErroBanco(const QString& mensagem) : ErroNorvelta(mensagem), m_texto(mensagem) {}

// With a detail, what() holds both parts joined by the marker, while texto() keeps only the user's
// part.
ErroBanco::ErroBanco(TipoErroBanco tipo, const QString& texto, const QString& detalhe)
    : ErroNorvelta(detalhe.isEmpty() ? texto : texto + MarcaDetalheTecnico + detalhe), m_tipo(tipo),
      m_texto(texto), m_detalhe(detalhe)
{
}

QString TextoErroAtual()
{
    // With no exception being handled, the bare throw below would call std::terminate.
    if (!std::current_exception())
        return QStringLiteral("Erro inesperado.");
    try {
        throw;
    } catch (const ErroNorvelta& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QStringLiteral("Erro inesperado:\r\n") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro inesperado.");
    }
}
