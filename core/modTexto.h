#pragma once
// Text comparison as Brazilian users expect it: without regard to case and accents.

#include <QString>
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
