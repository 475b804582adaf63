// Play slips and the printer's test page: where every mark lands, where a new
// slip begins, numbers that have no mark, jobs with nothing to print, a
// calibration that cannot place marks, and the same drawing in a PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QWidget>
#include <cmath>
#include <map>

#include "UserDbFixture.h"
#include "ColumnSupport.h"
#include "GuiTestSupport.h"
#include "PdfLettura.h"
#include "PrintRecorder.h"
#include "printing/mStampa.h"

namespace {

using testsupport::Col;

// Column c (from 1) holds c, c + 15, ..., so each column is told apart by its
// first number and every number lies in its own row.
std::vector<ClsColonna> Columns(int count) {
  std::vector<ClsColonna> out;
  for (int c = 1; c <= count; ++c) out.push_back(Col(c, {c, c + 15, c + 30, c + 45, c + 60, c + 75}));
  return out;
}

// A slip page of 99 x 220 mm in points.
constexpr int kPW = 281;
constexpr int kPH = 624;

// The number and panel an oval stands for, read back from its corner with
// the factory calibration.
struct Mark {
  int panel;
  int number;
};
Mark Decode(const DrawOp& op, int pw = kPW, int ph = kPH) {
  const double sx = pw / 99.0 * 1.0111;
  const double sy = ph / 220.0 * 1.0011;
  const double xmm = op.x / sx - 13.0;
  const double ymm = op.y / sy - 32.9;
  const int p = static_cast<int>(std::lround(xmm / 4.95)) + 1;
  const int k = static_cast<int>(std::floor((ymm + 1.0) / 24.5)) + 1;
  const int r = static_cast<int>(std::lround((ymm - (k - 1) * 24.5) / 3.5)) + 1;
  return {k, 15 * (r - 1) + p};
}

// Page by page, the first number of the column in each panel.
std::vector<std::map<int, int>> PanelsByPage(const PrintRecorder& rec) {
  std::vector<std::map<int, int>> pages(static_cast<size_t>(rec.pages));
  for (const DrawOp& op : rec.Of(DrawOp::Kind::Oval)) {
    const Mark m = Decode(op);
    auto& panels = pages[static_cast<size_t>(op.page - 1)];
    if (!panels.count(m.panel) || m.number < panels[m.panel]) panels[m.panel] = m.number;
  }
  return pages;
}

void ExpectNear(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

}  // namespace

TEST(SlipGeometry, MarkPositionAndRowOfEveryKindOfNumber) {
  const struct {
    qint64 n, pos, row;
  } cases[] = {{1, 1, 1},  {15, 15, 1}, {16, 1, 2},  {30, 15, 2}, {31, 1, 3},  {46, 1, 4},  {61, 1, 5},
               {76, 1, 6}, {90, 15, 6}, {45, 15, 3}, {38, 8, 3},  {0, 0, 0},   {91, 0, 0},  {-1, 0, 0},
               {-15, 0, 0}, {105, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(mStampa::GetPosXX(c.n), c.pos);
    EXPECT_EQ(mStampa::GetPosYY(c.n), c.row);
  }
}

TEST(SlipPrinting, MarksOfTheFirstAndLastNumberFollowTheFactoryCalibration) {
  PrintRecorder rec(kPW, kPH);
  const mStampa::Calibrazione cal;
  std::vector<ClsColonna> cols = Columns(4);
  cols.push_back(Col(5, {2, 90, 3, 4, 5, 6}));
  mStampa::DisegnaSchedine(rec, cal, cols, 1, true);
  const auto ovals = rec.Of(DrawOp::Kind::Oval);
  ASSERT_EQ(ovals.size(), 30u);
  EXPECT_EQ(rec.pages, 1);

  const double sx = kPW / 99.0 * 1.0111;
  const double sy = kPH / 220.0 * 1.0011;
  // Number 1, panel 1: the first oval drawn.
  ExpectNear(ovals[0].x, sx * 13, "x of 1");
  ExpectNear(ovals[0].y, sy * 32.9, "y of 1");
  ExpectNear(ovals[0].w, sx * 2.9, "width");
  ExpectNear(ovals[0].h, sy * 1.7, "height");
  // Number 90, panel 5: the second number of the fifth column.
  ExpectNear(ovals[25].x, sx * (13 + 14 * 4.95), "x of 90");
  ExpectNear(ovals[25].y, sy * (32.9 + 4 * 24.5 + 5 * 3.5), "y of 90");
  for (const DrawOp& op : ovals) EXPECT_EQ(op.color, QColor(Qt::black));
}

// Where a new slip begins: one slip a page, five columns a slip, no empty
// page at the end, and only the first slip when `all` is false.
TEST(SlipPrinting, ColumnsGoFiveToASlipFromTheFirstColumnAsked) {
  const struct {
    int columns;
    qint64 first;
    bool all;
    std::vector<std::map<int, int>> pages;  // panel -> first number of its column
  } cases[] = {
      {7, 1, true, {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {{1, 6}, {2, 7}}}},
      {10, 1, true, {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {{1, 6}, {2, 7}, {3, 8}, {4, 9}, {5, 10}}}},
      {5, 1, false, {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}}},
      {7, 4, false, {{{1, 4}, {2, 5}, {3, 6}, {4, 7}}}},
      {12, 1, false, {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}}},
      {11, 3, true, {{{1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}}, {{1, 8}, {2, 9}, {3, 10}, {4, 11}}}},
      {1, 1, true, {{{1, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " columns from " << c.first << (c.all ? " all" : " one slip"));
    PrintRecorder rec(kPW, kPH);
    mStampa::DisegnaSchedine(rec, mStampa::Calibrazione{}, Columns(c.columns), c.first, c.all);
    EXPECT_EQ(PanelsByPage(rec), c.pages);
    // Every number of every printed column has its own mark.
    size_t expected = 0;
    for (const auto& p : c.pages) expected += 6 * p.size();
    EXPECT_EQ(rec.Of(DrawOp::Kind::Oval).size(), expected);
  }
}

// The pages counted before the slips are drawn (the question of a large
// print) are the pages drawn.
TEST(SlipPrinting, PagesCountedBeforeDrawingAreThePagesDrawn) {
  const struct {
    int columns;
    qint64 first;
    bool all;
  } cases[] = {{1, 1, true}, {5, 1, true}, {6, 1, true}, {10, 1, true}, {11, 3, true}, {12, 1, false}, {7, 4, true},
               {7, 7, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " columns from " << c.first << (c.all ? " all" : " one slip"));
    PrintRecorder rec(kPW, kPH);
    mStampa::DisegnaSchedine(rec, {}, Columns(c.columns), c.first, c.all);
    EXPECT_EQ(mStampa::PagineSchedine(c.columns, c.first, c.all), rec.pages);
  }
  EXPECT_EQ(mStampa::PagineSchedine(5245786, 1, true), 1049158);
  EXPECT_EQ(mStampa::PagineSchedine(3, 4, true), 0);
}

TEST(SlipPrinting, DoublingThePageWidthDoublesEveryXAndKeepsEveryY) {
  PrintRecorder narrow(kPW, kPH), wide(2 * kPW, kPH);
  mStampa::DisegnaSchedine(narrow, {}, Columns(5), 1, true);
  mStampa::DisegnaSchedine(wide, {}, Columns(5), 1, true);
  const auto a = narrow.Of(DrawOp::Kind::Oval), b = wide.Of(DrawOp::Kind::Oval);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ExpectNear(b[i].x, 2 * a[i].x, "x");
    ExpectNear(b[i].w, 2 * a[i].w, "w");
    ExpectNear(b[i].y, a[i].y, "y");
    ExpectNear(b[i].h, a[i].h, "h");
  }
}

TEST(SlipPrinting, NumbersOutsideOneToNinetyAreNotMarked) {
  PrintRecorder rec(kPW, kPH);
  mStampa::DisegnaSchedine(rec, {}, {Col(1, {0, 1, 91, -5, 45, 90})}, 1, true);
  std::vector<int> marked;
  for (const DrawOp& op : rec.Of(DrawOp::Kind::Oval)) marked.push_back(Decode(op).number);
  EXPECT_EQ(marked, (std::vector<int>{1, 45, 90}));
}

using SlipJobTest = UserDbTest;

TEST_F(SlipJobTest, NothingToPrintIsToldAndNoDialogOpens) {
  const struct {
    int columns;
    qint64 first;
  } cases[] = {{0, 1}, {3, 4}, {3, 0}, {3, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " columns from " << c.first);
    RecordingBackend backend(kPW, kPH);
    guitest::DialogCapture dialogs;
    mStampa::VirtualRidotte() = ColonneCompatte::Condividi(Columns(c.columns));
    mStampa::StampaSchedine(c.first, true);
    EXPECT_TRUE(backend.jobs.empty());
    EXPECT_EQ(dialogs.Messages(), QStringList{"Non ci sono colonne da stampare."});
  }
}

TEST_F(SlipJobTest, EveryJobUsesTheLastSavedCalibrationEvenWhenCancelled) {
  IM01_IMP_STAMPANTE p = userDB::ImpostazioniDiFabbrica();
  p.IM01_OFFSET_LEFT = 3.25;
  p.IM01_ZOOMX = 1.02;
  bool ok = false;
  userDB::Update_IM01(p, &ok);
  ASSERT_TRUE(ok);
  mStampa::Impostazioni() = mStampa::Calibrazione{};

  RecordingBackend backend(kPW, kPH);
  backend.cancel = true;
  guitest::DialogCapture dialogs;
  QWidget owner;
  mStampa::wVirtualPrint() = &owner;
  mStampa::VirtualRidotte() = ColonneCompatte::Condividi(Columns(3));
  mStampa::StampaSchedine(1, true);
  EXPECT_DOUBLE_EQ(mStampa::Impostazioni().IM01_OFFSET_LEFT, 3.25);
  EXPECT_TRUE(dialogs.shown.isEmpty());
  ASSERT_EQ(backend.jobs.size(), 1u);
  EXPECT_TRUE(backend.recorders.empty());
  const mStampa::PrintJob& job = backend.jobs[0];
  EXPECT_EQ(job.proprietarioImpostaPagina, &owner);
  EXPECT_EQ(job.proprietarioStampa, &owner);
  EXPECT_TRUE(job.paginaIntera);
  EXPECT_NEAR(job.carta.size(QPageSize::Millimeter).width(), 99, 1e-9);
  EXPECT_NEAR(job.carta.size(QPageSize::Millimeter).height(), 220, 1e-9);

  backend.cancel = false;
  mStampa::StampaSchedine(1, true);
  ASSERT_TRUE(FineStampa());
  ASSERT_EQ(backend.recorders.size(), 1u);
  const auto ovals = backend.recorders[0]->Of(DrawOp::Kind::Oval);
  ASSERT_EQ(ovals.size(), 18u);
  ExpectNear(ovals[0].x, kPW / 99.0 * 1.02 * (3.25 + 10 + 1.4), "x of the first mark");
  mStampa::wVirtualPrint() = nullptr;
}

TEST_F(SlipJobTest, LoadSettingsCopiesTheStoredValuesAsTheyAre) {
  Exec("update IM01_IMP_STAMPANTE set IM01_ZOOMX = 1.23456789, IM01_OFFSET_TOP = 0, IM01_MARC_DIST_Y = 3.14159 "
       "where IM01_ID = 1");
  mStampa::Impostazioni() = mStampa::Calibrazione{};
  ASSERT_TRUE(mStampa::LoadSettings());
  EXPECT_DOUBLE_EQ(mStampa::Impostazioni().IM01_ZOOMX, 1.23456789);
  EXPECT_DOUBLE_EQ(mStampa::Impostazioni().IM01_OFFSET_TOP, 0.0);
  EXPECT_DOUBLE_EQ(mStampa::Impostazioni().IM01_MARC_DIST_Y, 3.14159);
  EXPECT_DOUBLE_EQ(mStampa::Impostazioni().IM01_SCHED_ALTEZZA, 220);

  // Unreadable: the values stay, and a job stops with a message.
  Exec("drop table IM01_IMP_STAMPANTE");
  EXPECT_FALSE(mStampa::LoadSettings());
  EXPECT_DOUBLE_EQ(mStampa::Impostazioni().IM01_ZOOMX, 1.23456789);
  RecordingBackend backend(kPW, kPH);
  guitest::DialogCapture dialogs;
  mStampa::VirtualRidotte() = ColonneCompatte::Condividi(Columns(2));
  mStampa::StampaSchedine(1, true);
  mStampa::AvviaTestDiStampa();
  EXPECT_TRUE(backend.jobs.empty());
  EXPECT_EQ(dialogs.Messages(), QStringList({"Impossibile leggere le impostazioni di stampa.",
                                             "Impossibile leggere le impostazioni di stampa."}));
  mStampa::Impostazioni() = mStampa::Calibrazione{};
}

// A stored size, zoom or pitch of 0 or below, or a slip no printer takes (an
// old database, a hand edit) cannot place marks: no division by it, no
// dialog, no job on A4 in its place, a message instead.
TEST_F(SlipJobTest, AStoredCalibrationThatCannotPlaceMarksIsRefused) {
  const struct {
    const char* column;
    const char* value;
    const char* caption;
  } cases[] = {{"IM01_SCHED_LARGHEZZA", "0", "\"Larghezza schedina (mm)\" deve essere tra 20 e 1000 mm"},
               {"IM01_SCHED_ALTEZZA", "-220", "\"Altezza schedina (mm)\" deve essere tra 20 e 1000 mm"},
               {"IM01_SCHED_ALTEZZA", "1e20", "\"Altezza schedina (mm)\" deve essere tra 20 e 1000 mm"},
               {"IM01_ZOOMY", "0", "\"Zoom in altezza (%)\" deve essere maggiore di zero"},
               {"IM01_MARC_DIST_X", "0", "Distanza marcatori orizzontale (mm)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    Exec(QString("update IM01_IMP_STAMPANTE set %1 = %2 where IM01_ID = 1").arg(c.column, c.value));
    RecordingBackend backend(kPW, kPH);
    guitest::DialogCapture dialogs;
    mStampa::VirtualRidotte() = ColonneCompatte::Condividi(Columns(2));
    mStampa::StampaSchedine(1, true);
    mStampa::AvviaTestDiStampa();
    EXPECT_TRUE(backend.jobs.empty());
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].message, "Le impostazioni di stampa non sono valide.");
    EXPECT_TRUE(dialogs.shown[1].explanation.contains(QString::fromUtf8(c.caption)))
        << qPrintable(dialogs.shown[1].explanation);
    Exec("delete from IM01_IMP_STAMPANTE");  // the factory row comes back below
    bool ok = false;
    userDB::Update_IM01(userDB::ImpostazioniDiFabbrica(), &ok);
    ASSERT_TRUE(ok);
  }
  mStampa::Impostazioni() = mStampa::Calibrazione{};
}

TEST(TestPage, TitleLabelsOutlinesAndEveryMarkOfTheFactoryCalibration) {
  PrintRecorder rec(kPW, kPH);
  mStampa::DisegnaTestDiStampa(rec, mStampa::Calibrazione{});
  const double sx = kPW / 99.0 * 1.0111;
  const double sy = kPH / 220.0 * 1.0011;
  EXPECT_EQ(rec.pages, 1);
  const auto texts = rec.Of(DrawOp::Kind::Text);
  const auto rects = rec.Of(DrawOp::Kind::Rect);
  const auto ovals = rec.Of(DrawOp::Kind::Oval);
  ASSERT_EQ(texts.size(), 6u);
  ASSERT_EQ(rects.size(), 5u);
  ASSERT_EQ(ovals.size(), 450u);

  EXPECT_EQ(texts[0].text, "Test di stampa");
  ExpectNear(texts[0].x, sx * 16.6, "title x");
  ExpectNear(texts[0].y, sy * 27.3, "title baseline");
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const DrawOp& label = texts[static_cast<size_t>(k)];
    EXPECT_EQ(label.text, "C" + QString::number(k));
    ExpectNear(label.x, sx * 3.6, "label x");
    ExpectNear(label.y, sy * (31.3 + (k - 1) * 24.5 + 5), "label baseline");
    const DrawOp& box = rects[static_cast<size_t>(k - 1)];
    ExpectNear(box.x, sx * 11.6, "outline x");
    ExpectNear(box.y, sy * (31.3 + (k - 1) * 24.5), "outline top");
    ExpectNear(box.w, sx * 75, "outline width");
    ExpectNear(box.h, sy * 22.5, "outline height");
  }
  ExpectNear(rects[4].y, sy * 129.3, "panel 5 top");
  ExpectNear(ovals[0].x, sx * 13, "first oval x");
  ExpectNear(ovals[0].y, sy * 32.9, "first oval y");

  // The ovals are exactly the marks slips get for 1 to 90 in each panel.
  std::map<std::pair<int, int>, int> seen;
  for (const DrawOp& op : ovals) {
    const Mark m = Decode(op);
    ++seen[{m.panel, m.number}];
  }
  EXPECT_EQ(seen.size(), 450u);
  EXPECT_EQ(seen.begin()->first, std::make_pair(1, 1));
  EXPECT_EQ(seen.rbegin()->first, std::make_pair(5, 90));
}

TEST(TestPage, AnotherVerticalZoomScalesEveryYAndNoX) {
  mStampa::Calibrazione a, b;
  b.IM01_ZOOMY = 1.0111;
  PrintRecorder ra(kPW, kPH), rb(kPW, kPH);
  mStampa::DisegnaTestDiStampa(ra, a);
  mStampa::DisegnaTestDiStampa(rb, b);
  ASSERT_EQ(ra.ops.size(), rb.ops.size());
  const double f = 1.0111 / 1.0011;
  for (size_t i = 0; i < ra.ops.size(); ++i) {
    ExpectNear(rb.ops[i].x, ra.ops[i].x, "x");
    ExpectNear(rb.ops[i].y, ra.ops[i].y * f, "y");
    if (ra.ops[i].kind != DrawOp::Kind::Text) ExpectNear(rb.ops[i].h, ra.ops[i].h * f, "height");
  }
}

using TestPageJobTest = UserDbTest;

TEST_F(TestPageJobTest, PageSetupIsFreeStandingAndWorksWithNoSystem) {
  RecordingBackend backend(kPW, kPH);
  guitest::DialogCapture dialogs;
  mStampa::VirtualRidotte() = {};
  mStampa::wVirtualPrint() = nullptr;
  mStampa::AvviaTestDiStampa();
  ASSERT_EQ(backend.jobs.size(), 1u);
  EXPECT_EQ(backend.jobs[0].proprietarioImpostaPagina, nullptr);
  EXPECT_TRUE(backend.jobs[0].paginaIntera);
  ASSERT_EQ(backend.recorders.size(), 1u);
  EXPECT_EQ(backend.recorders[0]->Of(DrawOp::Kind::Oval).size(), 450u);
  EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A QPrinter in PDF mode and a QPdfWriter give the job the same area, so a
// routine draws the same on both.
TEST(PrintSurfaces, PrinterInPdfModeAndPdfWriterGiveTheSameArea) {
  const QString dir = guitest::ArtifactPath("printing", "");
  const QPageSize slip(QSizeF(99, 220), QPageSize::Millimeter, "Schedina", QPageSize::ExactMatch);
  for (bool full : {true, false}) {
    SCOPED_TRACE(full);
    auto writer = PainterSurface::ForPdf(dir + "area_writer.pdf", slip, full, QMarginsF(5, 5, 5, 5));
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir + "area_printer.pdf");
    printer->setPageSize(slip);
    printer->setPageMargins(full ? QMarginsF() : QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    printer->setFullPage(full);
    PainterSurface onPrinter(printer);
    EXPECT_EQ(onPrinter.Width(), writer->Width());
    EXPECT_EQ(onPrinter.Height(), writer->Height());
    EXPECT_EQ(writer->Width(), full ? 281 : 253);
    EXPECT_NEAR(onPrinter.TextWidth("Test di stampa"), writer->TextWidth("Test di stampa"), 0.01);
  }
  QFile::remove(dir + "area_writer.pdf");
  QFile::remove(dir + "area_printer.pdf");
}

// "Print to File (PDF)" in the print dialog: the PDF is written through a
// file of the program's own with what the printer was set up with, its
// paper and area (the whole sheet or less the margins), its document name,
// and grey shades when "Scala di grigi" was chosen.
TEST(PrintSurfaces, APdfPrinterGivesItsPaperTitleAndColourMode) {
  const QPageSize slip(QSizeF(99, 220), QPageSize::Millimeter, "Schedina", QPageSize::ExactMatch);
  const struct {
    const char* name;
    bool full, grey;
  } cases[] = {{"stampante_pdf_colori", false, false}, {"stampante_pdf_grigi", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = guitest::ArtifactPath("printing", QString::fromLatin1(c.name) + ".pdf");
    QFile::remove(path);
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setDocName("Quintora - Schedine - Prova");
    printer->setPageSize(slip);
    printer->setPageMargins(c.full ? QMarginsF() : QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    printer->setFullPage(c.full);
    printer->setColorMode(c.grey ? QPrinter::GrayScale : QPrinter::Color);
    PainterSurface onPrinter(printer);
    auto pdf = PainterSurface::ForPrinter(printer);
    EXPECT_EQ(pdf->File(), path);
    EXPECT_EQ(pdf->Width(), onPrinter.Width());
    EXPECT_EQ(pdf->Height(), onPrinter.Height());
    // A red square filling the area's top-left quarter.
    pdf->SetColor(QColor(0xE0, 0x20, 0x20));
    pdf->FillRect(0, 0, pdf->Width() / 2.0, pdf->Height() / 2.0);
    ASSERT_TRUE(pdf->Chiudi(true));
    QString info;
    ASSERT_TRUE(pdflettura::Esegui("pdfinfo", {path}, &info).isEmpty());
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Quintora - Schedine - Prova"))) << info.toStdString();
    const pdflettura::Lettura letto = pdflettura::Leggi(path, guitest::ArtifactPath("printing", c.name), 72);
    ASSERT_TRUE(letto.errore.isEmpty()) << letto.errore.toStdString();
    const QImage& page = letto.pagine.at(0).image;
    const QPoint inside = c.full ? QPoint(20, 20) : QPoint(30, 30);
    const QColor ink = page.pixelColor(inside);
    if (c.grey) {
      EXPECT_EQ(ink.red(), ink.green()) << ink.name().toStdString();
      EXPECT_EQ(ink.green(), ink.blue()) << ink.name().toStdString();
    } else {
      EXPECT_GT(ink.red(), 200) << ink.name().toStdString();
      EXPECT_LT(ink.green(), 60) << ink.name().toStdString();
    }
    // Outside the margins nothing is drawn; on the whole sheet the corner is.
    EXPECT_EQ(qGray(page.pixel(3, 3)) < 200, c.full);
  }
}

// A PDF takes the chosen name only whole: a job ended complete replaces the
// file that had that name, a stopped one leaves it as it was and no file of
// its own, and a job that drew nothing writes nothing.
TEST(PrintSurfaces, APdfTakesItsNameOnlyWhole) {
  const QString path = guitest::ArtifactPath("printing", "sostituito.pdf");
  const QPageSize slip(QSizeF(99, 220), QPageSize::Millimeter, "Schedina", QPageSize::ExactMatch);
  auto before = [&path] {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("il file di prima");
  };
  auto content = [&path] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
  };
  auto leftovers = [&path] {
    return QDir(QFileInfo(path).absolutePath())
        .entryList({"sostituito.pdf.*", ".sostituito.pdf.*"}, QDir::Files | QDir::Hidden);
  };
  const struct {
    const char* what;
    bool draw, complete;
    bool replaced;
  } cases[] = {{"stopped", true, false, false}, {"complete", true, true, true}, {"nothing drawn", false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    before();
    auto pdf = PainterSurface::ForPdf(path, slip, true);
    EXPECT_EQ(pdf->File(), path);
    if (c.draw) mStampa::DisegnaSchedine(*pdf, {}, Columns(7), 1, true);
    EXPECT_EQ(content(), QByteArray("il file di prima")) << "the chosen file is not written while the job goes on";
    EXPECT_TRUE(pdf->Chiudi(c.complete));
    EXPECT_EQ(content().startsWith("%PDF"), c.replaced);
    if (!c.replaced) {
      EXPECT_EQ(content(), QByteArray("il file di prima"));
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
  }
  QFile::remove(path);
}

// The PDFs a person looks at: a seven-column system on two slips, and the
// test page, each on paper of the slip's size.
TEST(PrintSurfaces, SlipsAndTestPageAsPdf) {
  const QPageSize slip(QSizeF(99, 220), QPageSize::Millimeter, "Schedina", QPageSize::ExactMatch);
  const QString slipsPath = guitest::ArtifactPath("printing", "schedine.pdf");
  const QString testPath = guitest::ArtifactPath("printing", "test_di_stampa.pdf");
  {
    auto pdf = PainterSurface::ForPdf(slipsPath, slip, true);
    std::vector<ClsColonna> cols = {Col(1, {3, 17, 24, 48, 66, 90}), Col(2, {1, 2, 3, 4, 5, 6}),
                                    Col(3, {10, 25, 40, 55, 70, 85}), Col(4, {11, 29, 33, 52, 68, 77}),
                                    Col(5, {15, 30, 45, 60, 75, 90}), Col(6, {7, 8, 22, 37, 61, 88}),
                                    Col(7, {76, 77, 78, 79, 80, 81})};
    mStampa::DisegnaSchedine(*pdf, {}, cols, 1, true);
  }
  {
    auto pdf = PainterSurface::ForPdf(testPath, slip, true);
    mStampa::DisegnaTestDiStampa(*pdf, {});
  }
  for (const QString& path : {slipsPath, testPath}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
              path == slipsPath ? 2 : 1);
  }
}
