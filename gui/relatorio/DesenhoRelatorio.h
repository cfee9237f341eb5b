#pragma once
// Drawing a laid-out report: on any painter, to an image, to PDF and to a printer.
// The same routine draws every target, so the preview, the PDF and the paper agree.

#include "Relatorio.h"

#include <QImage>

class QPainter;
class QPrinter;

// Draws one page (0-based). The painter's coordinates must be twips from the
// paper's edge (see EscalaTwips).
void DesenharPagina(QPainter& pintor, const Relatorio& relatorio, const Paginacao& paginacao,
                    int pagina);

void DesenharPagina(QPainter& pintor, const Relatorio& relatorio, const PaginaRelatorio& pagina);

// The texts the page draws, in reading order: rows from top to bottom (items whose
// middle lies beside the first of a row share it), each row left to right, one row a
// line; what a screen reader reads of the page.
QString TextoDaPagina(const PaginaRelatorio& pagina);

// Scales a painter of a device of `dpi` dots per inch to twips.
void EscalaTwips(QPainter& pintor, double dpi);

// The page as a picture at `dpi`, on white.
QImage RenderizarPagina(const Relatorio& relatorio, const Paginacao& paginacao, int pagina,
                        int dpi);
QImage RenderizarPagina(const Relatorio& relatorio, const PaginaRelatorio& pagina, double dpi);

// Puts the report's paper and orientation on the printer, whatever the queue's default
// or the print dialog left there: a label sheet is cut for one paper only.
void AplicarPapel(const Relatorio& relatorio, QPrinter* impressora);

// Prints the pages the printer asks for (its page range, or all of them), on the
// report's paper, laying out one page at a time.
void ImprimirRelatorio(const Relatorio& relatorio, PaginadorRelatorio& paginador,
                       QPrinter* impressora);
void ImprimirRelatorio(const Relatorio& relatorio, QPrinter* impressora);

// Lays out the report and writes it as a PDF file, whole or not at all: the file
// appears only when every page was written. Throws ErroRelatorio.
void EscreverPdf(const Relatorio& relatorio, const QString& arquivo);
// The same with a paginator of this report (its pages are counted once).
void EscreverPdf(const Relatorio& relatorio, PaginadorRelatorio& paginador, const QString& arquivo);
