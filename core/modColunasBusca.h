#pragma once
// The folded columns the searches read (strNomeOrdem, strCidadeBusca) and the indexes
// over them, brought to an older database: on a directory by the registry's start-up
// and by norvelta-admin atualizar-base, on a server by atualizar-base only.

#include <QString>

// On the session's directory file: the columns added, a city column just added filled,
// the query's covering index remade when it lacks one, in one transaction. True when
// something changed; throws ErroBanco when the file cannot be changed.
bool AtualizarColunasBusca();

// The statements that do the same on a server made by an earlier version (they may run
// again on an up-to-date one).
QString ScriptColunasBuscaServidor();
