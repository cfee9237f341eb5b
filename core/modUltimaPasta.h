#pragma once
// The folder each kind of file dialog opened last, kept per user, so the next dialog
// of that kind opens there.

#include <QString>

// The folder last used for `uso` (a short fixed name: "Pdf", "Copia", "Csv"), when it
// still exists; otherwise `padrao`.
QString UltimaPasta(const QString& uso, const QString& padrao);

// Where a dialog for a file the user keeps (a PDF, an export) starts when none was
// used yet: the desktop's Documents folder, or the home folder when there is none.
QString PastaDocumentos();

// Keeps the folder of `arquivo` (a file chosen in a dialog, or a folder) for `uso`.
// Empty text (a cancelled dialog) keeps what was there.
void GuardarUltimaPasta(const QString& uso, const QString& arquivo);
