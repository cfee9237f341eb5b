/*
 * Compares text without regard to case and accents, and converts to and from Windows-1252.
 * DobrarUtf8 reads code points with lerCodigo, folds them with dobrarCodigo and collects them as
 * UTF-32, so that wildcard matching and ordering work on whole characters instead of bytes.
 * CompararLike and CompararPtBr keep their folded text in thread_local buffers, which reuse their
 * memory between calls without being shared by threads.
 */
#include "modTexto.h"

#include "modErros.h"

#include <QChar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>

namespace
{

// Latin-1 letters U+00C0..U+00FF without their accents, lower case (0: keep as is).
constexpr char latin1[64] = {'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i',
                             'i', 'i', 'i', 'd', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u',
                             'u', 'u', 'u', 'y', 0,   0,   'a', 'a', 'a', 'a', 'a', 'a', 0,
                             'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i', 'd', 'n', 'o', 'o',
                             'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y'};

char32_t dobrarCodigo(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xFF) {
        // For example, É is U+00C9, index 9, which holds 'e'.
        const char b = latin1[c - 0xC0];
        if (b)
            return char32_t(b);
        // Letters without a base letter in the table still lose their case: Þ (U+00DE) becomes þ
        // (U+00FE), while the signs × and ÷ stay as they are.
        return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c;
    }
    // A QChar holds 16 bits, so higher code points pass unfolded.
    if (c > 0xFFFF)
        return c;
    const QChar q{char16_t(c)};
    const QString d = q.decomposition();
    // The first unit of the decomposition is the base letter: Ā splits into A and a macron, and
    // the A is then lowered.
    char32_t base = d.isEmpty() ? c : char32_t(d.at(0).unicode());
    return char32_t(QChar{char16_t(base)}.toLower().unicode());
}

// Decodes one UTF-8 sequence; malformed bytes stand for themselves.
char32_t lerCodigo(const unsigned char*& p, const unsigned char* fim)
{
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    int extra = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        return b;
    }
    // A sequence cut off by the end of the text yields its lead byte alone, so nothing is read
    // beyond fim.
    if (fim - p < extra)
        return b;
    // All continuation bytes are tested before p moves. On a bad one just the lead byte is
    // consumed, and the next call starts at the byte after it.
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return b;
    }
    // Each byte adds six bits: C3 A9 starts with 3 and gives (3 << 6) | 0x29 = 0xE9, é.
    for (int i = 0; i < extra; ++i)
        c = (c << 6) | (*p++ & 0x3F);
    return c;
}

// Qt reaches the code page through ICU, so the name is checked where it is used.
constexpr const char* Windows1252 = "windows-1252";

[[noreturn]] void semWindows1252()
{
    throw ErroNorvelta(QStringLiteral("A conversão de texto Windows-1252 não está disponível."));
}

bool casar(const char32_t* p, const char32_t* pf, const char32_t* t, const char32_t* tf,
           char32_t escape)
{
    // Iterative wildcard match with one backtrack point per "%".
    const char32_t* estrelaP = nullptr;
    const char32_t* estrelaT = nullptr;
    while (t < tf) {
        if (p < pf) {
            char32_t c = *p;
            bool literal = false;
            // An escape at the very end of the pattern has nothing to protect and is compared as
            // itself.
            if (escape && c == escape && p + 1 < pf) {
                c = p[1];
                literal = true;
            }
            if (!literal && c == U'%') {
                // A later "%" may replace the earlier backtrack point: what stood between them
                // already matched at its earliest place, so retrying it could not help.
                estrelaP = ++p;
                estrelaT = t;
                continue;
            }
            if ((!literal && c == U'_') || c == *t) {
                p += literal ? 2 : 1;
                ++t;
                continue;
            }
        }
        // On a mismatch the last "%" swallows one more character. With "%ab" and "aab", the first
        // try fails at the second a, and the retry from there matches.
        if (estrelaP) {
            p = estrelaP;
            t = ++estrelaT;
            continue;
        }
        return false;
    }
    // Text is used up; only "%" can still match nothing.
    while (p < pf && *p == U'%' && !(escape && *p == escape))
        ++p;
    return p == pf;
}

} // namespace

void DobrarUtf8(const char* texto, int bytes, std::u32string& saida)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(texto);
    const unsigned char* fim = p + bytes;
    while (p < fim) {
        const char32_t c = lerCodigo(p, fim);
        // One letter becomes two elements, so "Straße" folds like "STRASSE", and "_" in a pattern
        // covers just one of the two.
        if (c == 0xDF) { // ß
            saida.push_back(U's');
            saida.push_back(U's');
        } else if (c == 0xC6 || c == 0xE6) { // æ
            saida.push_back(U'a');
            saida.push_back(U'e');
        } else {
            saida.push_back(dobrarCodigo(c));
        }
    }
}

QString DobrarTexto(const QString& texto)
{
    const QByteArray u = texto.toUtf8();
    std::u32string s;
    DobrarUtf8(u.constData(), int(u.size()), s);
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

bool CompararLike(const char* padrao, int bytesPadrao, const char* texto, int bytesTexto,
                  char32_t escape)
{
    thread_local std::u32string p, t;
    p.clear();
    t.clear();
    DobrarUtf8(padrao, bytesPadrao, p);
    DobrarUtf8(texto, bytesTexto, t);
    return casar(p.data(), p.data() + p.size(), t.data(), t.data() + t.size(), escape);
}

int CompararPtBr(const char* a, int na, const char* b, int nb)
{
    // Fast path: plain ASCII compares with a case fold and no decoding.
    int i = 0;
    const int n = na < nb ? na : nb;
    bool ascii = true;
    for (; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Everything before i is ASCII and equal once folded, so both texts can be decoded from
        // here without splitting a character.
        if (x >= 0x80 || y >= 0x80) {
            ascii = false;
            break;
        }
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    // The shared length is equal, so the shorter text goes first: "ana" before "Ana Maria".
    if (ascii) {
        if (na != nb)
            return na < nb ? -1 : 1;
    } else {
        thread_local std::u32string fa, fb;
        fa.clear();
        fb.clear();
        DobrarUtf8(a + i, na - i, fa);
        DobrarUtf8(b + i, nb - i, fb);
        const int c = fa.compare(fb);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    // Only equal folds get here. Bytes break the tie, "Ana" before "ana", so 0 is kept for
    // identical texts.
    const int c = std::memcmp(a, b, size_t(n));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

QString DecodificarWindows1252(QByteArrayView bytes)
{
    QStringDecoder decodificador(Windows1252, QStringConverter::Flag::Stateless);
    if (!decodificador.isValid())
        semWindows1252();
    return decodificador.decode(bytes);
}

std::optional<QByteArray> CodificarWindows1252(QStringView texto)
{
    // The undefined bytes decode to these controls, but a character written out must be one
    // the code page defines; ICU alone would hand some of them back as their bytes.
    for (const QChar c : texto)
        if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
            return std::nullopt;
    QStringEncoder codificador(Windows1252, QStringConverter::Flag::Stateless);
    if (!codificador.isValid())
        semWindows1252();
    QByteArray bytes = codificador.encode(texto);
    // The encoder puts a substitute for what it cannot map and raises this flag; the whole text is
    // then refused instead of being returned altered.
    if (codificador.hasError())
        return std::nullopt;
    return bytes;
}
