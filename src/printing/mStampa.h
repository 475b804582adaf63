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

#include <QColor>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "data/user/ClsColonna.h"
#include "data/user/IM01_IMP_STAMPANTE.h"

class PrintSurface;
class QWidget;

namespace mStampa {

// ---- job inputs --------------------------------------------------------------

// The columns StampaSchedine prints; set by the caller before the call.
std::vector<ClsColonna>& VirtualRidotte();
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

// Prints VirtualRidotte from column `first` (counted from 1), five columns to
// a slip; with `all` every following slip too, else one slip. Numbers outside
// 1..90 are not marked. With no column to print, or a calibration that cannot
// place the marks, it says so and prints nothing.
void StampaSchedine(qint64 first, bool all);
// Prints the test page of the stored calibration: the panel outlines with
// their labels and every mark of every panel.
void AvviaTestDiStampa();
// Prints the A4 summary of the saved system whose SS01_SISTEMI row is
// `record` (columns by name): on every page a header in `colour`, then the
// system's columns, read from the user database, as boxes of six numbers.
// A system without columns, or a page too small for one box under the
// header, is told and nothing is printed.
void StampaProspettoSuA4(const QVariantMap& record, const QColor& colour);

// ---- the drawings --------------------------------------------------------------

// The slips of `columns` from column `first` on the surface (one slip a page).
void DisegnaSchedine(PrintSurface& g, const Calibrazione& cal, const std::vector<ClsColonna>& columns, qint64 first,
                     bool all);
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
void DisegnaProspetto(PrintSurface& g, const QVariantMap& record, const QColor& colour,
                      const std::vector<ClsColonna>& columns);

// ---- where a job draws ---------------------------------------------------------

struct PrintJob {
  enum class Tipo { Schedine, TestDiStampa, Prospetto };
  Tipo tipo = Tipo::Schedine;
  QString titolo;                            // document name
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
