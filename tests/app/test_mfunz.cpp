// Version text, date and number texts, random numbers.
#include <gtest/gtest.h>

#include <optional>

#include <QLocale>
#include <limits>
#include <set>

#include "App.h"
#include "mFunz.h"

TEST(AppVersion, VersionTextKeepsTwoMinorDigits) {
  struct Case {
    int major, minor;
    const char* text;
  };
  const Case cases[] = {{2, 48, "2.48"}, {2, 5, "2.05"}, {2, 123, "2.23"}, {3, 0, "3.00"}};
  for (const Case& c : cases) EXPECT_EQ(App::VersioneMaxjMin(c.major, c.minor), c.text) << c.minor;
  EXPECT_EQ(App::VersioneMaxjMin(), "2.48");
  EXPECT_EQ(App::NonReleaseVersion, 248);
}

TEST(AppVersion, EndOfLireIsAFreshValueEachRead) {
  QDateTime first = App::DataFineLire();
  EXPECT_EQ(first.date(), QDate(2000, 12, 10));
  EXPECT_EQ(first.time(), QTime(0, 0, 0));
  first = first.addDays(5);
  EXPECT_EQ(App::DataFineLire().date(), QDate(2000, 12, 10));
}

TEST(AppVersion, ConstantsAreItalianInAnItalianProgramAndEnglishElsewhere) {
  struct Case {
    const char* language;
    const char* yes;
    const char* sure;
  };
  const Case cases[] = {{"it", "Sì", "Sei sicuro?"}, {"it_IT", "Sì", "Sei sicuro?"}, {"en", "Yes", "Are you sure?"},
                        {"de", "Yes", "Are you sure?"}};
  for (const Case& c : cases) {
    EXPECT_EQ(App::kYes(c.language), QString::fromUtf8(c.yes)) << c.language;
    EXPECT_EQ(App::kSeiSicuro(c.language), QString::fromUtf8(c.sure)) << c.language;
  }
  // No language given: the program's default locale decides.
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  EXPECT_EQ(App::kYes(), QString::fromUtf8("Sì"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(App::kYes(), "Yes");
  QLocale::setDefault(QLocale::c());
}

TEST(MFunz, FormatTextUsesAPointAndNoGrouping) {
  struct Case {
    double value;
    qint64 decimals;
    const char* text;
  };
  const Case cases[] = {
      {1234.5, 2, "1234.50"}, {1234.5, 0, "1235"},    {1234.5, -3, "1235"},   {1234567.891, 2, "1234567.89"},
      {0.26, 1, ".3"},        {-2.5, 2, "-2.50"},     {12.3456, 4, "12.3456"}, {7, 1, "7.0"},
      // A zero integer part shows no digit before the point; alone it is "0".
      {0.5, 4, ".5000"},      {-0.26, 2, "-.26"},     {0.004, 2, ".00"},      {0.2, 0, "0"},
  };
  for (const QLocale& locale : {QLocale(QLocale::Italian, QLocale::Italy), QLocale(QLocale::English)}) {
    QLocale::setDefault(locale);
    for (const Case& c : cases) EXPECT_EQ(mFunz::FormatText(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  }
  QLocale::setDefault(QLocale::c());
}

TEST(MFunz, LongEuropeanDatePadsEveryPart) {
  struct Case {
    QDate date;
    const char* separator;
    const char* text;
  };
  const Case cases[] = {{QDate(2019, 3, 5), "/", "05/03/2019"},
                        {QDate(2019, 3, 5), "-", "05-03-2019"},
                        {QDate(2000, 1, 1), "", "01012000"},
                        {QDate(999, 12, 31), "/", "31/12/0999"}};
  for (const Case& c : cases) EXPECT_EQ(mFunz::LongEuropeanDate(c.date, c.separator), c.text);
}

TEST(MFunz, ToDateReadsSqlDatesOnly) {
  auto d = mFunz::ToDate("  2019-12-10  ");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->date(), QDate(2019, 12, 10));
  EXPECT_EQ(d->time(), QTime(0, 0, 0));
  EXPECT_EQ(d->timeSpec(), Qt::LocalTime);
  for (const char* bad : {"", "10/12/2019", "2019-13-01", "2019-02-30", "2019-1-5", "yesterday"})
    EXPECT_FALSE(mFunz::ToDate(bad).has_value()) << bad;
}

TEST(MFunz, RandomNumberStaysInItsClosedRange) {
  std::set<qint64> seen;
  for (int i = 0; i < 20000; ++i) {
    const qint64 n = mFunz::RandomNumber(1, 90);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 90);
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 90u) << "every value of the range is reachable";
  EXPECT_EQ(mFunz::RandomNumber(5, 5), 5);
  for (int i = 0; i < 1000; ++i) {
    const qint64 n = mFunz::RandomNumber(1, 99);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 99);
  }
}

TEST(MFunz, RandomNumbersInATightLoopAreNotCorrelated) {
  // Consecutive draws must not repeat or step in lockstep as counter digits would.
  int repeats = 0;
  qint64 previous = mFunz::RandomNumber(1, 90);
  for (int i = 0; i < 5000; ++i) {
    const qint64 n = mFunz::RandomNumber(1, 90);
    if (n == previous) ++repeats;
    previous = n;
  }
  EXPECT_LT(repeats, 150);  // about 56 expected for independent draws
}

TEST(MFunz, DialogsGoThroughTheInstalledHandler) {
  QStringList shown;
  mFunz::DialogHandler h;
  h.showDialog = [&](const QString& t, const QString& m, const QString& e, bool q) {
    shown << t + "|" + m + "|" + e + "|" + (q ? "q" : "p");
  };
  h.askYesNo = [&](const QString&, const QString&, const QString&) { return true; };
  auto previous = mFunz::SetDialogHandler(h);
  mFunz::ShowDialog("Sistema Eliminato", "Eliminazione terminata", "Il sistema è stato eliminato.", false);
  std::optional<bool> risposta;
  mFunz::ShowQuestionYesNo("Elimina Sistema", "Eliminazione sistema", "...", nullptr, [&](bool si) { risposta = si; });
  EXPECT_EQ(risposta, std::optional<bool>(true));
  mFunz::SetDialogHandler(previous);
  risposta.reset();
  mFunz::ShowQuestionYesNo("Elimina Sistema", "Eliminazione sistema", "...", nullptr, [&](bool si) { risposta = si; });
  EXPECT_EQ(risposta, std::optional<bool>(false)) << "without a window layer a question is answered no";
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], "Sistema Eliminato|Eliminazione terminata|Il sistema è stato eliminato.|p");
}

TEST(MFunz, ValReadsTheNumberATextStartsWith) {
  struct Case {
    const char* text;
    double decimal;
    qint64 whole;
  };
  const Case cases[] = {
      {"7.", 7.0, 7},        {".5", 0.5, 0},          {"-", 0.0, 0},          {"12abc", 12.0, 12},
      {"", 0.0, 0},          {"abc", 0.0, 0},         {".", 0.0, 0},          {"-.", 0.0, 0},
      {"-3.9", -3.9, -3},    {"-0.4", -0.4, 0},       {"+5", 5.0, 5},         {"  42", 42.0, 42},
      {"050", 50.0, 50},     {"1.2.3", 1.2, 1},       {"1e5", 1.0, 1},        {"1,5", 1.0, 1},
      {"7.9;8", 7.9, 7},     {"- 5", 0.0, 0},         {"99999999999999999999", 1e20, std::numeric_limits<qint64>::max()},
  };
  // The reading never depends on the user's locale (Italian writes "," for the point).
  for (const QLocale& locale : {QLocale(QLocale::Italian, QLocale::Italy), QLocale::c()}) {
    QLocale::setDefault(locale);
    for (const Case& c : cases) {
      EXPECT_DOUBLE_EQ(mFunz::ValDecimale(c.text), c.decimal) << c.text;
      EXPECT_EQ(mFunz::Val(c.text), c.whole) << c.text;
    }
  }
  QLocale::setDefault(QLocale::c());
}

// The rule of a file name made from a system's name holds for any extension:
// it ends in it once, whatever letter case the name gave it.
TEST(MFunz, FileNamesEndInTheirExtensionOnce) {
  const struct {
    const char* name;
    const char* extension;
    const char* file;
  } cases[] = {{"Prospetto - 12/G4: prova", "pdf", "Prospetto - 12-G4- prova.pdf"},
               {"prova.PDF", "pdf", "prova.pdf"},
               {"prova.csv", "pdf", "prova.csv.pdf"},
               {"Schedine - ", "pdf", "Schedine.pdf"},
               {"..", "pdf", "Sistema.pdf"},
               {"prova.pdf", "csv", "prova.pdf.csv"}};
  for (const auto& c : cases)
    EXPECT_EQ(mFunz::NomeFileSicuro(QString::fromUtf8(c.name), QString::fromLatin1(c.extension)),
              QString::fromUtf8(c.file))
        << c.name;
}
