/*
 * Prepares SQLCipher connections to read and write the 3.x file format, and derives
 * PBKDF2-HMAC-SHA1 keys. The library version is asked once on an in-memory database and decides
 * which statements a connection gets right after its key. A background thread can do that work
 * ahead of time; its handle is shared by the start and the wait, with no lock around it. Key
 * derivation stands apart: it hashes the padded passphrase into two SHA-1 states, which the block
 * computations read in parallel, and wipes them once every thread is joined.
 */
#include "modCifra.h"

#include "motor/ConexaoSqlite.h"

#include <QRegularExpression>

#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// The one-shot HMAC of OpenSSL 3 goes through its provider layer on every round, which
// costs more than the hash itself; the plain SHA-1 state can be copied per round.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sodium.h>
#include <sqlite3.h>

QStringList AjustesCompatibilidadeCifra(const QString& versao)
{
    // The major number counts only with a dot after it: "4.6.1 community" gives 4 and the setting,
    // "3.4.1" gives 3 and an empty list.
    static const QRegularExpression numero(QStringLiteral("^\\s*(\\d+)\\."));
    const QRegularExpressionMatch m = numero.match(versao);
    if (!m.hasMatch() || m.captured(1).toInt() < 4)
        return {};
    // 64000 PBKDF2-HMAC-SHA1 rounds, HMAC-SHA1 per page, 1024-byte pages: the 3.x format.
    return {QStringLiteral("PRAGMA cipher_compatibility = 3")};
}

QString VersaoCifra()
{
    // Initialising a local static is thread-safe: a connection that asks while the background
    // thread is still in here waits for its answer. An empty answer from a failed open is kept
    // too.
    static const QString versao = [] {
        ConexaoSqlite db;
        return db.AbrirMemoria() ? db.Valor("PRAGMA cipher_version") : QString();
    }();
    return versao;
}

namespace
{
// Never destroyed: an exit() that skips the wait must not end in std::terminate.
std::thread& preparacaoCifra()
{
    static auto* t = new std::thread;
    return *t;
}
} // namespace

void AdiantarBibliotecaCifra()
{
    // Assigning to a std::thread that is still joinable ends the program, so a second call before
    // the wait does nothing.
    if (preparacaoCifra().joinable())
        return;
    try {
        preparacaoCifra() = std::thread([] {
            // What a SQLCipher 3 file takes: AES-256-CBC pages, HMAC-SHA1, PBKDF2. A
            // fetch builds the library's table of each kind of algorithm once.
            EVP_CIPHER_free(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
            for (const char* resumo : {"SHA1", "SHA256", "SHA512"})
                EVP_MD_free(EVP_MD_fetch(nullptr, resumo, nullptr));
            EVP_MAC_free(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
            EVP_KDF_free(EVP_KDF_fetch(nullptr, "PBKDF2", nullptr));
            unsigned char aleatorio[16];
            RAND_bytes(aleatorio, int(sizeof aleatorio));
            VersaoCifra();
        });
    } catch (const std::system_error&) {
        // No thread: the first connection does it.
    }
}

void EsperarBibliotecaCifra()
{
    // After the join the handle is no longer joinable, so calling this twice, or without a start,
    // is harmless.
    if (preparacaoCifra().joinable())
        preparacaoCifra().join();
}

int ChavearConexao(sqlite3* db, const QByteArray& chave)
{
    int rc = sqlite3_key(db, chave.constData(), int(chave.size()));
    if (rc != SQLITE_OK)
        return rc;
    // The setting acts on the key context, so it has to follow sqlite3_key and precede the first
    // page read.
    static const QStringList ajustes = AjustesCompatibilidadeCifra(VersaoCifra());
    for (const QString& a : ajustes) {
        rc = sqlite3_exec(db, a.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

namespace
{

constexpr int TamanhoSha1 = SHA_DIGEST_LENGTH;
constexpr int BlocoSha1 = SHA_CBLOCK;

// The SHA-1 states after the inner and the outer padded key: each round then hashes
// only its 20 bytes.
struct EstadoHmac {
    SHA_CTX interno;
    SHA_CTX externo;
};

EstadoHmac prepararHmac(const QByteArray& senha)
{
    // The zero fill is the padding HMAC asks for: a 10-byte passphrase leaves 54 zeros, and one
    // over 64 bytes is replaced by its 20-byte digest and 44 zeros.
    unsigned char chave[BlocoSha1] = {};
    if (senha.size() > BlocoSha1) {
        SHA1(reinterpret_cast<const unsigned char*>(senha.constData()), std::size_t(senha.size()),
             chave);
    } else {
        std::memcpy(chave, senha.constData(), std::size_t(senha.size()));
    }
    unsigned char ipad[BlocoSha1];
    unsigned char opad[BlocoSha1];
    for (int i = 0; i < BlocoSha1; ++i) {
        ipad[i] = chave[i] ^ 0x36;
        opad[i] = chave[i] ^ 0x5c;
    }
    EstadoHmac e;
    SHA1_Init(&e.interno);
    SHA1_Update(&e.interno, ipad, sizeof ipad);
    SHA1_Init(&e.externo);
    SHA1_Update(&e.externo, opad, sizeof opad);
    sodium_memzero(chave, sizeof chave);
    sodium_memzero(ipad, sizeof ipad);
    sodium_memzero(opad, sizeof opad);
    return e;
}

void hmac(const EstadoHmac& e, const unsigned char* dados, std::size_t n,
          unsigned char saida[TamanhoSha1])
{
    // Works on a copy, so the prepared state stays unchanged and several threads can read it at
    // once.
    SHA_CTX c = e.interno;
    SHA1_Update(&c, dados, n);
    SHA1_Final(saida, &c);
    c = e.externo;
    SHA1_Update(&c, saida, TamanhoSha1);
    SHA1_Final(saida, &c);
    sodium_memzero(&c, sizeof c);
}

// Block `indice` (from 1) of the result.
void blocoPbkdf2(const EstadoHmac& e, const QByteArray& sal, int rodadas, quint32 indice,
                 unsigned char bloco[TamanhoSha1])
{
    std::vector<unsigned char> primeiro(std::size_t(sal.size()) + 4);
    std::memcpy(primeiro.data(), sal.constData(), std::size_t(sal.size()));
    // The block number goes after the salt, high byte first: block 2 adds 00 00 00 02.
    for (int i = 0; i < 4; ++i)
        primeiro[std::size_t(sal.size()) + std::size_t(i)] =
            static_cast<unsigned char>(indice >> (24 - 8 * i));
    unsigned char u[TamanhoSha1];
    hmac(e, primeiro.data(), primeiro.size(), u);
    std::memcpy(bloco, u, TamanhoSha1);
    // Round one is already in `bloco`, hence the start at 1. Input and output may both be `u`,
    // because hmac has consumed the input before it writes the digest.
    for (int r = 1; r < rodadas; ++r) {
        hmac(e, u, TamanhoSha1, u);
        for (int i = 0; i < TamanhoSha1; ++i)
            bloco[i] ^= u[i];
    }
    sodium_memzero(u, sizeof u);
}

} // namespace

QByteArray DerivarChaveCifra(const QByteArray& senha, const QByteArray& sal, int rodadas,
                             int tamanho)
{
    if (tamanho <= 0 || rodadas <= 0)
        return {};
    EstadoHmac estado = prepararHmac(senha);
    // Rounded up to whole blocks: 32 bytes need (32 + 19) / 20 = 2 blocks, 40 bytes, cut to 32 at
    // the end.
    const int blocos = (tamanho + TamanhoSha1 - 1) / TamanhoSha1;
    QByteArray saida(blocos * TamanhoSha1, '\0');
    auto* destino = reinterpret_cast<unsigned char*>(saida.data());
    std::vector<std::thread> outros;
    bool falhou = false;
    try {
        // Each thread writes only its own 20 bytes, so no lock is needed. Block 1 is left to the
        // calling thread, and a key of up to 20 bytes starts none.
        for (int b = 1; b < blocos; ++b)
            outros.emplace_back(blocoPbkdf2, std::cref(estado), std::cref(sal), rodadas,
                                quint32(b + 1), destino + b * TamanhoSha1);
    } catch (const std::exception&) {
        falhou = true;
    }
    if (!falhou)
        blocoPbkdf2(estado, sal, rodadas, 1, destino);
    // Also needed after a failed start: threads already running still use `estado`, `sal` and
    // `saida`, and destroying a joinable one would end the program.
    for (std::thread& t : outros)
        t.join();
    sodium_memzero(&estado, sizeof estado);
    if (falhou) {
        sodium_memzero(saida.data(), std::size_t(saida.size()));
        return {};
    }
    const QByteArray chave = saida.left(tamanho);
    // When `tamanho` is a multiple of 20, `chave` may share this buffer; the non-const data()
    // detaches first, so the zeros do not reach the returned key.
    sodium_memzero(saida.data(), std::size_t(saida.size()));
    return chave;
}
