#pragma once
// The start of the crypto library (libsodium), shared by passwords, launch credentials
// and update signatures.

// Makes libsodium ready; every routine that uses it calls this first. Safe from any
// thread; throws ErroNorvelta when the library cannot start.
void IniciarSodium();
