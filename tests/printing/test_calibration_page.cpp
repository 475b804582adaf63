// The print-settings page on a user database of its own: the form, the focus
// order and the mark each field shows on the slip picture, saving and loading
// with Italian decimals, refused values, a save that writes nothing, the
// reset, the test print, and the two arrangements by height.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include "UserDbFixture.h"
#include "CustButton.h"
#include "GuiTestSupport.h"
#include "PrintRecorder.h"
#include "printing/contImpStampante.h"
#include "Controlli.h"

namespace {

struct FieldRow {
  const char* name;
  int left, top;  // on the page, as the form places it
  const char* caption;
  int focusIndex;
  const char* factory;  // as loaded from the factory calibration
};
const FieldRow kFields[17] = {
    {"txtZoomX", 15, 53, "Zoom in larghezza (%)", 0, "1.0111"},
    {"txtZoomY", 275, 53, "Zoom in altezza (%)", 0, "1.0011"},
    {"txtOffsetX", 15, 114, "Offset dal lato sinistro (mm)", 13, "1.60"},
    {"txtOffsetY", 275, 114, "Offset dall'alto (mm)", 14, "1.30"},
    {"txtSchedLarg", 15, 193, "Larghezza schedina (mm)", 1, "99.0"},
    {"txtSchedAlt", 275, 193, "Altezza schedina (mm)", 2, "220.0"},
    {"txtColLarg", 15, 273, "Larghezza colonna (mm)", 3, "75.0"},
    {"txtColAlt", 275, 273, "Altezza colonna (mm)", 4, "22.5"},
    {"txtColIniX", 15, 334, "Distanza colonna lato sinistro (mm)", 5, "10.0"},
    {"txtColIniY", 275, 334, "Distanza colonna dall'alto (mm)", 6, "30.0"},
    {"txtColDistY", 15, 395, "Distanza tra le colonne (mm)", 7, "24.5"},
    {"txtMarcLarg", 15, 473, "Larghezza marcatore (mm)", 8, "2.90"},
    {"txtMarcAlt", 275, 473, "Altezza marcatore (mm)", 9, "1.70"},
    {"txtMarcIniX", 15, 534, "Inizio marcatore lato sinistro (mm)", 10, "1.40"},
    {"txtMarcIniY", 275, 534, "Inizio marcatore dall'alto (mm)", 10, "1.60"},
    {"txtMarcDistX", 15, 595, "Distanza marcatori orizzontale (mm)", 11, "4.95"},
    {"txtMarcDistY", 275, 595, "Distanza marcatori verticale (mm)", 12, "3.50"},
};

QLineEdit* Field(contImpStampante& page, const char* name) {
  return page.findChild<QLineEdit*>(QString::fromLatin1(name));
}

QRect OnPage(contImpStampante& page, QWidget* w) { return QRect(w->mapTo(&page, QPoint(0, 0)), w->size()); }

// The page as a window of its own that has the keyboard focus.
void ShowActive(contImpStampante& page) {
  page.show();
  page.activateWindow();
  QApplication::setActiveWindow(&page);
  ASSERT_TRUE(guitest::WaitUntil([&] { return page.isActiveWindow(); }, 3000));
}

// The page's captions: the labels "lbl5" to "lbl23".
QList<QLabel*> Etichette(const contImpStampante& p) {
  return p.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lbl\\d+$")));
}

void Focus(QLineEdit* field) {
  field->setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
}

class CalibrationPageTest : public UserDbTest {
 protected:
  void SetUp() override {
    UserDbTest::SetUp();
    page_ = std::make_unique<contImpStampante>();
    page_->ImpostaColori(QColor(0x4E, 0x9F, 0x43), QColor(0xFD, 0xC3, 0x00));
  }
  void TearDown() override {
    page_.reset();
    UserDbTest::TearDown();
  }
  contImpStampante& page() { return *page_; }
  std::unique_ptr<contImpStampante> page_;
};

// The black pixels of a mark drawn on a white canvas larger than the picture.
struct Ink {
  QRect box;       // bounding box of every black pixel
  int runsOnRow;   // separate black runs along row `row`
  int runsOnCol;   // separate black runs along column `col`
};
Ink Mark(qint64 index, int row, int col) {
  QImage img(320, 680, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter g(&img);
    contImpStampante::DisegnaSegno(g, index, 300, 660);
  }
  Ink ink{QRect(), 0, 0};
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) ink.box |= QRect(x, y, 1, 1);
  bool in = false;
  for (int x = 0; x < img.width(); ++x) {
    const bool black = qGray(img.pixel(x, row)) < 128;
    if (black && !in) ++ink.runsOnRow;
    in = black;
  }
  in = false;
  for (int y = 0; y < img.height(); ++y) {
    const bool black = qGray(img.pixel(col, y)) < 128;
    if (black && !in) ++ink.runsOnCol;
    in = black;
  }
  return ink;
}

}  // namespace

TEST_F(CalibrationPageTest, FormPlacesEveryControlWithItsCaption) {
  contImpStampante& p = page();
  EXPECT_EQ(p.size(), QSize(1260, 719));
  EXPECT_EQ(p.Stato().iCurrfocus, -1);
  for (const FieldRow& f : kFields) {
    SCOPED_TRACE(f.name);
    QLineEdit* t = Field(p, f.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(OnPage(p, t), QRect(f.left, f.top, 250, 28));
    EXPECT_EQ(t->text(), "0");
    EXPECT_EQ(t->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // Its caption stands right above it, inside the same frame.
    QLabel* caption = nullptr;
    for (QLabel* l : Etichette(p))
      if (l->text() == QString::fromUtf8(f.caption)) caption = l;
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(OnPage(p, caption), QRect(f.left, f.top - 28, 250, 28));
    EXPECT_EQ(caption->parentWidget(), t->parentWidget());
  }
  QList<int> indici;
  for (QLabel* l : Etichette(p)) indici << l->objectName().mid(3).toInt();
  std::sort(indici.begin(), indici.end());
  EXPECT_EQ(indici, (QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lbl5")->text(), "Impostazioni di stampa per schedine a 5 colonne");
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lbl5")->geometry(), QRect(5, 0, 400, 20));
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lbl23")->geometry(), QRect(1019, 20, 221, 411));
  EXPECT_TRUE(guitest::Controllo<QLabel>(p, "lbl23")->text().startsWith("Creare un nuovo formato di stampa"));
  EXPECT_TRUE(guitest::Controllo<QLabel>(p, "lbl23")->text().contains("- Margine in basso: 0 mm"));
  const struct {
    QWidget* w;
    QRect r;
  } fixed[] = {{guitest::Controllo<contImpStampanteFrame>(p, "rct0"), {5, 25, 690, 130}},  {guitest::Controllo<contImpStampanteFrame>(p, "rct1"), {5, 165, 690, 70}},        {guitest::Controllo<contImpStampanteFrame>(p, "rct2"), {5, 245, 690, 190}},
               {guitest::Controllo<contImpStampanteFrame>(p, "rct3"), {5, 445, 690, 190}}, {guitest::Controllo<CustButton>(p, "cmdSalvaImpStampa"), {5, 650, 225, 30}},
               {guitest::Controllo<CustButton>(p, "cmdStampaDiProva"), {242, 650, 220, 30}}, {guitest::Controllo<CustButton>(p, "cmdResetDefault"), {474, 650, 220, 30}},
               {guitest::Controllo<QLabel>(p, "lblLog"), {5, 679, 689, 28}},  {guitest::Controllo<QWidget>(p, "cnvSchedina"), {707, 20, 300, 660}}};
  for (const auto& f : fixed) EXPECT_EQ(f.w->geometry(), f.r) << f.w->objectName().toStdString();
  EXPECT_EQ(guitest::Controllo<CustButton>(p, "cmdSalvaImpStampa")->Caption(), "Salva impostazioni di stampa");
  EXPECT_EQ(guitest::Controllo<CustButton>(p, "cmdStampaDiProva")->Caption(), "Prova di stampa schedina");
  EXPECT_EQ(guitest::Controllo<CustButton>(p, "cmdResetDefault")->Caption(), "Reset parametri di default");
  for (CustButton* b : {guitest::Controllo<CustButton>(p, "cmdSalvaImpStampa"), guitest::Controllo<CustButton>(p, "cmdStampaDiProva"), guitest::Controllo<CustButton>(p, "cmdResetDefault")})
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(guitest::Controllo<QLabel>(p, "lblLog")->isVisibleTo(&p));
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblLog")->text(), "........");
  for (int i = 0; i < 4; ++i) {
    auto* f = guitest::Controllo<contImpStampanteFrame>(p, QStringLiteral("rct%1").arg(i));
    EXPECT_EQ(f->FillColor, QColor(0x4E, 0x9F, 0x43));
    EXPECT_EQ(f->BorderColorTopLeft, QColor(0xFD, 0xC3, 0x00));
    EXPECT_EQ(f->BorderColorBottomRight, QColor(0xFD, 0xC3, 0x00));
  }
}

// Tab goes through the fields in reading order, and each field gets the
// focus index of its mark; labels pressed change nothing.
TEST_F(CalibrationPageTest, TabOrderAndTheMarkOfEachField) {
  contImpStampante& p = page();
  ShowActive(p);
  Focus(Field(p, "txtZoomX"));
  std::vector<QString> order;
  std::vector<qint64> marks;
  for (int i = 0; i < 17; ++i) {
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr);
    order.push_back(f->objectName());
    marks.push_back(p.Stato().iCurrfocus);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(f, &tab);
    QCoreApplication::processEvents();
  }
  for (size_t i = 0; i < 17; ++i) {
    EXPECT_EQ(order[i], QString::fromLatin1(kFields[i].name));
    EXPECT_EQ(marks[i], kFields[i].focusIndex) << kFields[i].name;
  }

  Focus(Field(p, "txtColDistY"));
  ASSERT_EQ(p.Stato().iCurrfocus, 7);
  for (QLabel* l : Etichette(p)) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), l->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l, &press);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(p.Stato().iCurrfocus, 7);
  EXPECT_EQ(QApplication::focusWidget(), Field(p, "txtColDistY"));
  // Typing, loading and pressing a button keep the mark.
  Field(p, "txtColDistY")->setText("25");
  p.LoadSettings();
  EXPECT_EQ(p.Stato().iCurrfocus, 7);
}

TEST(SlipPreview, EachIndexDrawsItsMarkInsideThePicture) {
  const struct {
    qint64 index;
    QRect box;  // black pixels expected
    int row, runsOnRow, col, runsOnCol;
  } cases[] = {
      {0, QRect(QPoint(0, 0), QPoint(299, 659)), 100, 2, 50, 2},
      {1, QRect(QPoint(0, 25), QPoint(299, 40)), 32, 1, 150, 1},
      {2, QRect(QPoint(265, 0), QPoint(280, 659)), 300, 1, 272, 1},
      {3, QRect(QPoint(28, 70), QPoint(254, 85)), 77, 1, 100, 1},
      {4, QRect(QPoint(255, 85), QPoint(270, 150)), 100, 1, 262, 1},
      {5, QRect(QPoint(0, 85), QPoint(27, 100)), 92, 1, 10, 1},
      {6, QRect(QPoint(35, 0), QPoint(50, 85)), 40, 1, 42, 1},
      {7, QRect(QPoint(15, 84), QPoint(262, 159)), 120, 2, 21, 1},
      {8, QRect(QPoint(28, 86), QPoint(39, 89)), 88, 1, 30, 1},
      {9, QRect(QPoint(37, 86), QPoint(40, 95)), 90, 1, 38, 1},
      {10, QRect(QPoint(27, 84), QPoint(30, 87)), 85, 1, 28, 1},
      {13, QRect(QPoint(0, 0), QPoint(5, 659)), 300, 1, 3, 1},
      {14, QRect(QPoint(0, 0), QPoint(299, 5)), 3, 1, 150, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const Ink ink = Mark(c.index, c.row, c.col);
    EXPECT_EQ(ink.box, c.box);
    EXPECT_EQ(ink.runsOnRow, c.runsOnRow);
    EXPECT_EQ(ink.runsOnCol, c.runsOnCol);
  }
  // A row of 14 dots (not 15) and a column of 5 (not 6).
  const Ink row = Mark(11, 90, 42);
  EXPECT_EQ(row.runsOnRow, 14);
  EXPECT_EQ(row.box.top(), 89);
  EXPECT_EQ(row.box.left(), 40);
  EXPECT_NEAR(row.box.right(), 237.6 + 3, 1);
  const Ink column = Mark(12, 100, 34);
  EXPECT_EQ(column.runsOnCol, 5);
  EXPECT_EQ(column.box.top(), 95);
  EXPECT_EQ(column.box.left(), 33);
  EXPECT_NEAR(column.box.bottom(), 137 + 3, 1);
  // No mark before any field had the focus, nor for an index out of range.
  for (qint64 none : {-1LL, 15LL, 99LL, -7LL}) EXPECT_TRUE(Mark(none, 100, 100).box.isNull()) << none;
}

namespace {

// Types `text` over what a field holds, key by key as the player does.
void Type(QLineEdit* field, const QString& text) {
  Focus(field);
  field->selectAll();
  if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Delete);
  else QTest::keyClicks(field, text);
  ASSERT_EQ(field->text(), text);
}

}  // namespace

// The slip picture marks what the focused field measures and never its
// value: after "Salva" refused a 5 mm slip and 99.0 was typed back, the same
// picture, grabbed again, is the one the stored 99.0 showed, and it showed no
// 5 either. Nothing is saved meanwhile.
TEST_F(CalibrationPageTest, TheSlipPictureKeepsNothingOfARefusedValue) {
  contImpStampante& p = page();
  ShowActive(p);
  auto* canvas = guitest::Controllo<QWidget>(p, "cnvSchedina");
  p.LoadSettings();
  QLineEdit* larghezza = Field(p, "txtSchedLarg");
  Focus(larghezza);
  const QImage caricata = guitest::SaveArtifact(canvas, "printing", "schedina_larghezza_caricata.png");
  const QString prima = Dump("IM01_IMP_STAMPANTE");

  Type(larghezza, "5");
  {
    guitest::DialogCapture dialogs;
    guitest::Controllo<CustButton>(p, "cmdSalvaImpStampa")->Push();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].message, "\"Larghezza schedina (mm)\" deve essere tra 20 e 1000 mm.");
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), larghezza);
  EXPECT_TRUE(guitest::SaveArtifact(canvas, "printing", "schedina_larghezza_rifiutata.png") == caricata);

  Type(larghezza, "99.0");
  EXPECT_TRUE(guitest::SaveArtifact(canvas, "printing", "schedina_larghezza_riscritta.png") == caricata);
  EXPECT_EQ(Dump("IM01_IMP_STAMPANTE"), prima);

  // Another field's mark once it has the focus; back on the width, its own.
  Focus(Field(p, "txtSchedAlt"));
  EXPECT_TRUE(canvas->grab().toImage() != caricata);
  Focus(larghezza);
  EXPECT_TRUE(canvas->grab().toImage() == caricata);
}

// The fields are written with a decimal point whatever the language the
// program runs in: Italian, and languages that write a comma or group
// thousands.
TEST_F(CalibrationPageTest, FactoryValuesLoadWithADecimalPoint) {
  const QLocale prima;
  for (const QLocale& lingua : {QLocale(QLocale::Italian, QLocale::Italy), QLocale(QLocale::German, QLocale::Germany),
                                QLocale(QLocale::English, QLocale::UnitedStates)}) {
    SCOPED_TRACE(lingua.name().toStdString());
    QLocale::setDefault(lingua);
    contImpStampante& p = page();
    for (const FieldRow& f : kFields) Field(p, f.name)->clear();
    p.LoadSettings();
    for (const FieldRow& f : kFields) EXPECT_EQ(Field(p, f.name)->text(), QString::fromUtf8(f.factory)) << f.name;
    EXPECT_FALSE(guitest::Controllo<QLabel>(p, "lblLog")->isVisibleTo(&p));
  }
  QLocale::setDefault(prima);
}

// What is typed is stored rounded to the decimals each value keeps, and loads
// back with a decimal point; a comma or a point both mark the decimals typed.
TEST_F(CalibrationPageTest, SaveAndReloadWithEitherDecimalMark) {
  const struct {
    const char* field;
    const char* typed;
    double IM01_IMP_STAMPANTE::*column;
    double stored;
    const char* reloaded;
  } cases[] = {
      {"txtOffsetX", "1,5", &IM01_IMP_STAMPANTE::IM01_OFFSET_LEFT, 1.5, "1.50"},
      {"txtOffsetY", " -0,5 ", &IM01_IMP_STAMPANTE::IM01_OFFSET_TOP, -0.5, "-0.50"},
      {"txtSchedLarg", "99,37", &IM01_IMP_STAMPANTE::IM01_SCHED_LARGHEZZA, 99.37, "99.4"},
      {"txtSchedAlt", "219.5", &IM01_IMP_STAMPANTE::IM01_SCHED_ALTEZZA, 219.5, "219.5"},
      {"txtColLarg", "2,345", &IM01_IMP_STAMPANTE::IM01_COL_LARGHEZZA, 2.3, "2.3"},
      {"txtZoomX", "1,23457", &IM01_IMP_STAMPANTE::IM01_ZOOMX, 1.2346, "1.2346"},
      {"txtColIniY", "0", &IM01_IMP_STAMPANTE::IM01_COL_INI_Y, 0, "0.0"},
      {"txtMarcDistY", ",5", &IM01_IMP_STAMPANTE::IM01_MARC_DIST_Y, 0.5, "0.50"},
  };
  contImpStampante& p = page();
  p.LoadSettings();
  for (const auto& c : cases) Field(p, c.field)->setText(QString::fromUtf8(c.typed));
  guitest::DialogCapture dialogs;
  EXPECT_TRUE(p.SaveSettings());
  EXPECT_TRUE(dialogs.shown.isEmpty());
  EXPECT_TRUE(guitest::Controllo<QLabel>(p, "lblLog")->isVisibleTo(&p));
  EXPECT_TRUE(guitest::Controllo<QLabel>(p, "lblLog")->text().endsWith(" - Impostazioni salvate correttamente.")) << qPrintable(guitest::Controllo<QLabel>(p, "lblLog")->text());

  const auto stored = userDB::GetClass_IM01();
  ASSERT_TRUE(stored.has_value());
  for (const auto& c : cases) EXPECT_DOUBLE_EQ((*stored).*(c.column), c.stored) << c.field;
  EXPECT_DOUBLE_EQ(stored->IM01_ZOOMY, 1.0011);  // untouched fields keep their values

  for (const auto& f : kFields) Field(p, f.name)->setText("x");
  p.LoadSettings();
  for (const auto& c : cases) EXPECT_EQ(Field(p, c.field)->text(), QString::fromUtf8(c.reloaded)) << c.field;
  // Saving again without editing stores what the fields show.
  EXPECT_TRUE(p.SaveSettings());
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_SCHED_LARGHEZZA, 99.4);
}

// A field without a number, a size, zoom or pitch that is not above zero
// (also once rounded), or a slip no printer takes, is refused: nothing is
// stored and the field gets the focus.
TEST_F(CalibrationPageTest, RefusedValuesAreToldAndNothingIsStored) {
  const char* const range = "Le stampanti non prendono fogli più piccoli o più grandi. Nulla è stato salvato.";
  const struct {
    const char* field;
    const char* typed;
    const char* message;
    const char* explanation = nullptr;  // checked when given
  } cases[] = {
      {"txtZoomX", "abc", "\"Zoom in larghezza (%)\" non contiene un numero."},
      {"txtMarcLarg", "", "\"Larghezza marcatore (mm)\" non contiene un numero."},
      {"txtOffsetX", "12abc", "\"Offset dal lato sinistro (mm)\" non contiene un numero."},
      {"txtZoomY", "1,2,3", "\"Zoom in altezza (%)\" non contiene un numero."},
      {"txtMarcDistX", "1.234,5", "\"Distanza marcatori orizzontale (mm)\" non contiene un numero."},
      {"txtSchedLarg", "0", "\"Larghezza schedina (mm)\" deve essere tra 20 e 1000 mm.", range},
      {"txtSchedAlt", "-220", "\"Altezza schedina (mm)\" deve essere tra 20 e 1000 mm.", range},
      {"txtSchedAlt", "99999999999999999999", "\"Altezza schedina (mm)\" deve essere tra 20 e 1000 mm.", range},
      {"txtSchedAlt", "1000,01", "\"Altezza schedina (mm)\" deve essere tra 20 e 1000 mm.", range},
      {"txtSchedLarg", "19,99", "\"Larghezza schedina (mm)\" deve essere tra 20 e 1000 mm.", range},
      {"txtSchedLarg", "0,5", "\"Larghezza schedina (mm)\" deve essere tra 20 e 1000 mm.", range},
      {"txtColDistY", "0,04", "\"Distanza tra le colonne (mm)\" deve essere maggiore di zero."},
      {"txtZoomX", "0,00004", "\"Zoom in larghezza (%)\" deve essere maggiore di zero."},
      {"txtMarcAlt", "-0,5", "\"Altezza marcatore (mm)\" deve essere maggiore di zero."},
  };
  contImpStampante& p = page();
  ShowActive(p);
  const QString before = Dump("IM01_IMP_STAMPANTE");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field + std::string(" = ") + c.typed);
    p.LoadSettings();
    Field(p, c.field)->setText(QString::fromUtf8(c.typed));
    guitest::DialogCapture dialogs;
    EXPECT_FALSE(p.SaveSettings());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, "Impostazioni di stampa");
    EXPECT_EQ(dialogs.shown[0].message, QString::fromUtf8(c.message));
    if (c.explanation) {
      EXPECT_EQ(dialogs.shown[0].explanation, QString::fromUtf8(c.explanation));
    }
    EXPECT_EQ(Dump("IM01_IMP_STAMPANTE"), before);
    EXPECT_FALSE(guitest::Controllo<QLabel>(p, "lblLog")->isVisibleTo(&p));
    EXPECT_EQ(QApplication::focusWidget(), Field(p, c.field));
  }
  // The ends of the range are taken.
  p.LoadSettings();
  Field(p, "txtSchedLarg")->setText("20");
  Field(p, "txtSchedAlt")->setText("999,999");
  guitest::DialogCapture dialogs;
  EXPECT_TRUE(p.SaveSettings());
  EXPECT_TRUE(dialogs.shown.isEmpty());
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_SCHED_LARGHEZZA, 20);
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_SCHED_ALTEZZA, 1000);
}

TEST_F(CalibrationPageTest, ASaveThatWritesNoRowIsNoSuccessAndPrintsNothing) {
  Exec("CREATE TRIGGER swallow BEFORE UPDATE ON IM01_IMP_STAMPANTE BEGIN SELECT RAISE(IGNORE); END;");
  contImpStampante& p = page();
  p.LoadSettings();
  Field(p, "txtOffsetX")->setText("2,5");
  RecordingBackend backend(281, 624);
  guitest::DialogCapture dialogs;
  guitest::Controllo<CustButton>(p, "cmdStampaDiProva")->Push();
  EXPECT_TRUE(backend.jobs.empty());
  ASSERT_EQ(dialogs.shown.size(), 1);
  EXPECT_EQ(dialogs.shown[0].message, "Impostazioni non salvate.");
  EXPECT_TRUE(guitest::Controllo<QLabel>(p, "lblLog")->isVisibleTo(&p));
  EXPECT_FALSE(guitest::Controllo<QLabel>(p, "lblLog")->text().contains("salvate correttamente")) << qPrintable(guitest::Controllo<QLabel>(p, "lblLog")->text());
  EXPECT_EQ(Field(p, "txtOffsetX")->text(), "2,5");  // what was typed stays
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_OFFSET_LEFT, 1.6);
}

TEST_F(CalibrationPageTest, ResetFillsTheFactoryValuesAndStoresNothing) {
  IM01_IMP_STAMPANTE mine = userDB::ImpostazioniDiFabbrica();
  mine.IM01_ZOOMX = 1.05;
  mine.IM01_COL_DIST_Y = 25;
  bool ok = false;
  userDB::Update_IM01(mine, &ok);
  ASSERT_TRUE(ok);
  contImpStampante& p = page();
  p.LoadSettings();
  EXPECT_EQ(Field(p, "txtZoomX")->text(), "1.0500");
  const QString before = Dump("IM01_IMP_STAMPANTE");
  guitest::Controllo<CustButton>(p, "cmdResetDefault")->Push();
  for (const FieldRow& f : kFields) EXPECT_EQ(Field(p, f.name)->text(), QString::fromUtf8(f.factory)) << f.name;
  EXPECT_EQ(Dump("IM01_IMP_STAMPANTE"), before);
  EXPECT_FALSE(guitest::Controllo<QLabel>(p, "lblLog")->isVisibleTo(&p));
  // Leaving without saving: the stored values come back.
  p.LoadSettings();
  EXPECT_EQ(Field(p, "txtColDistY")->text(), "25.0");
}

// The test-print button saves first, and the page printed shows what was
// just saved; cancelling the print keeps the save.
TEST_F(CalibrationPageTest, TestPrintSavesThenDrawsTheMarksOfWhatWasSaved) {
  contImpStampante& p = page();
  p.LoadSettings();
  Field(p, "txtOffsetX")->setText("2,5");
  Field(p, "txtZoomY")->setText("1,0111");
  RecordingBackend backend(281, 624);
  guitest::DialogCapture dialogs;
  guitest::Controllo<CustButton>(p, "cmdStampaDiProva")->Push();
  ASSERT_EQ(backend.recorders.size(), 1u);
  EXPECT_TRUE(dialogs.shown.isEmpty());
  const PrintRecorder& rec = *backend.recorders[0];
  EXPECT_EQ(rec.Of(DrawOp::Kind::Oval).size(), 450u);
  EXPECT_EQ(rec.Of(DrawOp::Kind::Rect).size(), 5u);
  const DrawOp* title = rec.Text("Test di stampa");
  ASSERT_NE(title, nullptr);
  const double sx = 281 / 99.0 * 1.0111, sy = 624 / 220.0 * 1.0111;
  EXPECT_NEAR(title->x, sx * (2.5 + 15), 1e-9);
  EXPECT_NEAR(title->y, sy * (1.3 + 26), 1e-9);
  EXPECT_NEAR(rec.Of(DrawOp::Kind::Oval)[0].x, sx * (2.5 + 10 + 1.4), 1e-9);

  backend.cancel = true;
  Field(p, "txtOffsetX")->setText("3");
  guitest::Controllo<CustButton>(p, "cmdStampaDiProva")->Push();
  EXPECT_EQ(backend.recorders.size(), 1u);
  EXPECT_DOUBLE_EQ(userDB::GetClass_IM01()->IM01_OFFSET_LEFT, 3.0);
}

TEST_F(CalibrationPageTest, AnUnreadableCalibrationLeavesTheFieldsAndSaysSo) {
  contImpStampante& p = page();
  p.LoadSettings();
  Field(p, "txtZoomX")->setText("1,5");
  Exec("drop table IM01_IMP_STAMPANTE");
  p.LoadSettings();
  EXPECT_EQ(Field(p, "txtZoomX")->text(), "1,5");
  EXPECT_EQ(Field(p, "txtZoomY")->text(), "1.0011");
  EXPECT_TRUE(guitest::Controllo<QLabel>(p, "lblLog")->isVisibleTo(&p));
  EXPECT_EQ(guitest::Controllo<QLabel>(p, "lblLog")->text(),
            "Impossibile leggere le impostazioni di stampa: il database non ha la struttura attesa (manca una "
            "tabella o una colonna).");
}

// Full arrangement of the frames from 681 pixels up, compact at 680 and
// below; the way back restores the form exactly. At the design width and
// from 707 pixels up the buttons stand in their row under the frames and the
// log line under them, where the form puts them; on a shorter page the
// picture shrinks to stay whole, the buttons stand in a column under the
// help text's last line (at 485 at the latest), and the log line under them,
// as wide as the help text, with the room down to the page's bottom.
TEST_F(CalibrationPageTest, FramesAndButtonsFollowThePageHeight) {
  const std::vector<QRect> full = {{5, 25, 690, 130}, {5, 165, 690, 70}, {5, 245, 690, 190}, {5, 445, 690, 190}};
  const std::vector<QRect> compact = {{5, 25, 690, 125}, {5, 155, 690, 65}, {5, 225, 690, 185}, {5, 415, 690, 185}};
  const std::vector<QRect> riga = {{5, 650, 225, 30}, {242, 650, 220, 30}, {474, 650, 220, 30}};
  contImpStampante& p = page();
  auto frames = [&p] {
    std::vector<QRect> out;
    for (const char* nome : {"rct0", "rct1", "rct2", "rct3"})
      out.push_back(guitest::Controllo<contImpStampanteFrame>(p, nome)->geometry());
    return out;
  };
  auto buttons = [&p] {
    std::vector<QRect> out;
    for (const char* nome : {"cmdSalvaImpStampa", "cmdStampaDiProva", "cmdResetDefault"})
      out.push_back(guitest::Controllo<CustButton>(p, nome)->geometry());
    return out;
  };
  const struct {
    int width, height;
    bool full, inRiga;
    int schedLargTop, colDistYTop, marcDistYTop;
    QRect slip;
  } steps[] = {{1260, 719, true, true, 193, 395, 595, {707, 20, 300, 660}},
               {1300, 707, true, true, 193, 395, 595, {707, 20, 300, 660}},
               {1260, 681, true, false, 193, 395, 595, {707, 20, 300, 660}},
               {1260, 680, false, false, 183, 375, 565, {707, 20, 300, 660}},
               {1260, 605, false, false, 183, 375, 565, {707, 20, 266, 585}},
               {1100, 605, false, false, 183, 375, 565, {547, 20, 266, 585}},
               {1260, 719, true, true, 193, 395, 595, {707, 20, 300, 660}}};
  p.show();  // a hidden page gets its resize events when shown
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    p.resize(s.width, s.height);
    // Narrower than the design width, the frames give up as much of their
    // empty right part.
    std::vector<QRect> want = s.full ? full : compact;
    for (QRect& r : want) r.setWidth(690 - std::max(0, 1260 - s.width));
    EXPECT_EQ(frames(), want);
    EXPECT_EQ(OnPage(p, Field(p, "txtSchedLarg")).top(), s.schedLargTop);
    EXPECT_EQ(OnPage(p, Field(p, "txtColDistY")).top(), s.colDistYTop);
    EXPECT_EQ(OnPage(p, Field(p, "txtMarcDistY")).top(), s.marcDistYTop);
    EXPECT_EQ(OnPage(p, Field(p, "txtZoomX")).top(), 53);
    EXPECT_EQ(guitest::Controllo<QWidget>(p, "cnvSchedina")->geometry(), s.slip);
    // The help text follows the right edge, 12 right of the picture.
    const int helpLeft = s.slip.right() + 13;
    // Over the column of buttons, as high as its lines.
    auto* help = guitest::Controllo<QLabel>(p, "lbl23");
    const int alta = s.inRiga ? 411 : std::min(411, help->heightForWidth(s.width - 20 - helpLeft));
    EXPECT_EQ(help->geometry(), QRect(helpLeft, 20, s.width - 20 - helpLeft, alta));
    const QRect log = guitest::Controllo<QLabel>(p, "lblLog")->geometry();
    const std::vector<QRect> b = buttons();
    if (s.inRiga) {
      EXPECT_EQ(b, riga);
      EXPECT_EQ(log, QRect(5, 679, s.width - 20 - 5 - 546, 28));
      continue;
    }
    // A column under the help text's last line, 10 apart.
    EXPECT_GT(b[0].top(), help->geometry().bottom());
    EXPECT_LE(b[0].top(), 485);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(b[i], QRect(helpLeft, b[0].top() + static_cast<int>(i) * 40, 210, 30)) << i;
    }
    // The log line under the last button, as wide as the help text.
    EXPECT_EQ(log, QRect(helpLeft, b[2].bottom() + 11, help->width(), 28));
    EXPECT_LE(log.bottom(), s.height - 1);
  }
}
