/*
 * Compresses a backup body into one zlib stream closed by a size trailer, expands it again, and
 * builds and parses the record headers inside that body. Bytes move through callbacks: the
 * compressor and the expander push each piece to a SaidaBytes, and a false from it ends the run.
 * For writing, feed Escrever in order and call Concluir once. For reading, DescompactarFluxo
 * checks the trailer before expanding, and its output can be fed to LeitorCorpo, which turns
 * pieces cut at arbitrary places into record events.
 */
#include "FormatoCopia.h"

#include <QBuffer>
#include <QIODevice>
#include <zlib.h>

namespace
{

// Deflate cannot expand a byte of stream into more than 1032 bytes, so a claimed
// length far beyond that is never reserved.
constexpr qint64 RazaoMaximaDeflate = 1040;

// Pieces small enough to stay in the processor's cache between expansion and write.
constexpr qint64 Bloco = 256 * 1024;

} // namespace

CompactadorCopia::CompactadorCopia(int nivel, SaidaBytes saida)
    : m_z(std::make_unique<z_stream_s>()), m_saida(std::move(saida)),
      m_bloco(qsizetype(Bloco), Qt::Uninitialized)
{
    *m_z = z_stream_s{};
    // compress2 is deflateInit at the level: window 15, memory level 8, default strategy.
    m_ok = deflateInit(m_z.get(), nivel) == Z_OK;
}

CompactadorCopia::~CompactadorCopia()
{
    // The stream was zeroed before deflateInit, so this call also copes with an initialisation
    // that failed: zlib finds no state and just returns an error code.
    deflateEnd(m_z.get());
}

// Runs deflate over the pending input, handing each filled block to m_saida. A block left partly
// empty shows that zlib has consumed the input; with Z_FINISH the loop must also see Z_STREAM_END,
// or the stream would lack its ending.
bool CompactadorCopia::deflacionar(int modo)
{
    int rc = Z_OK;
    do {
        m_z->next_out = reinterpret_cast<Bytef*>(m_bloco.data());
        m_z->avail_out = uInt(m_bloco.size());
        rc = deflate(m_z.get(), modo);
        // Z_BUF_ERROR is let through: it only means there was nothing left to do, as when the
        // previous call filled the block exactly.
        if (rc == Z_STREAM_ERROR)
            return false;
        const qint64 saiu = m_bloco.size() - m_z->avail_out;
        if (saiu > 0 && !m_saida(m_bloco.constData(), saiu))
            return false;
    } while (m_z->avail_out == 0 || (modo == Z_FINISH && rc != Z_STREAM_END));
    return true;
}

bool CompactadorCopia::Escrever(const char* dados, qint64 n)
{
    // The limit is tested by subtraction, so a huge n cannot overflow the sum. Any failure clears
    // m_ok for good, since a stream with a gap cannot be continued.
    if (!m_ok || n < 0 || n > TamanhoMaximoCorpo - m_corpo)
        return m_ok = false;
    m_corpo += n;
    while (n > 0) {
        // zlib counts input in a 32-bit uInt, so a larger piece goes in steps of 1 GiB.
        const uInt parte = uInt(std::min<qint64>(n, 1 << 30));
        m_z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados));
        m_z->avail_in = parte;
        if (!deflacionar(Z_NO_FLUSH))
            return m_ok = false;
        dados += parte;
        n -= parte;
    }
    return true;
}

bool CompactadorCopia::Concluir()
{
    if (!m_ok || m_corpo <= 0)
        return false;
    m_z->next_in = nullptr;
    m_z->avail_in = 0;
    if (!deflacionar(Z_FINISH))
        return m_ok = false;
    // The stream is finished: clearing the flag makes a later Escrever or second Concluir fail.
    m_ok = false;
    QByteArray trailer(TamanhoTrailer, '\0');
    const QByteArray digitos = QByteArray::number(m_corpo);
    // Five zero bytes, the decimal digits, then zeros up to 17. A body of 1234 bytes puts its
    // digits at 5 to 8; the largest, 2147483647, ends at 14, so a terminating zero remains.
    trailer.replace(5, digitos.size(), digitos);
    return m_saida(trailer.constData(), trailer.size());
}

std::optional<QByteArray> CompactarDados(const QByteArray& dados, int nivel)
{
    QByteArray saida;
    CompactadorCopia compactador(nivel, [&saida](const char* d, qint64 n) {
        saida.append(d, qsizetype(n));
        return true;
    });
    if (!compactador.Escrever(dados) || !compactador.Concluir())
        return std::nullopt;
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
    // At most twelve digits are read here, far below the range of qint64, so the limit can wait
    // until after the loop.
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

bool DescompactarFluxo(QIODevice& arquivo, const SaidaBytes& saida)
{
    const qint64 total = arquivo.size();
    if (total < TamanhoTrailer || !arquivo.seek(total - TamanhoTrailer))
        return false;
    const qint64 esperado = TamanhoNoTrailer(arquivo.read(TamanhoTrailer));
    if (esperado < 0 || !arquivo.seek(0))
        return false;
    // As zlib's uncompress into a buffer of the announced length plus one byte: the
    // stream must end within that many bytes and before its input runs out; bytes
    // after its end are not looked at.
    const qint64 limite = esperado + 1;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    QByteArray entrada(qsizetype(std::min<qint64>(total - TamanhoTrailer, Bloco)),
                       Qt::Uninitialized);
    // One block at most, and at least one byte, because limite is never below 1.
    QByteArray bloco(qsizetype(std::min<qint64>(limite, Bloco)), Qt::Uninitialized);
    qint64 restaEntrada = total - TamanhoTrailer;
    qint64 produzido = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.avail_in == 0 && restaEntrada > 0) {
            const qint64 lido =
                arquivo.read(entrada.data(), std::min<qint64>(restaEntrada, entrada.size()));
            // Leaving with rc still Z_OK makes the final test report failure.
            if (lido <= 0)
                break;
            z.next_in = reinterpret_cast<Bytef*>(entrada.data());
            z.avail_in = uInt(lido);
            restaEntrada -= lido;
        }
        // With no room left inflate may still reach the end of the stream.
        const qint64 cabe = std::min<qint64>(bloco.size(), limite - produzido);
        z.next_out = reinterpret_cast<Bytef*>(bloco.data());
        z.avail_out = uInt(cabe);
        // Input that runs out, or output past the limit, ends in Z_BUF_ERROR once inflate can make
        // no progress, which stops the loop.
        rc = inflate(&z, Z_NO_FLUSH);
        const qint64 saiu = cabe - z.avail_out;
        produzido += saiu;
        if (saiu > 0 && !saida(bloco.constData(), saiu)) {
            // Overwrites a possible Z_STREAM_END, so that a refused last piece is not reported as
            // success.
            rc = Z_ERRNO;
            break;
        }
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

bool DescompactarDadosPara(const QByteArray& compactado, const SaidaBytes& saida)
{
    QBuffer dispositivo;
    dispositivo.setData(compactado);
    return dispositivo.open(QIODevice::ReadOnly) && DescompactarFluxo(dispositivo, saida);
}

std::optional<QByteArray> DescompactarDados(const QByteArray& compactado)
{
    const qint64 esperado = TamanhoNoTrailer(compactado);
    if (esperado < 0)
        return std::nullopt;
    const qint64 fluxo = compactado.size() - TamanhoTrailer;
    QByteArray saida;
    // Reserves the smaller of the announced length and what the stream could yield: 100 bytes of
    // stream reserve at most 105024, whatever the trailer claims.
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
    // Rejects "." and "..", which name directories, while "..a" passes.
    bool soPontos = true;
    for (const QChar c : nome) {
        if (c == u'\\' || c == u'/' || c == u':' || c.category() == QChar::Other_Control)
            return false;
        if (c != u'.')
            soPontos = false;
    }
    return !soPontos;
}

bool NomeBancoCopia(const QString& nome)
{
    // The length test refuses a bare ".mdb"; "a.mdb" is the shortest form accepted.
    return nome.size() > 4 && nome.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive) &&
           NomeArquivoSimples(nome);
}

std::optional<QByteArray> CabecalhoRegistro(const QString& nome, qint64 tamanho)
{
    if (tamanho < 0 || tamanho > TamanhoMaximoArquivo)
        return std::nullopt;
    auto bytes = CodificarWindows1252(nome);
    // Measured after encoding, since the field is counted in bytes.
    if (!bytes || bytes->isEmpty() || bytes->size() > TamanhoNomeRegistro)
        return std::nullopt;
    QByteArray cabecalho = bytes->leftJustified(TamanhoNomeRegistro, ' ');
    // "a.mdb" with 1234 bytes becomes the name, 195 spaces and "000001234".
    cabecalho += QByteArray::number(tamanho).rightJustified(TamanhoCampoTamanho, '0');
    return cabecalho;
}

LeitorCorpo::LeitorCorpo(Ouvinte ouvinte) : m_ouvinte(std::move(ouvinte))
{
    m_cabecalho.reserve(TamanhoCabecalhoRegistro);
}

bool LeitorCorpo::cabecalhoCompleto()
{
    const QString nome = DecodificarWindows1252(m_cabecalho.left(TamanhoNomeRegistro));
    qsizetype ini = 0, fim = nome.size();
    while (ini < fim && nome[ini] == u' ')
        ++ini;
    while (fim > ini && nome[fim - 1] == u' ')
        --fim;
    // Stored before the length is checked, so that Nome() can identify a defective record.
    m_nome = nome.mid(ini, fim - ini);
    qint64 tamanho = 0;
    for (int i = TamanhoNomeRegistro; i < TamanhoCabecalhoRegistro; ++i) {
        const char c = m_cabecalho[i];
        if (c < '0' || c > '9') {
            m_defeito = true;
            return false;
        }
        tamanho = tamanho * 10 + (c - '0');
    }
    m_cabecalho.clear();
    m_tamanho = tamanho;
    m_resta = tamanho;
    if (!m_ouvinte(Evento::Registro, nullptr, 0))
        return false;
    // A record without data ends at once; otherwise its FimRegistro would wait for a next piece
    // that may never come.
    if (m_resta == 0) {
        m_resta = -1;
        return m_ouvinte(Evento::FimRegistro, nullptr, 0);
    }
    return true;
}

bool LeitorCorpo::Alimentar(const char* dados, qint64 n)
{
    if (m_defeito || m_parado)
        return false;
    while (n > 0) {
        if (m_resta < 0) {
            // A header may arrive in several pieces: with 100 bytes held and 500 arriving, 109
            // complete it and 391 go on as data.
            const qint64 falta = TamanhoCabecalhoRegistro - m_cabecalho.size();
            const qint64 parte = std::min(falta, n);
            m_cabecalho.append(dados, qsizetype(parte));
            dados += parte;
            n -= parte;
            if (m_cabecalho.size() == TamanhoCabecalhoRegistro && !cabecalhoCompleto()) {
                // A false here means either a defect or a listener that stopped; only the latter
                // counts as stopped.
                m_parado = !m_defeito;
                return false;
            }
            continue;
        }
        const qint64 parte = std::min(m_resta, n);
        m_resta -= parte;
        // The listener gets a pointer into the caller's own piece, so it must use or copy the
        // bytes during the call.
        bool ok = m_ouvinte(Evento::Dados, dados, parte);
        dados += parte;
        n -= parte;
        if (ok && m_resta == 0) {
            // Back to header mode before the listener hears of the end.
            m_resta = -1;
            ok = m_ouvinte(Evento::FimRegistro, nullptr, 0);
        }
        if (!ok) {
            m_parado = true;
            return false;
        }
    }
    return true;
}

bool LeitorCorpo::Concluir()
{
    if (m_resta > 0)
        m_defeito = true;
    return !m_defeito && !m_parado;
}
