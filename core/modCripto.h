#pragma once
// The start of the crypto library (libsodium), shared by passwords, launch credentials
// and update signatures.

// Makes libsodium ready; every routine that uses it calls this first. Safe from any
// thread; throws ErroNorvelta when the library cannot start.
void IniciarSodium();

// Called first by every program that may hold the key of config.nv, the installation
// secret or a launch credential: the process leaves no core file (core size 0, soft and
// hard) and is not dumpable, so another process of the same user can neither attach to
// it nor read its memory or environment through /proc. False when a step failed.
bool ProtegerProcesso();
