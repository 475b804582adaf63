#pragma once
// Printing: systems onto five-column play slips, the printer's test page, and
// the A4 summary of a saved system.
//
// A slip carries five column panels, panel 1 at the top; each panel is a grid
// of 6 rows by 15 marks (row 1 holds 1 to 15, row 6 holds 76 to 90). The page
// is the slip: its width stands for IM01_SCHED_LARGHEZZA millimetres and its
// height for IM01_SCHED_ALTEZZA, so a millimetre is PW / IM01_SCHED_LARGHEZZA * IM01_ZOOMX
// across and PH / IM01_SCHED_ALTEZZA * IM01_ZOOMY down. Every routine draws through a
// PrintSurface; the job's surface comes from the print backend, which by
// default shows the page-setup and print dialogs.
//
// The dialogs run on the window's thread; the pages of slips and of the
// summary are then drawn on a worker (StampaInCorso), which the player
// follows and can stop, while the window keeps answering. A job of more than
// kPagineSenzaDomanda pages is asked about first.

#include <QColor>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "Compito.h"
#include "data/user/ClsColonna.h"
#include "data/user/ColonneCompatte.h"
#include "data/user/IM01_IMP_STAMPANTE.h"

class PrintSurface;
class QWidget;

namespace mStampa {

class StampaInCorso;

// ---- job inputs --------------------------------------------------------------

// The columns StampaSchedine prints; set by the caller before the call. The
// job shares the block: it prints the columns it started with, whatever the
// caller holds afterwards.
ColonneCondivise& VirtualRidotte();
// The name of the system the slips belong to: the PDF file offered is named
// after it.
QString& VirtualNomeSistema();
// Owner of the page-setup and print dialogs.
QWidget*& wVirtualPrint();

// ---- slip geometry and calibration --------------------------------------------

// The calibration the print routines use (the user database's record); the
// factory values until the first print job of the run loads the stored one.
using Calibrazione = IM01_IMP_STAMPANTE;
Calibrazione& Impostazioni();

// Copies the stored calibration into Impostazioni(), values as stored. When it
// cannot be read the values stay as they are and the result is false.
bool LoadSettings();

// Mark position (1..15 from the left) and row (1..6 from the top) of a number
// inside a panel; 0 for a number outside 1..90.
qint64 GetPosXX(qint64 n);
qint64 GetPosYY(qint64 n);

// ---- print jobs -----------------------------------------------------------------

// Above this many pages a print asks first.
inline constexpr qint64 kPagineSenzaDomanda = 500;

// Prints VirtualRidotte from column `first` (counted from 1), five columns to
// a slip; with `all` every following slip too, else one slip. Numbers outside
// 1..90 are not marked. With no column to print, a calibration that cannot
// be read (the user database held by another program) or cannot place the
// marks, it says so and prints nothing. A job of more than
// kPagineSenzaDomanda slips is asked about before the dialogs (the question
// opens without a nested event loop: the call returns meanwhile); after them
// the slips are drawn on a worker (InCorso()), and `avviata` runs once the
// job goes on.
void StampaSchedine(qint64 first, bool all, std::function<void()> avviata = {});
// Prints the test page of the stored calibration: the panel outlines with
// their labels and every mark of every panel. Refused, with a message, while
// another print goes on.
void AvviaTestDiStampa();
// Prints the A4 summary of the saved system whose SS01_SISTEMI row is
// `record` (columns by name): on every page a header in `colour`, then the
// system's columns, read from the user database on a worker with a
// connection of its own, as boxes of six numbers. A system without columns,
// a user database that cannot be read now, or a page too small for one box
// under the header, is told and nothing is printed. Whether the system has a
// column is found out on a worker too, before the dialogs: they come once it
// answers (ProspettoInPreparazione meanwhile), and `avviata` runs once the
// job goes on (InCorso gives it).
void StampaProspettoSuA4(const QVariantMap& record, const QColor& colour, std::function<void()> avviata = {});
// The summary's check for a column goes on, its dialogs to come.
bool ProspettoInPreparazione();

// The print going on on a worker, or nullptr: at most one at a time (the
// test print, drawn while its button's click lasts, is refused meanwhile too).
StampaInCorso* InCorso();
// One print at a time: while one goes on (or the summary's check before its
// dialogs), says so under `title` ("Prova di stampa schedina") and gives true.
bool StampaGiaInCorso(const QString& title);
// Stops the print going on, if any, and waits for its worker (the program's end).
void FermaStampa();

// How many pages a job makes: the slips of `colonne` columns from column
// `first`; the summary of `colonne` columns on the surface, its body from
// `bodyTop` down.
qint64 PagineSchedine(qint64 colonne, qint64 first, bool all);
qint64 PagineProspetto(const PrintSurface& g, qint64 bodyTop, qint64 colonne);

// ---- the drawings --------------------------------------------------------------

// The drawings of slips and of the summary follow their job through `c`
// when given: one step each page drawn, and a stop asked is met before the
// next page begins (the result is then false; true when every page is drawn).

// The slips of `columns` from column `first` on the surface (one slip a page).
bool DisegnaSchedine(PrintSurface& g, const Calibrazione& cal, const ColonneCondivise& columns, qint64 first,
                     bool all, Compito::Controllo* c = nullptr);
bool DisegnaSchedine(PrintSurface& g, const Calibrazione& cal, const std::vector<ClsColonna>& columns, qint64 first,
                     bool all, Compito::Controllo* c = nullptr);
// The test page of the calibration.
void DisegnaTestDiStampa(PrintSurface& g, const Calibrazione& cal);
// The header of a summary page; returns the bottom edge of the first row of
// boxes below it (the same on every page).
qint64 StampaProspettoSuA4_Testata(PrintSurface& g, const QVariantMap& record, const QColor& colour, qint64 page);
// Where the body of the summary starts on the surface (the header measured,
// nothing drawn), and whether one box fits there.
qint64 InizioCorpoProspetto(PrintSurface& g, const QVariantMap& record);
bool ProspettoCiSta(PrintSurface& g, qint64 bodyTop);
// The whole summary: header on every page and the boxes of `columns`.
bool DisegnaProspetto(PrintSurface& g, const QVariantMap& record, const QColor& colour,
                      const ColonneCondivise& columns, Compito::Controllo* c = nullptr);
bool DisegnaProspetto(PrintSurface& g, const QVariantMap& record, const QColor& colour,
                      const std::vector<ClsColonna>& columns, Compito::Controllo* c = nullptr);

// ---- where a job draws ---------------------------------------------------------

struct PrintJob {
  enum class Tipo { Schedine, TestDiStampa, Prospetto };
  Tipo tipo = Tipo::Schedine;
  QString titolo;                            // document name
  QString nomeFile;                          // PDF file offered (a name that is safe as a file name)
  QWidget* proprietarioImpostaPagina = nullptr;  // owner of the page-setup dialog (none: free-standing)
  QWidget* proprietarioStampa = nullptr;     // owner of the print dialog
  bool paginaIntera = false;                 // draws on the whole sheet, from its corner
  QPageSize carta;                           // paper proposed in the page-setup dialog
  QPageLayout::Orientation orientamento = QPageLayout::Portrait;
};
// Gives the surface of a job, or nullptr when the user cancels.
using PrintBackend = std::function<std::unique_ptr<PrintSurface>(const PrintJob&)>;
// Installs a backend (an empty one brings the dialogs back); returns the previous.
PrintBackend SetPrintBackend(PrintBackend backend);
// The page-setup dialog, then the print dialog, on a new printer.
std::unique_ptr<PrintSurface> DialogBackend(const PrintJob& job);

}  // namespace mStampa
