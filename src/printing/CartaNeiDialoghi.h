#pragma once
// The paper of a print job in the platform's page-setup and print dialogs.
//
// Qt's page-setup dialog, and the page-setup part of the print dialog's
// properties window, list named paper sizes; a custom size such as a slip's
// is not among them, so they fall back to the first entry (Letter) or to the
// printer's default paper, and pressing OK would hand that paper back. These
// helpers put the job's paper on show in those dialogs and tell which paper a
// user confirmed there, so that a paper the user picked on purpose can be told
// apart from one the dialog swapped in by itself.

#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QString>
#include <optional>

class QPrinter;
class QWidget;

namespace cartastampa {

// A sheet as a dialog shows it: the paper and how it is turned.
struct Foglio {
  QPageSize carta;
  QPageLayout::Orientation orientamento = QPageLayout::Portrait;
};

// True when the two papers have the same width and height within half a
// millimetre (their names do not matter).
bool StessaCarta(const QPageSize& a, const QPageSize& b);

// The paper's name for the user, with ", orizzontale" when turned.
QString NomeFoglio(const Foglio& f);

// Shows `carta`, upright, in the page-setup controls inside `dialog`: the
// entry of the same size when the list has one, else the custom entry with its
// width and height. False when the dialog has no such controls or cannot show
// that size (a printer that takes no custom paper).
bool ProponiCarta(QWidget* dialog, const QPageSize& carta);

// The sheet that the page-setup controls inside `dialog` show now; nullopt
// when there are none.
std::optional<Foglio> FoglioMostrato(QWidget* dialog);

// Pages on one sheet as the print dialog left them in the printer's job
// options ("Pagine per foglio" of the printer properties or of the page
// setup): 1 when they ask for no more.
int PagineSuFoglio(QPrinter& printer);

// One page on each sheet, at its own size, whatever the dialogs or the queue
// hold. Printers that take no such option (a PDF file) are left as they are.
void UnaPaginaPerFoglio(QPrinter& printer);

// Drops Qt's warning that a page-setup dialog is meant for system printers,
// while it lives: on this platform the dialog serves PDF output as well.
class SilenziaAvvisoPdf {
 public:
  SilenziaAvvisoPdf();
  ~SilenziaAvvisoPdf();
  SilenziaAvvisoPdf(const SilenziaAvvisoPdf&) = delete;
  SilenziaAvvisoPdf& operator=(const SilenziaAvvisoPdf&) = delete;
};

// Watches a print dialog while it runs: when the user opens its printer
// properties, the properties show `carta` (once per properties window), and
// the sheet confirmed there with OK is kept. Changing printer throws the
// properties window away, and with it what was confirmed in it.
class ProprietaStampante : public QObject {
 public:
  ProprietaStampante(QWidget* printDialog, const QPageSize& carta);
  ~ProprietaStampante() override;

  // The sheet the user confirmed in the properties of the printer finally
  // chosen; nullopt when they were not confirmed.
  std::optional<Foglio> FoglioConfermato() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> dialog_;
  QPageSize carta_;
  QPointer<QWidget> proprieta_;  // the properties window last confirmed
  std::optional<Foglio> confermato_;
};

}  // namespace cartastampa
