// SQL literals and display text of the archive module.

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "data/archive/mDB.h"

namespace mDB {

namespace {

// Upper bound for the decimal count in both the SQL and the display number writers; larger
// requests are cut to it silently.
constexpr qint64 kMaxDecimals = 37;

// Clamps while the count is still 64-bit, so a huge value cannot wrap when narrowed to int: -3
// gives 0, 100 gives 37.
int ClampDecimals(qint64 decimals) {
  return static_cast<int>(std::clamp<qint64>(decimals, 0, kMaxDecimals));
}

// A value that rounds to zero is written without a minus sign.
QString DropNegativeZero(QString text) {
  // Works on the finished text because rounding decides what counts as zero: -0.004 with two
  // decimals arrives as "-0.00" and leaves as "0.00", while "-0.01" keeps its sign.
  if (text.startsWith(QLatin1Char('-'))) {
    bool allZero = true;
    for (int i = 1; i < text.size(); ++i) {
      const QChar c = text.at(i);
      if (c.isDigit() && c != QLatin1Char('0')) {
        allZero = false;
        break;
      }
    }
    if (allZero) text.remove(0, 1);
  }
  return text;
}

QString Right(const QString& text, int n) { return text.right(n); }

// Keeps the last two characters: 7 becomes "007", then "07".
QString Pad2(int value) { return Right(QStringLiteral("00") + QString::number(value), 2); }

}  // namespace

QString SqlInteger(qint64 value) { return QString::number(value); }

QString SqlDecimal(double value, qint64 decimals) {
  // NaN and infinity have no numeric literal in SQL.
  if (!std::isfinite(value)) return QStringLiteral("NULL");
  // QString::number always uses the C locale: "." and no grouping.
  QString text = DropNegativeZero(QString::number(value, 'f', ClampDecimals(decimals)));
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  return text;
}

QString SqlString(const QString& text) {
  QString escaped = text;
  // Doubling keeps an apostrophe inside the literal: l'anno becomes 'l''anno'. A null QString
  // yields '', not NULL.
  escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString SqlDateFormat(const std::optional<QDate>& date) {
  // NULL stays unquoted, otherwise it would be stored as text.
  if (!date || !date->isValid()) return QStringLiteral("NULL");
  return QLatin1Char('\'') + date->toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

QString SqlDateFormat(const std::optional<QDateTime>& date) {
  if (!date || !date->isValid()) return QStringLiteral("NULL");
  // The explicit optional<QDate> selects the overload above; the time of day is dropped.
  return SqlDateFormat(std::optional<QDate>(date->date()));
}

QString SqlDateTimeFormat(const std::optional<QDateTime>& date) {
  if (!date || !date->isValid()) return QStringLiteral("NULL");
  return QLatin1Char('\'') + date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
}

QString FormatNumber(double value, qint64 decimals) {
  if (!std::isfinite(value)) return QString();
  QLocale locale;  // the user's locale (the application sets Italian)
  // Forces digit grouping, so under an Italian locale 1234567.5 with two decimals reads
  // "1.234.567,50"; such text is for display, not for statements.
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return DropNegativeZero(locale.toString(value, 'f', ClampDecimals(decimals)));
}

QString ItalianLongDate(const DatabaseField& field) {
  if (!field.Exists()) return QString();
  const std::optional<QDate> d = field.DateValue();
  if (!d) return QString();
  return Pad2(d->day()) + QLatin1Char('/') + Pad2(d->month()) + QLatin1Char('/') +
         Right(QStringLiteral("00") + QString::number(d->year()), 4);
}

QString ItalianShortDate(const DatabaseField& field) {
  if (!field.Exists()) return QString();
  const std::optional<QDate> d = field.DateValue();
  if (!d) return QString();
  // Year 2024 becomes "002024", then "24", so the century is lost.
  return Pad2(d->day()) + QLatin1Char('/') + Pad2(d->month()) + QLatin1Char('/') +
         Right(QStringLiteral("00") + QString::number(d->year()), 2);
}

QString StringValueUTF8(const DatabaseField& field) {
  if (field.IsNull()) return QString();
  return field.StringValue().trimmed();
}

}  // namespace mDB
