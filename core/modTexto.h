#pragma once
// Text comparison as Brazilian users expect it (without regard to case and accents),
// and the Windows code page 1252 of the files and arguments older programs wrote.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>
#include <string>

// Appends the folded code points of UTF-8 text (lower case, accents removed) to `saida`.
void DobrarUtf8(const char* texto, int bytes, std::u32string& saida);
// The folded form of a text ("JOÃO" -> "joao").
QString DobrarTexto(const QString& texto);
// LIKE with "%" and "_" over folded text; `escape` 0 for none.
bool CompararLike(const char* padrao, int bytesPadrao, const char* texto, int bytesTexto,
                  char32_t escape);
// Order of two UTF-8 texts: folded first, then byte order so equal folds stay stable.
int CompararPtBr(const char* a, int na, const char* b, int nb);

// Windows-1252 bytes as text. Every byte has a character: the five the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their own number, as Windows maps them.
QString DecodificarWindows1252(QByteArrayView bytes);
// Text as Windows-1252 bytes, one per character; nothing when a character has no byte of
// its own (the control characters U+0080 to U+009F included).
std::optional<QByteArray> CodificarWindows1252(QStringView texto);
