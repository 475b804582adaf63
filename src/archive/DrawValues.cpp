// Reading and checking the detail dictionary of a draw: no database.
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <QHash>

#include "App.h"
#include "DrawStoring.h"
#include "mFunz.h"

namespace mDrawStoring {

const std::array<const char*, kCategoryCount> kCategoryKeys = {
    "2", "3", "4", "5", "6", "5p", "0ss", "1ss", "2ss", "3ss", "4ss", "5ss", "6ss", "5pss"};

const std::array<const char*, 40> kDetailKeys = {
    "data",        "anno",        "concorso",    "num_1",       "num_2",
    "num_3",       "num_4",       "num_5",       "num_6",       "num_j",
    "num_ss",      "numerototalevincite",        "importototalevincite",
    "yt",          "montepremi",  "jackpot",     "vincitori_2", "quota_2",
    "vincitori_3", "quota_3",     "vincitori_4", "quota_4",     "vincitori_5",
    "quota_5",     "vincitori_6", "quota_6",     "vincitori_5p", "quota_5p",
    "vincitori_0ss", "quota_0ss", "vincitori_1ss", "quota_1ss", "vincitori_2ss",
    "quota_2ss",   "vincitori_3ss", "quota_3ss", "vincitori_4ss", "quota_4ss",
    "vincitori_5ss", "quota_5ss"};

double NumericValue(const QString& text) {
  // A page's text may start with line breaks and other blanks, not only with
  // the spaces and tabs a typed number may.
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  return mFunz::ValDecimale(text.mid(i));
}

qint64 IntegerValue(const QString& text) {
  const double v = std::trunc(NumericValue(text));
  // Keep absurd values inside the integer range instead of overflowing.
  constexpr double lim = 9.0e18;
  if (v >= lim) return static_cast<qint64>(lim);
  if (v <= -lim) return -static_cast<qint64>(lim);
  return static_cast<qint64>(v);
}

std::optional<qint64> PlainWholeNumber(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > 18) return std::nullopt;
  for (const QChar c : t)
    if (c < u'0' || c > u'9') return std::nullopt;
  return t.toLongLong();
}

std::optional<double> AmountValue(const QString& text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  auto digits = [&t, &i] {
    const qsizetype start = i;
    while (i < t.size() && t.at(i) >= u'0' && t.at(i) <= u'9') ++i;
    return i - start;
  };
  const qsizetype whole = digits();
  if (whole == 0) return std::nullopt;
  if (i < t.size() && t.at(i) == u'.') {
    ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  // Leading zeros aside, more whole digits than a double keeps exactly.
  qsizetype significant = whole;
  for (qsizetype z = 0; z < whole - 1 && t.at(z) == u'0'; ++z) --significant;
  if (significant > 16) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v) || v > kMaxAmount) return std::nullopt;
  return v;
}

QString ShownValue(const QString& text) {
  QString t = text.trimmed();
  const bool cut = t.size() > 30;
  if (cut) t.truncate(30);
  for (QChar& c : t)
    if (c.category() == QChar::Other_Control) c = u'?';
  return cut ? t + QStringLiteral("...") : t;
}

QString NomeValore(const QString& key) {
  static const QHash<QString, QString> names{
      {QStringLiteral("data"), QStringLiteral("data")},
      {QStringLiteral("anno"), QStringLiteral("anno")},
      {QStringLiteral("concorso"), QStringLiteral("numero del concorso")},
      {QStringLiteral("num_j"), QStringLiteral("numero Jolly")},
      {QStringLiteral("num_ss"), QStringLiteral("numero SuperStar")},
      {QStringLiteral("numerototalevincite"), QStringLiteral("numero totale dei vincitori")},
      {QStringLiteral("importototalevincite"), QStringLiteral("importo totale delle vincite")},
      {QStringLiteral("yt"), QStringLiteral("riferimento del video")},
      {QStringLiteral("montepremi"), QStringLiteral("montepremi")},
      {QStringLiteral("jackpot"), QStringLiteral("jackpot")}};
  if (const auto it = names.constFind(key); it != names.constEnd()) return *it;
  if (key.startsWith(QLatin1String("num_"))) return key.mid(4) + QStringLiteral("° numero estratto");
  // A prize category as the page labels it.
  const qsizetype cut = key.indexOf(u'_');
  const QString what = key.left(cut), category = key.mid(cut + 1);
  if (cut < 0 || (what != QLatin1String("vincitori") && what != QLatin1String("quota"))) return key;
  QString of;
  if (category == QLatin1String("5p")) of = QStringLiteral("del 5+1");
  else if (category == QLatin1String("1ss")) of = QStringLiteral("di 1 punto + SuperStar");
  else if (category == QLatin1String("0ss")) of = QStringLiteral("di 0 punti + SuperStar");
  else if (category.endsWith(QLatin1String("ss"))) of = QStringLiteral("dei %1 punti + SuperStar").arg(category.left(1));
  else of = QStringLiteral("dei %1 punti").arg(category);
  return what + u' ' + of;
}

namespace {

QString Value(const DetailDictionary& d, const char* key) { return d.value(QString::fromLatin1(key)); }

// What a page writes where there is no value: a dash or "n.d." (without its
// points once cleaned).
bool NotAValue(const QString& text) {
  static const QStringList marks{QStringLiteral("-"), QStringLiteral("\u2013"), QStringLiteral("\u2014"),
                                 QStringLiteral("n.d."), QStringLiteral("nd")};
  return marks.contains(text.trimmed(), Qt::CaseInsensitive);
}

// A prize a page writes for a category nobody won: a dash, "n.d.", or nothing.
bool UnwonPrize(const QString& text) { return text.trimmed().isEmpty() || NotAValue(text); }

bool HasControlCharacter(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

std::optional<DrawValues> ReadDetail(const DetailDictionary& d, Amounts amounts, QString* message) {
  auto fail = [message](const QString& m) -> std::optional<DrawValues> {
    if (message) *message = m;
    return std::nullopt;
  };
  auto quoted = [&d](const char* key) {
    return QStringLiteral("%1 = \"%2\"").arg(NomeValore(QString::fromLatin1(key)), ShownValue(Value(d, key)));
  };
  auto shown = [&d](const char* key) { return QStringLiteral("\"%1\"").arg(ShownValue(Value(d, key))); };

  // No field of a detail page is this long: such a value comes from a broken page.
  for (const char* key : kDetailKeys) {
    const qsizetype length = Value(d, key).size();
    if (length > kMaxValueLength)
      return fail(
          QStringLiteral("Valore troppo lungo (%1: %2 caratteri).").arg(NomeValore(QString::fromLatin1(key))).arg(length));
  }

  DrawValues v;
  const QString dataText = Value(d, "data");
  const auto date = mFunz::ToDate(dataText);
  if (!date) return fail(QStringLiteral("Data dell'estrazione non valida: \"%1\".").arg(ShownValue(dataText)));
  v.data = date->date();

  const auto anno = PlainWholeNumber(Value(d, "anno"));
  if (!anno) return fail(QStringLiteral("Anno dell'estrazione non valido: %1.").arg(shown("anno")));
  v.anno = *anno;
  if (v.anno != v.data.year())
    return fail(QStringLiteral("Anno dell'estrazione non valido: %1 (data %2).")
                    .arg(v.anno)
                    .arg(mFunz::LongEuropeanDate(v.data, QStringLiteral("/"))));
  if (v.anno < kFirstYear)
    return fail(QStringLiteral("Anno dell'estrazione non valido: %1 (il primo è il %2).").arg(v.anno).arg(kFirstYear));

  const auto concorso = PlainWholeNumber(Value(d, "concorso"));
  if (!concorso || *concorso < 1 || *concorso > 999)
    return fail(QStringLiteral("Numero del concorso non valido: %1.").arg(shown("concorso")));
  v.concorso = *concorso;

  std::set<qint64> seen;
  for (int i = 0; i < 6; ++i) {
    const QByteArray key = QStringLiteral("num_%1").arg(i + 1).toLatin1();
    const auto n = PlainWholeNumber(Value(d, key.constData()));
    if (!n || *n < 1 || *n > 90)
      return fail(QStringLiteral("%1 non valido: %2.").arg(NomeValore(QString::fromLatin1(key)), shown(key.constData())));
    if (!seen.insert(*n).second) return fail(QStringLiteral("Numero estratto ripetuto: %1.").arg(*n));
    v.numbers[static_cast<size_t>(i)] = *n;
  }
  std::sort(v.numbers.begin(), v.numbers.end());

  // The Jolly comes from the 84 numbers left after the six.
  const auto jolly = PlainWholeNumber(Value(d, "num_j"));
  if (!jolly || *jolly < 1 || *jolly > 90)
    return fail(QStringLiteral("Numero Jolly non valido: %1.").arg(shown("num_j")));
  if (seen.count(*jolly))
    return fail(QStringLiteral("Numero Jolly non valido: %1 è già tra i sei numeri estratti.").arg(*jolly));
  v.jolly = *jolly;
  // The SuperStar is drawn apart (it may equal one of the six); 0, nothing
  // or a dash for the draws before it existed. Every draw of its time has
  // one from 1 to 90: nothing, 0 or a dash there (a page that shows the six
  // numbers before the SuperStar) would store 0 for a number drawn.
  const QString ssText = Value(d, "num_ss");
  const bool nessuno = ssText.trimmed().isEmpty() || NotAValue(ssText);
  std::optional<qint64> superstar = nessuno ? 0 : PlainWholeNumber(ssText);
  if (!superstar || *superstar > 90)
    return fail(QStringLiteral("Numero SuperStar non valido: %1.").arg(shown("num_ss")));
  if (*superstar == 0 && v.data >= SuperStarStart())
    return fail((ssText.trimmed().isEmpty() ? QStringLiteral("Numero SuperStar mancante")
                                            : QStringLiteral("Numero SuperStar non valido: %1").arg(shown("num_ss"))) +
                QStringLiteral(" (il SuperStar si estrae dal %1).")
                    .arg(mFunz::LongEuropeanDate(SuperStarStart(), QStringLiteral("/"))));
  v.superstar = *superstar;

  // Counts and amounts: finite, not negative, not absurdly large.
  auto count = [&](const char* key, qint64* out) {
    const auto a = AmountValue(Value(d, key));
    if (!a) return false;
    *out = static_cast<qint64>(std::trunc(*a));
    return true;
  };
  auto amount = [&](const char* key, double* out) {
    const auto a = AmountValue(Value(d, key));
    if (!a) return false;
    *out = *a;
    return true;
  };
  auto badCount = [&](const char* key) {
    return fail(QStringLiteral("Numero di vincitori non valido (%1).").arg(quoted(key)));
  };
  auto badAmount = [&](const char* key) {
    return fail(QStringLiteral("Importo non valido (%1).").arg(quoted(key)));
  };

  // Total winners: "Nil" counts as 0.
  if (Value(d, "numerototalevincite").trimmed().compare(QStringLiteral("Nil"), Qt::CaseInsensitive) != 0 &&
      !count("numerototalevincite", &v.totalWinners))
    return badCount("numerototalevincite");
  if (!amount("importototalevincite", &v.totalWon)) return badAmount("importototalevincite");
  if (!amount("montepremi", &v.montepremi)) return badAmount("montepremi");
  if (!amount("jackpot", &v.jackpot)) return badAmount("jackpot");
  for (int c = 0; c < kCategoryCount - 2; ++c) {
    const QByteArray k = QByteArray(kCategoryKeys[static_cast<size_t>(c)]);
    const QByteArray wk = "vincitori_" + k, qk = "quota_" + k;
    qint64& winners = v.winners[static_cast<size_t>(c)];
    double& quota = v.quotas[static_cast<size_t>(c)];
    if (!count(wk.constData(), &winners)) return badCount(wk.constData());
    // A category nobody won may show no prize at all.
    if (winners == 0 && UnwonPrize(Value(d, qk.constData()))) quota = 0;
    else if (!amount(qk.constData(), &quota)) return badAmount(qk.constData());
  }

  // The one text stored as it is.
  v.youtube = Value(d, "yt");
  if (HasControlCharacter(v.youtube))
    return fail(QStringLiteral("Riferimento del video non valido: contiene caratteri di controllo."));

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

}  // namespace mDrawStoring
