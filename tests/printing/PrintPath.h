#pragma once
// The way a player prints: the whole program started, a saved system selected
// on the saved-systems page, a print job started from a page's button and its
// dialogs answered by a DialogDriver, the PDF read back; and where the marks
// of a slip must land, worked out here from the calibration values.

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "AltroProgramma.h"
#include "ColonneMostrate.h"
#include "ColumnSupport.h"
#include "CustButton.h"
#include "DbSQLite.h"
#include "DialogDriver.h"
#include "GuiTestSupport.h"
#include "PdfLettura.h"
#include "SavedSystemSupport.h"
#include "data/user/userDB.h"
#include "printing/mStampa.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace printpath {

using Step = DialogDriver::Step;
using testsupport::Col;

// Another program's exclusive hold on the user database while it lives.
class AltroProgramma : public testsupport::AltroProgramma {
 public:
  AltroProgramma() : testsupport::AltroProgramma(userDB::Resolve().DatabaseFile) {}
};

// Half a millimetre: how far a mark may stray from its box.
constexpr double kTolleranza = 0.5;

// Where the mark of `number` lies on panel `panel` of a slip, in millimetres
// of the printed page, for the calibration `c`.
inline QRectF Casella(const mStampa::Calibrazione& c, int panel, int number) {
  const int p = (number - 1) % 15 + 1;
  const int r = (number - 1) / 15 + 1;
  return QRectF(c.IM01_ZOOMX * (c.IM01_OFFSET_LEFT + c.IM01_COL_INI_X + c.IM01_MARC_INI_X + (p - 1) * c.IM01_MARC_DIST_X),
                c.IM01_ZOOMY * (c.IM01_OFFSET_TOP + c.IM01_COL_INI_Y + (panel - 1) * c.IM01_COL_DIST_Y + c.IM01_MARC_INI_Y +
                           (r - 1) * c.IM01_MARC_DIST_Y),
                c.IM01_ZOOMX * c.IM01_MARC_LARGHEZZA, c.IM01_ZOOMY * c.IM01_MARC_ALTEZZA);
}

// The dark areas of a page that have the size of a mark.
inline std::vector<QRectF> Segni(const std::vector<QRectF>& areas, const mStampa::Calibrazione& c) {
  std::vector<QRectF> out;
  for (const QRectF& a : areas)
    if (std::abs(a.width() - c.IM01_ZOOMX * c.IM01_MARC_LARGHEZZA) <= kTolleranza &&
        std::abs(a.height() - c.IM01_ZOOMY * c.IM01_MARC_ALTEZZA) <= kTolleranza)
      out.push_back(a);
  return out;
}

inline void ExpectPaper(const pdflettura::Pagina& page, double width, double height, int n) {
  EXPECT_NEAR(page.mm.width(), width, kTolleranza) << "page " << n;
  EXPECT_NEAR(page.mm.height(), height, kTolleranza) << "page " << n;
}

// The seven columns of the system printed: the first holds 1, the fifth 90,
// the seventh (the last, alone with the sixth on the second slip) one number
// in each row at the right-hand end.
inline const std::vector<ClsColonna>& Colonne() {
  static const std::vector<ClsColonna> cols = {
      Col(1, {1, 17, 33, 49, 65, 81}), Col(2, {2, 18, 34, 50, 66, 82}), Col(3, {3, 19, 35, 51, 67, 83}),
      Col(4, {4, 20, 36, 52, 68, 84}), Col(5, {5, 21, 37, 53, 69, 90}), Col(6, {6, 22, 38, 54, 70, 86}),
      Col(7, {15, 30, 45, 60, 75, 89})};
  return cols;
}

// Shows the saved-systems page with a system of Colonne() selected.
inline contSistemiSalvati* SistemaSelezionato(wMain* w) {
  static qint64 id = 0;
  if (id == 0) {
    id = testsupport::SalvaSistemaDiProva(QStringLiteral("Sistema da stampare"),
                                          {1, 2, 3, 4, 5, 6, 15, 17, 18, 19, 20, 21, 22, 30}, Colonne(),
                                          QDate(2024, 5, 1));
  }
  w->cmdSistemiSalvati_Action();
  contSistemiSalvati* page = w->cntSistSalvati();
  page->RefreshData(id);
  EXPECT_TRUE(testsupport::AttendiColonne(page));
  EXPECT_EQ(page->Stato().Ridotte.size(), Colonne().size());
  return page;
}

// A job started by `start`, answered by `steps`, printed to `<name>.pdf`
// among the artifacts and read back.
struct Stampa {
  pdflettura::Lettura pdf;
  QList<guitest::ShownDialog> messaggi;
  QStringList finestre;    // the dialogs met, by type
  QStringList inattese;    // dialogs no step was left for
  bool fileScritto = false;
};

inline Stampa Esegui(const QString& name, const std::function<void()>& start,
              const std::function<std::vector<Step>(const QString&)>& steps) {
  const QString path = guitest::ArtifactPath("printing", name + ".pdf");
  QFile::remove(path);
  Stampa out;
  {
    guitest::DialogCapture dialogs;
    DialogDriver driver(steps(path));
    start();
    // The summary's check on a worker, the dialogs, then the pages drawn on a
    // worker (and a message at its end).
    guitest::WaitUntil(
        [] {
          return !mStampa::ProspettoInPreparazione() && QApplication::activeModalWidget() == nullptr &&
                 mStampa::InCorso() == nullptr;
        },
        60000);
    EXPECT_TRUE(driver.Done()) << "steps left over: the dialogs met were " << driver.met.join(", ").toStdString();
    out.messaggi = dialogs.shown;
    out.finestre = driver.met;
    out.inattese = driver.unexpected;
  }
  out.fileScritto = QFile::exists(path);
  if (out.fileScritto) out.pdf = pdflettura::Leggi(path, guitest::ArtifactPath("printing", name));
  return out;
}

// Two slips of 99 x 220 mm: the first with 1 on panel 1 and 90 on panel 5,
// the second with the last column on panel 2 and nothing below it.
inline void ExpectSlipsOfColonne(const pdflettura::Lettura& pdf) {
  ASSERT_TRUE(pdf.errore.isEmpty()) << pdf.errore.toStdString();
  ASSERT_EQ(pdf.pagine.size(), 2u);
  const mStampa::Calibrazione c;  // the shipped calibration
  for (size_t i = 0; i < 2; ++i) ExpectPaper(pdf.pagine[i], 99, 220, static_cast<int>(i) + 1);
  const auto first = Segni(pdflettura::Macchie(pdf.pagine[0].image, pdf.dpi), c);
  const auto second = Segni(pdflettura::Macchie(pdf.pagine[1].image, pdf.dpi), c);
  EXPECT_EQ(first.size(), 30u);
  EXPECT_EQ(second.size(), 12u);
  EXPECT_TRUE(pdflettura::Trova(first, Casella(c, 1, 1), kTolleranza)) << "number 1 on panel 1";
  EXPECT_TRUE(pdflettura::Trova(first, Casella(c, 5, 90), kTolleranza)) << "number 90 on panel 5";
  EXPECT_TRUE(pdflettura::Trova(first, Casella(c, 5, 5), kTolleranza)) << "number 5 on panel 5";
  for (qint64 n : {15, 30, 45, 60, 75, 89})
    EXPECT_TRUE(pdflettura::Trova(second, Casella(c, 2, static_cast<int>(n)), kTolleranza))
        << "last column: " << n << " on panel 2 of the second slip";
  for (const QRectF& m : second) EXPECT_LT(m.top(), Casella(c, 3, 1).top()) << "a mark below panel 2";
}

}  // namespace printpath
