// SQL literals and display text: independent of the locale where they feed SQL,
// following it where they are shown to the user.

#include <gtest/gtest.h>

#include <QLocale>
#include <functional>

#include "data/archive/mDB.h"

namespace {

// Sets the default locale for one test and restores it afterwards.
class LocaleScope {
 public:
  // The member initialiser runs before the body, so previous_ holds the old default by the time
  // setDefault replaces it. Setting the default first would save the new locale and restore
  // nothing.
  explicit LocaleScope(const QLocale& locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
  // Runs at the end of the enclosing block, also when a failed ASSERT returns early, so no later
  // test inherits the locale.
  ~LocaleScope() { QLocale::setDefault(previous_); }

 private:
  QLocale previous_;
};

const QLocale kItalian(QLocale::Italian, QLocale::Italy);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// make is a deferred call, not a ready string: the table is built once, but each literal has to be
// produced while the locale under test is the default.
struct LiteralCase {
  const char* name;
  std::function<QString()> make;
  const char* expected;
};

}  // namespace

TEST(MdbLiterals, SqlLiteralsAreTheSameInEveryLocale) {
  // Each inner quote is doubled and one pair is put around the result, so the two quotes in a''b
  // become four. Decimals are rounded and padded to the requested places: 10000 / 1936.27 is about
  // 5.1646 and gives 5.16, while -0.001 at two places gives 0.00 without a minus sign.
  const std::vector<LiteralCase> cases = {
      {"string with apostrophe", [] { return mDB::SqlString("O'Neil"); }, "'O''Neil'"},
      {"empty string", [] { return mDB::SqlString(""); }, "''"},
      {"two quotes", [] { return mDB::SqlString("a''b"); }, "'a''''b'"},
      {"injection attempt", [] { return mDB::SqlString("x'); drop table ES01_ESTRAZIONI; --"); },
       "'x''); drop table ES01_ESTRAZIONI; --'"},
      {"negative integer", [] { return mDB::SqlInteger(-5); }, "-5"},
      {"zero", [] { return mDB::SqlInteger(0); }, "0"},
      {"large integer", [] { return mDB::SqlInteger(1234567890123LL); }, "1234567890123"},
      {"decimal 2", [] { return mDB::SqlDecimal(1234.5, 2); }, "1234.50"},
      {"decimal no grouping", [] { return mDB::SqlDecimal(1234567.25, 2); }, "1234567.25"},
      {"decimal 0", [] { return mDB::SqlDecimal(1234.4, 0); }, "1234"},
      {"decimal negative 0 places", [] { return mDB::SqlDecimal(3.0, -1); }, "3"},
      {"decimal lire converted", [] { return mDB::SqlDecimal(10000 / 1936.27, 2); }, "5.16"},
      {"decimal zero amount", [] { return mDB::SqlDecimal(0, 2); }, "0.00"},
      {"decimal negative", [] { return mDB::SqlDecimal(-3.26, 1); }, "-3.3"},
      {"decimal rounds to zero", [] { return mDB::SqlDecimal(-0.001, 2); }, "0.00"},
      {"decimal 4", [] { return mDB::SqlDecimal(1.0111, 4); }, "1.0111"},
      {"no date", [] { return mDB::SqlDateFormat(std::nullopt); }, "NULL"},
      {"no date (QDate)", [] { return mDB::SqlDateFormat(std::optional<QDate>()); }, "NULL"},
      {"no date (QDateTime)", [] { return mDB::SqlDateFormat(std::optional<QDateTime>()); }, "NULL"},
      {"date drops time",
       [] { return mDB::SqlDateFormat(std::optional<QDateTime>(QDateTime(QDate(2019, 3, 5), QTime(23, 59, 59)))); },
       "'2019-03-05'"},
      {"date", [] { return mDB::SqlDateFormat(QDate(2019, 3, 5)); }, "'2019-03-05'"},
      {"date time",
       [] { return mDB::SqlDateTimeFormat(QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9))); },
       "'2019-03-05 14:07:09'"},
      {"no date time", [] { return mDB::SqlDateTimeFormat(std::nullopt); }, "NULL"},
  };
  // Italian and German write 1234.5 with a decimal comma, which inside an SQL value list would
  // split one value into two.
  for (const QLocale& locale : {kItalian, kEnglish, QLocale(QLocale::German, QLocale::Germany)}) {
    LocaleScope scope(locale);
    for (const auto& c : cases)
      EXPECT_EQ(c.make().toStdString(), c.expected) << c.name << " in " << locale.name().toStdString();
  }
}

TEST(MdbLiterals, SqlDecimalWritesAtMost37Decimals) {
  const QString text = mDB::SqlDecimal(0.5, 40);
  // Two characters for "0." plus 37 decimals, although 40 were asked for.
  EXPECT_EQ(text.size(), 2 + 37);
  EXPECT_TRUE(text.startsWith("0.5"));
}

TEST(MdbLiterals, FormatNumberFollowsTheUserLocale) {
  struct Case {
    double value;
    qint64 decimals;
    const char* italian;
    const char* english;
  };
  // Grouping and decimal signs swap roles between the two locales, and missing decimals are
  // padded: 999 with three places is 999,000 or 999.000.
  const Case cases[] = {
      {1234567.891, 2, "1.234.567,89", "1,234,567.89"},
      {5, 0, "5", "5"},
      {0, 2, "0,00", "0.00"},
      {-1234.5, 1, "-1.234,5", "-1,234.5"},
      {999, 3, "999,000", "999.000"},
  };
  // Each locale has its own block, so the first scope has restored the default before the second
  // one saves it.
  for (const Case& c : cases) {
    {
      LocaleScope scope(kItalian);
      EXPECT_EQ(mDB::FormatNumber(c.value, c.decimals).toStdString(), c.italian);
    }
    {
      LocaleScope scope(kEnglish);
      EXPECT_EQ(mDB::FormatNumber(c.value, c.decimals).toStdString(), c.english);
    }
  }
}

TEST(MdbLiterals, DateAndTextFieldsForDisplay) {
  const DatabaseField date("ES01_DATA", QVariant(QString("2019-03-05")));
  const DatabaseField dateTime("TB01_DATAREG", QVariant(QString("2019-03-05 14:07:09")));
  const DatabaseField null("ES01_DATA", QVariant());
  const DatabaseField empty("ES01_DATA", QVariant(QString("")));
  // A default-constructed field has neither name nor value, unlike a named field whose value is
  // NULL.
  const DatabaseField missing;

  EXPECT_EQ(mDB::ItalianLongDate(date), "05/03/2019");
  EXPECT_EQ(mDB::ItalianShortDate(date), "05/03/19");
  EXPECT_EQ(mDB::ItalianLongDate(dateTime), "05/03/2019");
  // NULL, empty text and an absent field must all display as an empty string, not as some invalid
  // date.
  for (const DatabaseField* f : {&null, &empty, &missing}) {
    EXPECT_EQ(mDB::ItalianLongDate(*f), "");
    EXPECT_EQ(mDB::ItalianShortDate(*f), "");
  }

  // Only the outer blanks are trimmed; the double blank between the words stays.
  EXPECT_EQ(mDB::StringValueUTF8(DatabaseField("X", QVariant(QString("  Lotto  Italia  ")))), "Lotto  Italia");
  EXPECT_EQ(mDB::StringValueUTF8(DatabaseField("X", QVariant(qint64(42)))), "42");
  EXPECT_EQ(mDB::StringValueUTF8(null), "");
}
