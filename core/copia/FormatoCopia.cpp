#include "FormatoCopia.h"

#include <QIODevice>
#include <cmath>
#include <zlib.h>

namespace
{

// Deflate cannot expand a byte of stream into more than 1032 bytes, so a claimed
// length far beyond that is never reserved.
constexpr qint64 RazaoMaximaDeflate = 1040;

// Pieces small enough to stay in the processor's cache between expansion and write.
constexpr qint64 BlocoExpansao = 256 * 1024;

} // namespace

std::optional<QByteArray> CompactarDados(const QByteArray& dados, int nivel)
{
    const qint64 n = dados.size();
    if (n <= 0 || n > TamanhoMaximoCorpo)
        return std::nullopt;
    // n + n * 0.001 + 15, rounded half to even as the default rounding mode does.
    const double reserva = std::nearbyint(double(n) + double(n) * 0.001 + 15.0);
    QByteArray saida(qsizetype(reserva) + TamanhoTrailer, Qt::Uninitialized);
    uLongf tamanhoSaida = uLongf(reserva);
    if (compress2(reinterpret_cast<Bytef*>(saida.data()), &tamanhoSaida,
                  reinterpret_cast<const Bytef*>(dados.constData()), uLong(n), nivel) != Z_OK)
        return std::nullopt;
    const QByteArray digitos = QByteArray::number(n);
    char* trailer = saida.data() + tamanhoSaida;
    std::fill(trailer, trailer + TamanhoTrailer, '\0');
    std::copy(digitos.cbegin(), digitos.cend(), trailer + 5);
    saida.resize(qsizetype(tamanhoSaida) + TamanhoTrailer);
    return saida;
}

qint64 TamanhoNoTrailer(const QByteArray& compactado)
{
    if (compactado.size() < TamanhoTrailer)
        return -1;
    const char* trailer = compactado.constData() + compactado.size() - TamanhoTrailer;
    for (int i = 0; i < 5; ++i)
        if (trailer[i] != '\0')
            return -1;
    qint64 valor = 0;
    int i = 5;
    for (; i < TamanhoTrailer && trailer[i] != '\0'; ++i) {
        if (trailer[i] < '0' || trailer[i] > '9')
            return -1;
        valor = valor * 10 + (trailer[i] - '0');
    }
    // No terminating zero, no digit at all, or more than a signed 32-bit count.
    if (i == TamanhoTrailer || i == 5 || valor > TamanhoMaximoCorpo)
        return -1;
    return valor;
}

bool DescompactarDadosPara(const QByteArray& compactado,
                           const std::function<bool(const char*, qint64)>& saida)
{
    const qint64 esperado = TamanhoNoTrailer(compactado);
    if (esperado < 0)
        return false;
    // As zlib's uncompress into a buffer of the announced length plus one byte: the
    // stream must end within that many bytes and before its input runs out; bytes
    // after its end are not looked at.
    const qint64 limite = esperado + 1;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    const Bytef* entrada = reinterpret_cast<const Bytef*>(compactado.constData());
    qint64 restaEntrada = compactado.size() - TamanhoTrailer;
    QByteArray bloco(qsizetype(std::min<qint64>(limite, BlocoExpansao)), Qt::Uninitialized);
    qint64 produzido = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.avail_in == 0 && restaEntrada > 0) {
            const uInt n = uInt(std::min<qint64>(restaEntrada, 1 << 30));
            z.next_in = const_cast<Bytef*>(entrada);
            z.avail_in = n;
            entrada += n;
            restaEntrada -= n;
        }
        // With no room left inflate may still reach the end of the stream.
        const qint64 cabe = std::min<qint64>(bloco.size(), limite - produzido);
        z.next_out = reinterpret_cast<Bytef*>(bloco.data());
        z.avail_out = uInt(cabe);
        rc = inflate(&z, Z_NO_FLUSH);
        const qint64 saiu = cabe - z.avail_out;
        produzido += saiu;
        if (saiu > 0 && !saida(bloco.constData(), saiu)) {
            inflateEnd(&z);
            return false;
        }
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

std::optional<QByteArray> DescompactarDados(const QByteArray& compactado)
{
    const qint64 esperado = TamanhoNoTrailer(compactado);
    if (esperado < 0)
        return std::nullopt;
    const qint64 fluxo = compactado.size() - TamanhoTrailer;
    QByteArray saida;
    saida.reserve(qsizetype(std::min(esperado + 1, fluxo * RazaoMaximaDeflate + 1024)));
    const bool ok = DescompactarDadosPara(compactado, [&saida](const char* dados, qint64 n) {
        saida.append(dados, qsizetype(n));
        return true;
    });
    if (!ok)
        return std::nullopt;
    return saida;
}

bool NomeArquivoSimples(const QString& nome)
{
    if (nome.isEmpty())
        return false;
    bool soPontos = true;
    for (const QChar c : nome) {
        if (c == u'\\' || c == u'/' || c == u':' || c.category() == QChar::Other_Control)
            return false;
        if (c != u'.')
            soPontos = false;
    }
    return !soPontos;
}

std::optional<QByteArray> CabecalhoRegistro(const QString& nome, qint64 tamanho)
{
    if (tamanho < 0 || tamanho > TamanhoMaximoArquivo)
        return std::nullopt;
    auto bytes = CodificarWindows1252(nome);
    if (!bytes || bytes->isEmpty() || bytes->size() > TamanhoNomeRegistro)
        return std::nullopt;
    QByteArray cabecalho = bytes->leftJustified(TamanhoNomeRegistro, ' ');
    cabecalho += QByteArray::number(tamanho).rightJustified(TamanhoCampoTamanho, '0');
    return cabecalho;
}

LeitorCorpo::LeitorCorpo(QIODevice& corpo) : m_corpo(corpo) {}

LeitorCorpo::Passo LeitorCorpo::Proximo()
{
    if (m_dadosPendentes && !PularDados())
        return Passo::Defeito;
    const qint64 resta = m_corpo.size() - m_corpo.pos();
    if (resta < TamanhoCabecalhoRegistro)
        return Passo::Fim;
    const QByteArray cabecalho = m_corpo.read(TamanhoCabecalhoRegistro);
    if (cabecalho.size() != TamanhoCabecalhoRegistro)
        return Passo::Defeito;
    QString nome = DecodificarWindows1252(cabecalho.left(TamanhoNomeRegistro));
    qsizetype ini = 0, fim = nome.size();
    while (ini < fim && nome[ini] == u' ')
        ++ini;
    while (fim > ini && nome[fim - 1] == u' ')
        --fim;
    m_nome = nome.mid(ini, fim - ini);
    qint64 tamanho = 0;
    for (int i = TamanhoNomeRegistro; i < TamanhoCabecalhoRegistro; ++i) {
        const char c = cabecalho[i];
        if (c < '0' || c > '9')
            return Passo::Defeito;
        tamanho = tamanho * 10 + (c - '0');
    }
    if (tamanho > resta - TamanhoCabecalhoRegistro)
        return Passo::Defeito;
    m_tamanho = tamanho;
    m_dadosPendentes = true;
    return Passo::Registro;
}

bool LeitorCorpo::LerDados(QByteArray& dados)
{
    if (!m_dadosPendentes)
        return false;
    m_dadosPendentes = false;
    dados = QByteArray(qsizetype(m_tamanho), Qt::Uninitialized);
    qint64 lido = 0;
    while (lido < m_tamanho) {
        const qint64 r = m_corpo.read(dados.data() + lido, m_tamanho - lido);
        if (r <= 0)
            return false;
        lido += r;
    }
    return true;
}

bool LeitorCorpo::CopiarDados(QIODevice& destino)
{
    if (!m_dadosPendentes)
        return false;
    m_dadosPendentes = false;
    QByteArray bloco(qsizetype(std::min<qint64>(m_tamanho, BlocoExpansao)), Qt::Uninitialized);
    for (qint64 resta = m_tamanho; resta > 0;) {
        const qint64 r = m_corpo.read(bloco.data(), std::min<qint64>(resta, bloco.size()));
        if (r <= 0 || destino.write(bloco.constData(), r) != r)
            return false;
        resta -= r;
    }
    return true;
}

bool LeitorCorpo::PularDados()
{
    if (!m_dadosPendentes)
        return true;
    m_dadosPendentes = false;
    return m_corpo.seek(m_corpo.pos() + m_tamanho);
}
