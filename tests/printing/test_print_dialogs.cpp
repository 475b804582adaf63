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
#include <QRadioButton>

#include "PrintPath.h"
#include "printing/contImpStampante.h"
#include "Controlli.h"

namespace {

using namespace printpath;
using Step = DialogDriver::Step;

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
         return std::vector<Step>{DialogDriver::Ok(), DialogDriver::OpenProperties(pdf, DialogDriver::PrintTo(pdf)),
                                  DialogDriver::Ok()};
       },
       false},
      {"schedine_a4_nelle_proprieta",
       [](const QString& pdf) {
         return std::vector<Step>{DialogDriver::Ok(), DialogDriver::OpenProperties(pdf, DialogDriver::PrintTo(pdf)),
                                  DialogDriver::Paper("A4")};
       },
       true},
      {"schedine_a4_ovunque",
       [](const QString& pdf) {
         return std::vector<Step>{DialogDriver::Paper("A4"),
                                  DialogDriver::OpenProperties(pdf, DialogDriver::PrintTo(pdf)),
                                  DialogDriver::Paper("A4")};
       },
       true},
  };
  return cases;
}

}  // namespace

TEST(PrintDialogs, SlipsLandOnTheSlipWhateverPaperTheDialogsHold) {
  wMain* w = guitest::StartProgramActive();
  for (const CasoCarta& c : CasiCarta()) {
    SCOPED_TRACE(c.name);
    contSistemiSalvati* page = SistemaSelezionato(w);
    const Stampa s = Esegui(c.name, [page] { guitest::Controllo<CustButton>(page, "cmdStampaSistema")->Push(); }, c.steps);
    EXPECT_TRUE(s.inattese.isEmpty()) << s.inattese.join(", ").toStdString();
    ASSERT_GE(s.finestre.size(), 2);
    EXPECT_EQ(s.finestre.first(), "QPageSetupDialog");
    EXPECT_EQ(s.finestre[1], "QPrintDialog");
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
  wMain* w = guitest::StartProgramActive();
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
      {"schedine", [w] { guitest::Controllo<CustButton>(SistemaSelezionato(w), "cmdStampaSistema")->Push(); }, true, 99, 220},
      {"prova_di_stampa",
       [w] {
         w->cmdTestStampa_Action();
         guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdStampaDiProva")->Push();
       },
       true, 99, 220},
      {"prospetto", [w] { guitest::Controllo<CustButton>(SistemaSelezionato(w), "cmdStampaProspetto")->Push(); }, false, 210, 297},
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
          DialogDriver::Grabbed("dialogo_stampa_" + name + ".png",
                                DialogDriver::OpenProperties({}, DialogDriver::Cancel())),
          DialogDriver::Grabbed("dialogo_proprieta_stampante_" + name + ".png", [&](QWidget* d) {
            read(properties)(d);
            DialogDriver::Cancel()(d);
          })};
    });
    EXPECT_FALSE(s.fileScritto);
    for (const Shown* shown : {&setup, &properties}) {
      EXPECT_EQ(shown->custom, c.custom);
      if (!c.custom) {
        EXPECT_EQ(shown->paper, "A4");
      }
      EXPECT_NEAR(shown->width, c.width, 0.01);
      EXPECT_NEAR(shown->height, c.height, 0.01);
      EXPECT_TRUE(shown->portrait);
    }
  }
}

TEST(PrintDialogs, CancellingEitherDialogPrintsNothingAndSaysNothing) {
  wMain* w = guitest::StartProgramActive();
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
    const Stampa s = Esegui(c.name, [page] { guitest::Controllo<CustButton>(page, "cmdStampaSistema")->Push(); },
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
  wMain* w = guitest::StartProgramActive();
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
    contImpStampante* page = w->cntImpStampa();
    guitest::Controllo<CustButton>(page, "cmdResetDefault")->Push();
    for (const auto& [field, text] : c.typed) DialogDriver::Type(page, field, QString::fromLatin1(text));
    mStampa::Calibrazione cal;
    for (const auto& [field, text] : c.typed) {
      const double v = QString::fromLatin1(text).toDouble();
      if (QByteArray(field) == "txtSchedLarg") cal.IM01_SCHED_LARGHEZZA = v;
      if (QByteArray(field) == "txtSchedAlt") cal.IM01_SCHED_ALTEZZA = v;
      if (QByteArray(field) == "txtOffsetX") cal.IM01_OFFSET_LEFT = v;
    }
    const Stampa s = Esegui(c.name, [page] { guitest::Controllo<CustButton>(page, "cmdStampaDiProva")->Push(); }, [&c](const QString& pdf) {
      std::vector<Step> steps = c.pageSetup;
      steps.push_back(DialogDriver::PrintTo(pdf));
      return steps;
    });
    EXPECT_EQ(s.finestre, QStringList({"QPageSetupDialog", "QPrintDialog"}));
    ASSERT_TRUE(s.fileScritto);
    ASSERT_TRUE(s.pdf.errore.isEmpty()) << s.pdf.errore.toStdString();
    ASSERT_EQ(s.pdf.pagine.size(), 1u);
    ExpectPaper(s.pdf.pagine[0], cal.IM01_SCHED_LARGHEZZA, cal.IM01_SCHED_ALTEZZA, 1);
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
  guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdResetDefault")->Push();
  guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdSalvaImpStampa")->Push();
}

// The summary stays on A4, also when another paper is picked (and then it
// says so), and the white page line stands on the coloured band down to its
// lowest letters.
TEST(PrintDialogs, SummaryStaysOnA4WithThePageLineOnItsBand) {
  wMain* w = guitest::StartProgramActive();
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
    const Stampa s = Esegui(c.name, [page] { guitest::Controllo<CustButton>(page, "cmdStampaProspetto")->Push(); }, [&c](const QString& pdf) {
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
    const QColor band = w->Stato().cColorBackground;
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
