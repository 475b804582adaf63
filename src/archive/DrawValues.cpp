// Reading and checking the detail dictionary of a draw: no database.
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "App.h"
#include "DrawStoring.h"
#include "mFunz.h"

namespace mDrawStore {

const std::array<const char*, kCategoryCount> kCategoryKeys = {
    "2", "3", "4", "5", "6", "5p", "0ss", "1ss", "2ss", "3ss", "4ss", "5ss", "6ss", "5pss"};

double NumericValue(const QString& text) {
  int i = 0;
  const int n = text.size();
  while (i < n && text.at(i).isSpace()) ++i;
  const int start = i;
  if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) ++i;
  int digits = 0;
  while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) ++i, ++digits;
  if (i < n && text.at(i) == u'.') {
    ++i;
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  bool ok = false;
  const double v = text.mid(start, i - start).toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

qint64 IntegerValue(const QString& text) {
  const double v = std::trunc(NumericValue(text));
  // Keep absurd values inside the integer range instead of overflowing.
  constexpr double lim = 9.0e18;
  if (v >= lim) return static_cast<qint64>(lim);
  if (v <= -lim) return -static_cast<qint64>(lim);
  return static_cast<qint64>(v);
}

namespace {

QString Value(const DetailDictionary& d, const char* key) { return d.value(QString::fromLatin1(key)); }

// Total winners: absent, empty or "Nil" count as 0.
qint64 TotalWinners(const DetailDictionary& d) {
  QString t = Value(d, "numerototalevincite").trimmed();
  if (t.isEmpty() || t.compare(QStringLiteral("Nil"), Qt::CaseInsensitive) == 0) t = QStringLiteral("0");
  return IntegerValue(t);
}

}  // namespace

std::optional<DrawValues> ReadDetail(const DetailDictionary& d, Amounts amounts, QString* message) {
  auto fail = [message](const QString& m) -> std::optional<DrawValues> {
    if (message) *message = m;
    return std::nullopt;
  };

  DrawValues v;
  const QString dataText = Value(d, "data");
  const auto date = mFunz::ToDate(dataText);
  if (!date) return fail(QStringLiteral("Data dell'estrazione non valida: \"%1\".").arg(dataText.trimmed()));
  v.data = date->date();
  v.anno = IntegerValue(Value(d, "anno"));
  v.concorso = IntegerValue(Value(d, "concorso"));
  if (v.anno != v.data.year())
    return fail(QStringLiteral("Anno dell'estrazione non valido: %1 (data %2).")
                    .arg(v.anno)
                    .arg(mFunz::LongEuropeanDate(v.data, QStringLiteral("/"))));
  if (v.concorso < 1 || v.concorso > 999)
    return fail(QStringLiteral("Numero di concorso non valido: %1.").arg(Value(d, "concorso").trimmed()));

  std::set<qint64> seen;
  for (int i = 0; i < 6; ++i) {
    const QString key = QStringLiteral("num_%1").arg(i + 1);
    const qint64 n = IntegerValue(d.value(key));
    if (n < 1 || n > 90)
      return fail(QStringLiteral("Numero estratto non valido (%1 = \"%2\").").arg(key, d.value(key).trimmed()));
    if (!seen.insert(n).second) return fail(QStringLiteral("Numero estratto ripetuto: %1.").arg(n));
    v.numbers[static_cast<size_t>(i)] = n;
  }
  std::sort(v.numbers.begin(), v.numbers.end());
  v.jolly = IntegerValue(Value(d, "num_j"));
  v.superstar = IntegerValue(Value(d, "num_ss"));
  if (v.jolly < 0 || v.jolly > 90) return fail(QStringLiteral("Numero Jolly non valido: %1.").arg(v.jolly));
  if (v.superstar < 0 || v.superstar > 90)
    return fail(QStringLiteral("Numero SuperStar non valido: %1.").arg(v.superstar));

  v.totalWinners = TotalWinners(d);
  v.totalWon = NumericValue(Value(d, "importototalevincite"));
  v.youtube = Value(d, "yt");
  v.montepremi = NumericValue(Value(d, "montepremi"));
  v.jackpot = NumericValue(Value(d, "jackpot"));
  for (int c = 0; c < kCategoryCount - 2; ++c) {
    const QString k = QString::fromLatin1(kCategoryKeys[static_cast<size_t>(c)]);
    v.winners[static_cast<size_t>(c)] = IntegerValue(d.value(QStringLiteral("vincitori_") + k));
    v.quotas[static_cast<size_t>(c)] = NumericValue(d.value(QStringLiteral("quota_") + k));
  }

  if (amounts == Amounts::AsPublished && v.data < App::DataFineLire().date()) {
    const double r = App::LirePerEuro;
    v.montepremi /= r;
    v.jackpot /= r;
    v.totalWon /= r;
    for (double& q : v.quotas) q /= r;
    v.amountsConverted = true;
  }
  return v;
}

}  // namespace mDrawStore
