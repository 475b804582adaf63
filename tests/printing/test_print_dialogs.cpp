// Printing the way a player does it: "Stampa schedine" on the saved-systems
// page, the test print on the print-settings page and "Stampa prospetto",
// each answered in the real page-setup and print dialogs with keys, printed to
// a PDF file that is then read back as pictures. Slips and the test print come
// out on the slip's paper with every mark on its box whatever paper the
// dialogs hold; a paper the player picks on purpose is told once; the summary
// stays on A4 with the page line inside its band.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QRadioButton>
#include <cmath>

#include "ColumnSupport.h"
#include "CustButton.h"
#include "DialogDriver.h"
#include "GuiTestSupport.h"
#include "PdfLettura.h"
#include "data/user/userDB.h"
#include "printing/contImpStampante.h"
#include "printing/mStampa.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

using Step = DialogDriver::Step;
using testsupport::Col;

// Half a millimetre: how far a mark may stray from its box.
constexpr double kTolleranza = 0.5;

wMain* Program() {
  guitest::StartProgram();
  wMain* w = wMain::Instance();
  w->activateWindow();
  QApplication::setActiveWindow(w);
  guitest::WaitUntil([w] { return w->isActiveWindow(); }, 3000);
  return w;
}

// Where the mark of `number` lies on panel `panel` of a slip, in millimetres
// of the printed page, for the calibration `c`.
QRectF Casella(const mStampa::Calibrazione& c, int panel, int number) {
  const int p = (number - 1) % 15 + 1;
  const int r = (number - 1) / 15 + 1;
  return QRectF(c.ZoomX * (c.OffsetLeft + c.ColonnaInizioX + c.MarcatoreInizioX + (p - 1) * c.MarcatoreDistanzaX),
                c.ZoomY * (c.OffsetTop + c.ColonnaInizioY + (panel - 1) * c.ColonnaDistanzaY + c.MarcatoreInizioY +
                           (r - 1) * c.MarcatoreDistanzaY),
                c.ZoomX * c.MarcatoreLarghezza, c.ZoomY * c.MarcatoreAltezza);
}

// The dark areas of a page that have the size of a mark.
std::vector<QRectF> Segni(const std::vector<QRectF>& areas, const mStampa::Calibrazione& c) {
  std::vector<QRectF> out;
  for (const QRectF& a : areas)
    if (std::abs(a.width() - c.ZoomX * c.MarcatoreLarghezza) <= kTolleranza &&
        std::abs(a.height() - c.ZoomY * c.MarcatoreAltezza) <= kTolleranza)
      out.push_back(a);
  return out;
}

void ExpectPaper(const pdflettura::Pagina& page, double width, double height, int n) {
  EXPECT_NEAR(page.mm.width(), width, kTolleranza) << "page " << n;
  EXPECT_NEAR(page.mm.height(), height, kTolleranza) << "page " << n;
}

// The seven columns of the system printed: the first holds 1, the fifth 90,
// the seventh (the last, alone with the sixth on the second slip) one number
// in each row at the right-hand end.
const std::vector<ClsColonna>& Colonne() {
  static const std::vector<ClsColonna> cols = {
      Col(1, {1, 17, 33, 49, 65, 81}), Col(2, {2, 18, 34, 50, 66, 82}), Col(3, {3, 19, 35, 51, 67, 83}),
      Col(4, {4, 20, 36, 52, 68, 84}), Col(5, {5, 21, 37, 53, 69, 90}), Col(6, {6, 22, 38, 54, 70, 86}),
      Col(7, {15, 30, 45, 60, 75, 89})};
  return cols;
}

// Shows the saved-systems page with a system of Colonne() selected.
contSistemiSalvati* SistemaSelezionato(wMain* w) {
  static qint64 id = 0;
  if (id == 0) {
    SS01_SISTEMI s;
    s.SS01_DATA = QDate(2024, 5, 1);
    s.SS01_NOME = QStringLiteral("Sistema da stampare");
    s.SS01_NUMERI = QStringLiteral("1,2,3,4,5,6,15,17,18,19,20,21,22,30");
    s.SS01_TOT_NUMERI = 14;
    s.SS01_IDX_GARANZIA = 0;
    s.SS01_GARANZIA_DEL = 6;
    s.SS01_GARANZIA_CON = 6;
    s.SS01_TOT_COLONNE = static_cast<qint64>(Colonne().size());
    const userDB::Esito e = userDB::SalvaSistema(s, Colonne());
    EXPECT_TRUE(e.Ok) << e.Messaggio.toStdString();
    id = e.ID;
  }
  w->cmdSistemiSalvati_Action();
  contSistemiSalvati* page = w->cntSistSalvati;
  page->RefreshData(id);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->Ridotte.size(), Colonne().size());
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

Stampa Esegui(const QString& name, const std::function<void()>& start,
              const std::function<std::vector<Step>(const QString&)>& steps) {
  const QString path = guitest::ArtifactPath("printing", name + ".pdf");
  QFile::remove(path);
  Stampa out;
  {
    guitest::DialogCapture dialogs;
    DialogDriver driver(steps(path));
    start();
    guitest::WaitUntil([&driver] { return QApplication::activeModalWidget() == nullptr; }, 5000);
    EXPECT_TRUE(driver.Done()) << "steps left over: the dialogs met were " << driver.met.join(", ").toStdString();
    out.messaggi = dialogs.shown;
    out.finestre = driver.met;
    out.inattese = driver.unexpected;
  }
  out.fileScritto = QFile::exists(path);
  if (out.fileScritto) out.pdf = pdflettura::Leggi(path, guitest::ArtifactPath("printing", name));
  return out;
}

struct CasoCarta {
  const char* name;
  std::function<std::vector<Step>(const QString& pdf)> steps;
  bool told;  // the player is told the paper chosen was not used
};

// OK in both dialogs; another paper or the sheet turned in the page setup;
// the printer properties opened and confirmed as they stand, or with another
// paper; another paper in both: the slips come out the same every time.
const std::vector<CasoCarta>& CasiCarta() {
  static const std::vector<CasoCarta> cases = {
      {"schedine_ok_ok", [](const QString& pdf) { return std::vector<Step>{DialogDriver::Ok(), DialogDriver::PrintTo(pdf)}; },
       false},
      {"schedine_a4_scelto",
       [](const QString& pdf) { return std::vector<Step>{DialogDriver::Paper("A4"), DialogDriver::PrintTo(pdf)}; }, true},
      {"schedine_orizzontale",
       [](const QString& pdf) { return std::vector<Step>{DialogDriver::Landscape(), DialogDriver::PrintTo(pdf)}; },
       true},
      {"schedine_proprieta_confermate",
       [](const QString& pdf) {
         return std::vector<Step>{DialogDriver::Ok(), DialogDriver::OpenProperties(), DialogDriver::Ok(),
                                  DialogDriver::PrintTo(pdf)};
       },
       false},
      {"schedine_a4_nelle_proprieta",
       [](const QString& pdf) {
         return std::vector<Step>{DialogDriver::Ok(), DialogDriver::OpenProperties(), DialogDriver::Paper("A4"),
                                  DialogDriver::PrintTo(pdf)};
       },
       true},
      {"schedine_a4_ovunque",
       [](const QString& pdf) {
         return std::vector<Step>{DialogDriver::Paper("A4"), DialogDriver::OpenProperties(),
                                  DialogDriver::Paper("A4"), DialogDriver::PrintTo(pdf)};
       },
       true},
  };
  return cases;
}

// Two slips of 99 x 220 mm: the first with 1 on panel 1 and 90 on panel 5,
// the second with the last column on panel 2 and nothing below it.
void ExpectSlipsOfColonne(const pdflettura::Lettura& pdf) {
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

}  // namespace

TEST(PrintDialogs, SlipsLandOnTheSlipWhateverPaperTheDialogsHold) {
  wMain* w = Program();
  for (const CasoCarta& c : CasiCarta()) {
    SCOPED_TRACE(c.name);
    contSistemiSalvati* page = SistemaSelezionato(w);
    const Stampa s = Esegui(c.name, [page] { page->cmdStampaSistema->Push(); }, c.steps);
    EXPECT_TRUE(s.inattese.isEmpty()) << s.inattese.join(", ").toStdString();
    ASSERT_GE(s.finestre.size(), 2);
    EXPECT_EQ(s.finestre.first(), "QPageSetupDialog");
    EXPECT_EQ(s.finestre.last(), "QPrintDialog");
    ASSERT_TRUE(s.fileScritto);
    ExpectSlipsOfColonne(s.pdf);
    if (c.told) {
      ASSERT_EQ(s.messaggi.size(), 1) << "told once";
      EXPECT_EQ(s.messaggi[0].title, "Stampa schedine");
      EXPECT_EQ(s.messaggi[0].message, "Le schedine vengono stampate sul formato della schedina (99 x 220 mm).");
      EXPECT_TRUE(s.messaggi[0].explanation.startsWith("Il formato scelto (")) << s.messaggi[0].explanation.toStdString();
    } else {
      EXPECT_TRUE(s.messaggi.isEmpty()) << s.messaggi.value(0).message.toStdString();
    }
  }
}

// What the page-setup dialog shows when it opens, for each job: the slip's
// paper (a custom size, since no list has it) or A4, upright; the windows
// kept as pictures.
TEST(PrintDialogs, PageSetupOpensOnTheJobsPaper) {
  wMain* w = Program();
  struct Shown {
    bool custom = false;
    QString paper;
    double width = 0, height = 0;
    bool portrait = false;
  };
  auto read = [](Shown& shown) {
    return [&shown](QWidget* d) {
      auto* combo = d->findChild<QComboBox*>("pageSizeCombo");
      ASSERT_NE(combo, nullptr);
      shown.custom = !combo->currentData().isValid();
      shown.paper = combo->currentData().isValid() ? combo->currentData().value<QPageSize>().key() : QString();
      auto* units = d->findChild<QComboBox*>("unitCombo");
      ASSERT_NE(units, nullptr);
      ASSERT_EQ(units->currentData().value<QPageLayout::Unit>(), QPageLayout::Millimeter);
      shown.width = d->findChild<QDoubleSpinBox*>("pageWidth")->value();
      shown.height = d->findChild<QDoubleSpinBox*>("pageHeight")->value();
      shown.portrait = d->findChild<QRadioButton*>("portrait")->isChecked();
    };
  };
  const struct {
    const char* name;
    std::function<void()> start;
    bool custom;
    double width, height;
  } cases[] = {
      {"schedine", [w] { SistemaSelezionato(w)->cmdStampaSistema->Push(); }, true, 99, 220},
      {"prova_di_stampa",
       [w] {
         w->cmdTestStampa_Action();
         w->cntImpStampa->cmdStampaDiProva->Push();
       },
       true, 99, 220},
      {"prospetto", [w] { SistemaSelezionato(w)->cmdStampaProspetto->Push(); }, false, 210, 297},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown setup, properties;
    const QString name = QString::fromLatin1(c.name);
    const Stampa s = Esegui("apertura_" + name, c.start, [&](const QString&) {
      return std::vector<Step>{
          DialogDriver::Grabbed("dialogo_impostazione_pagina_" + name + ".png",
                                [&](QWidget* d) {
                                  read(setup)(d);
                                  DialogDriver::Ok()(d);
                                }),
          DialogDriver::Grabbed("dialogo_stampa_" + name + ".png", DialogDriver::OpenProperties()),
          DialogDriver::Grabbed("dialogo_proprieta_stampante_" + name + ".png",
                                [&](QWidget* d) {
                                  read(properties)(d);
                                  DialogDriver::Cancel()(d);
                                }),
          DialogDriver::Cancel()};
    });
    EXPECT_FALSE(s.fileScritto);
    for (const Shown* shown : {&setup, &properties}) {
      EXPECT_EQ(shown->custom, c.custom);
      if (!c.custom) EXPECT_EQ(shown->paper, "A4");
      EXPECT_NEAR(shown->width, c.width, 0.01);
      EXPECT_NEAR(shown->height, c.height, 0.01);
      EXPECT_TRUE(shown->portrait);
    }
  }
}

TEST(PrintDialogs, CancellingEitherDialogPrintsNothingAndSaysNothing) {
  wMain* w = Program();
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"schedine_annullate_impostazione", {DialogDriver::Cancel()}},
      {"schedine_annullate_stampa", {DialogDriver::Ok(), DialogDriver::Cancel()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    contSistemiSalvati* page = SistemaSelezionato(w);
    const Stampa s = Esegui(c.name, [page] { page->cmdStampaSistema->Push(); },
                            [&c](const QString&) { return c.steps; });
    EXPECT_FALSE(s.fileScritto);
    EXPECT_TRUE(s.messaggi.isEmpty());
    EXPECT_TRUE(s.inattese.isEmpty());
    EXPECT_EQ(s.finestre.size(), static_cast<qsizetype>(c.steps.size()));
  }
}

// The test print from the print-settings page: the shipped calibration, and
// one with another slip size and offset typed into the fields; in both the
// page is the calibrated slip and every box of every panel is marked.
TEST(PrintDialogs, TestPrintLandsOnTheCalibratedSlip) {
  wMain* w = Program();
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> typed;  // field, text
    std::vector<Step> pageSetup;
    bool told;
  } cases[] = {
      {"prova_di_stampa_ok_ok", {}, {DialogDriver::Ok()}, false},
      {"prova_di_stampa_altra_schedina",
       {{"txtSchedLarg", "102.5"}, {"txtSchedAlt", "230"}, {"txtOffsetX", "3"}},
       {DialogDriver::Paper("A5")},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w->cmdTestStampa_Action();
    contImpStampante* page = w->cntImpStampa;
    page->cmdResetDefault->Push();
    for (const auto& [field, text] : c.typed) DialogDriver::Type(page, field, QString::fromLatin1(text));
    mStampa::Calibrazione cal;
    for (const auto& [field, text] : c.typed) {
      const double v = QString::fromLatin1(text).toDouble();
      if (QByteArray(field) == "txtSchedLarg") cal.SchedinaLarghezza = v;
      if (QByteArray(field) == "txtSchedAlt") cal.SchedinaAltezza = v;
      if (QByteArray(field) == "txtOffsetX") cal.OffsetLeft = v;
    }
    const Stampa s = Esegui(c.name, [page] { page->cmdStampaDiProva->Push(); }, [&c](const QString& pdf) {
      std::vector<Step> steps = c.pageSetup;
      steps.push_back(DialogDriver::PrintTo(pdf));
      return steps;
    });
    EXPECT_EQ(s.finestre, QStringList({"QPageSetupDialog", "QPrintDialog"}));
    ASSERT_TRUE(s.fileScritto);
    ASSERT_TRUE(s.pdf.errore.isEmpty()) << s.pdf.errore.toStdString();
    ASSERT_EQ(s.pdf.pagine.size(), 1u);
    ExpectPaper(s.pdf.pagine[0], cal.SchedinaLarghezza, cal.SchedinaAltezza, 1);
    // Every box of every panel has its mark (a letter of the title or of a
    // label may be as big as a mark too).
    const auto marks = Segni(pdflettura::Macchie(s.pdf.pagine[0].image, s.pdf.dpi), cal);
    QStringList missing;
    for (int panel = 1; panel <= 5; ++panel)
      for (int number = 1; number <= 90; ++number)
        if (!pdflettura::Trova(marks, Casella(cal, panel, number), kTolleranza))
          missing << QString("%1 on panel %2").arg(number).arg(panel);
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " boxes without their mark, e.g. "
                                   << missing.mid(0, 5).join(", ").toStdString();
    if (c.told) {
      ASSERT_EQ(s.messaggi.size(), 1);
      EXPECT_EQ(s.messaggi[0].title, "Prova di stampa schedina");
      EXPECT_EQ(s.messaggi[0].message,
                "La prova di stampa viene stampata sul formato della schedina (102,5 x 230 mm).");
    } else {
      EXPECT_TRUE(s.messaggi.isEmpty());
    }
  }
  w->cntImpStampa->cmdResetDefault->Push();
  w->cntImpStampa->cmdSalvaImpStampa->Push();
}

// The summary stays on A4, also when another paper is picked (and then it
// says so), and the white page line stands on the coloured band down to its
// lowest letters.
TEST(PrintDialogs, SummaryStaysOnA4WithThePageLineOnItsBand) {
  wMain* w = Program();
  const struct {
    const char* name;
    Step pageSetup;
    bool told;
  } cases[] = {
      {"prospetto_ok_ok", DialogDriver::Ok(), false},
      {"prospetto_a5_scelto", DialogDriver::Paper("A5"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    contSistemiSalvati* page = SistemaSelezionato(w);
    const Stampa s = Esegui(c.name, [page] { page->cmdStampaProspetto->Push(); }, [&c](const QString& pdf) {
      return std::vector<Step>{c.pageSetup, DialogDriver::PrintTo(pdf)};
    });
    ASSERT_TRUE(s.fileScritto);
    ASSERT_TRUE(s.pdf.errore.isEmpty()) << s.pdf.errore.toStdString();
    ASSERT_EQ(s.pdf.pagine.size(), 1u);
    ExpectPaper(s.pdf.pagine[0], 210, 297, 1);
    if (c.told) {
      ASSERT_EQ(s.messaggi.size(), 1);
      EXPECT_EQ(s.messaggi[0].message, "Il prospetto viene stampato su carta A4.");
    } else {
      EXPECT_TRUE(s.messaggi.isEmpty());
    }

    // Down the band's left end, just inside the frame: the band colour from
    // the top of the frame to at least 3 points below the page line's
    // baseline (36 points), where its letters end.
    const QImage& img = s.pdf.pagine[0].image;
    const double px = s.pdf.dpi / 72.0;  // pixels per point
    const QColor band = w->cColorBackground;
    auto isBand = [&](int x, int y) {
      const QColor p = img.pixelColor(x, y);
      return std::abs(p.red() - band.red()) < 40 && std::abs(p.green() - band.green()) < 40 &&
             std::abs(p.blue() - band.blue()) < 40;
    };
    int top = -1;
    const int x = img.width() / 2;
    for (int y = 0; y < img.height() / 4 && top < 0; ++y)
      if (isBand(x, y)) top = y;
    ASSERT_GE(top, 0) << "no band";
    int bottom = top;
    while (bottom + 1 < img.height() && isBand(x, bottom + 1)) ++bottom;
    EXPECT_GE((bottom + 1 - top) / px, 36 + 3) << "band height in points";
    EXPECT_LT((bottom + 1 - top) / px, 50) << "band height in points";
  }
}
