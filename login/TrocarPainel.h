#pragma once
// Puts a panel program left by the update ("Painel.new") in place of the panel.

// Replaces the panel program of the program directory by "Painel.new" when that file
// exists; nothing otherwise. The replacement is one rename: a crash leaves the old
// panel or the new one, never half of each. When it fails the old panel stays and the
// user is told; "Painel.new" is kept for the next login.
void TrocarPainel();
