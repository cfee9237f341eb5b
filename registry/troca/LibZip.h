#pragma once
// libzip's header by its full path: libxlsxwriter's flags put minizip's folder, which has
// a zip.h of its own, before it on some releases (Debian 13).
#ifdef NORVELTA_LIBZIP_H
#include NORVELTA_LIBZIP_H
#else
#include <zip.h>
#endif
