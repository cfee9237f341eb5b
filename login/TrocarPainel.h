#pragma once
// Puts a panel program left by the update ("Painel.new") in place of the panel.

// Replaces the panel program of the program directory by "Painel.new" only when the
// signature the update kept beside it ("Painel.new.sig") is the maker's, for the module
// "Painel", a program file, the version that Modulos records for the panel, and exactly
// these bytes. A "Painel.new" that fails (dropped there by hand, restored from a backup,
// left from another version) is removed with its signature and the old panel stays.
// The replacement is one rename: a crash leaves the old panel or the new one, never
// half of each. When it fails the old panel stays and the user is told; "Painel.new"
// is kept for the next login.
void TrocarPainel();

// The check above, without replacing anything.
bool PainelNovoValido();
