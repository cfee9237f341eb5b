/*
 * Lists the library functions in use once per library and builds the rest from those lists: a
 * struct of typed pointers here and the symbol lookups in the loader. The defines at the end then
 * turn each plain call into a call through the matching pointer, which loads the library if
 * needed. The library headers are included ahead of those defines, so their declarations are read
 * unchanged and give the pointers their types. The loader's own source defines
 * NORVELTA_TROCA_CARREGADOR before including this header, and so gets the structs without the
 * redirection.
 */
#pragma once
// The spreadsheet writer, the zip reader and the Access reader, loaded by their sonames
// on the first export or import: the registry's start never maps them (nor minizip,
// glib and the rest they bring). Include this in place of their headers: the calls keep
// their names.

#include "LibZip.h"

// Before mdbtools.h, which would include it inside its extern "C" block.
#include <glib.h>
#include <mdbtools.h>
#include <xlsxwriter.h>

namespace BibliotecasTroca
{

// Expanded twice with a different X: once to declare the pointers and once to look them up. A new
// call needs an entry here and a define of the same name at the end of the header. With only the
// entry, callers would still use the function the library's header declares and need the library
// when linking; with only the define, the struct would have no such member.
#define NORVELTA_FUNCOES_XLSX(X)                                                                   \
    X(format_set_bold)                                                                             \
    X(format_set_num_format)                                                                       \
    X(workbook_add_format)                                                                         \
    X(workbook_add_worksheet)                                                                      \
    X(workbook_close)                                                                              \
    X(workbook_new_opt)                                                                            \
    X(worksheet_freeze_panes)                                                                      \
    X(worksheet_set_column)                                                                        \
    X(worksheet_write_datetime)                                                                    \
    X(worksheet_write_number)                                                                      \
    X(worksheet_write_string)

// The same two-place rule holds here: zip_fread, for instance, is both an entry in this list and a
// define below.
#define NORVELTA_FUNCOES_ZIP(X)                                                                    \
    X(zip_discard)                                                                                 \
    X(zip_fclose)                                                                                  \
    X(zip_fopen_index)                                                                             \
    X(zip_fread)                                                                                   \
    X(zip_name_locate)                                                                             \
    X(zip_open)                                                                                    \
    X(zip_stat_index)                                                                              \
    X(zip_stat_init)

// One name missing from the installed library makes CarregarMdb throw for all of them, so an entry
// here is a requirement even for callers that never use it.
#define NORVELTA_FUNCOES_MDB(X)                                                                    \
    X(mdb_bind_column)                                                                             \
    X(mdb_close)                                                                                   \
    X(mdb_fetch_row)                                                                               \
    X(mdb_free_tabledef)                                                                           \
    X(mdb_get_double)                                                                              \
    X(mdb_is_system_table)                                                                         \
    X(mdb_map_find_next)                                                                           \
    X(mdb_open)                                                                                    \
    X(mdb_read_catalog)                                                                            \
    X(mdb_read_columns)                                                                            \
    X(mdb_read_table)                                                                              \
    X(mdb_rewind_table)                                                                            \
    X(mdb_target_charset)

// The type comes from the library's own declaration, so arguments are checked as in a direct call.
// The leading :: picks the global function, not the member being declared under the same name.
#define NORVELTA_PONTEIRO_TROCA(nome) decltype(&::nome) nome = nullptr;
// The pointers start null and are filled by the loader, which hands the struct out only when none
// is missing.
struct Xlsx {
    NORVELTA_FUNCOES_XLSX(NORVELTA_PONTEIRO_TROCA)
};
struct Zip {
    NORVELTA_FUNCOES_ZIP(NORVELTA_PONTEIRO_TROCA)
};
struct Mdb {
    NORVELTA_FUNCOES_MDB(NORVELTA_PONTEIRO_TROCA)
};
#undef NORVELTA_PONTEIRO_TROCA

// Each library's calls, loaded on first use and kept until the program ends. Throw
// ErroNorvelta, naming the package to install, when the library is missing or lacks a
// call.
const Xlsx& CarregarXlsx();
// Loads nothing of the other two libraries: a missing zip reader does not stop an XLSX export,
// which goes through CarregarXlsx alone.
const Zip& CarregarZip();
const Mdb& CarregarMdb();

} // namespace BibliotecasTroca

// Loader only: the names stay the declared functions there.
#ifndef NORVELTA_TROCA_CARREGADOR
#define format_set_bold (::BibliotecasTroca::CarregarXlsx().format_set_bold)
// The preprocessor does not expand a macro again inside its own expansion, so the trailing
// format_set_num_format stays the member's name. The replacement reaches every later use of the
// word in a source that includes this header, so no variable or method there can carry one of
// these names.
#define format_set_num_format (::BibliotecasTroca::CarregarXlsx().format_set_num_format)
#define workbook_add_format (::BibliotecasTroca::CarregarXlsx().workbook_add_format)
#define workbook_add_worksheet (::BibliotecasTroca::CarregarXlsx().workbook_add_worksheet)
#define workbook_close (::BibliotecasTroca::CarregarXlsx().workbook_close)
#define workbook_new_opt (::BibliotecasTroca::CarregarXlsx().workbook_new_opt)
#define worksheet_freeze_panes (::BibliotecasTroca::CarregarXlsx().worksheet_freeze_panes)
#define worksheet_set_column (::BibliotecasTroca::CarregarXlsx().worksheet_set_column)
#define worksheet_write_datetime (::BibliotecasTroca::CarregarXlsx().worksheet_write_datetime)
#define worksheet_write_number (::BibliotecasTroca::CarregarXlsx().worksheet_write_number)
#define worksheet_write_string (::BibliotecasTroca::CarregarXlsx().worksheet_write_string)
// A call such as zip_fread(f, b, n) becomes (::BibliotecasTroca::CarregarZip().zip_fread)(f, b,
// n). Any of these calls can therefore throw ErroNorvelta when it is the first to need the
// library.
#define zip_discard (::BibliotecasTroca::CarregarZip().zip_discard)
#define zip_fclose (::BibliotecasTroca::CarregarZip().zip_fclose)
#define zip_fopen_index (::BibliotecasTroca::CarregarZip().zip_fopen_index)
#define zip_fread (::BibliotecasTroca::CarregarZip().zip_fread)
#define zip_name_locate (::BibliotecasTroca::CarregarZip().zip_name_locate)
#define zip_open (::BibliotecasTroca::CarregarZip().zip_open)
#define zip_stat_index (::BibliotecasTroca::CarregarZip().zip_stat_index)
#define zip_stat_init (::BibliotecasTroca::CarregarZip().zip_stat_init)
// Once the library has loaded, the loader no longer throws, so closing a handle that mdb_open
// returned cannot fail for want of the library.
#define mdb_bind_column (::BibliotecasTroca::CarregarMdb().mdb_bind_column)
#define mdb_close (::BibliotecasTroca::CarregarMdb().mdb_close)
#define mdb_fetch_row (::BibliotecasTroca::CarregarMdb().mdb_fetch_row)
#define mdb_free_tabledef (::BibliotecasTroca::CarregarMdb().mdb_free_tabledef)
#define mdb_get_double (::BibliotecasTroca::CarregarMdb().mdb_get_double)
#define mdb_is_system_table (::BibliotecasTroca::CarregarMdb().mdb_is_system_table)
#define mdb_map_find_next (::BibliotecasTroca::CarregarMdb().mdb_map_find_next)
#define mdb_open (::BibliotecasTroca::CarregarMdb().mdb_open)
#define mdb_read_catalog (::BibliotecasTroca::CarregarMdb().mdb_read_catalog)
#define mdb_read_columns (::BibliotecasTroca::CarregarMdb().mdb_read_columns)
#define mdb_read_table (::BibliotecasTroca::CarregarMdb().mdb_read_table)
#define mdb_rewind_table (::BibliotecasTroca::CarregarMdb().mdb_rewind_table)
#define mdb_target_charset (::BibliotecasTroca::CarregarMdb().mdb_target_charset)
#endif
