// Reading and checking the detail dictionary of a draw: no database.
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdlib>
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
                                 QStringLiteral("n.d."), QStringLiteral("n.d"),
                                 QStringLiteral("nd")};
  return marks.contains(text.trimmed(), Qt::CaseInsensitive);
}

// A prize a page writes for a category nobody won: a dash, "n.d.", or nothing.
bool UnwonPrize(const QString& text) { return text.trimmed().isEmpty() || NotAValue(text); }

bool HasControlCharacter(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// What a refusal of a value the page may show later adds: the page is read
// again by the next update (a new draw is not stored, a stored draw's page is
// among those read again).
const QString kRiletta = QStringLiteral("un prossimo aggiornamento la rilegge");

// A value's name with its article, as a sentence names it: "la quota dei 5
// punti", "i vincitori del 5+1", "il jackpot", "l'importo totale delle vincite".
QString ConArticolo(const QString& key) {
  const QString nome = NomeValore(key);
  if (nome.startsWith(QLatin1String("quota"))) return QStringLiteral("la ") + nome;
  if (nome.startsWith(QLatin1String("vincitori"))) return QStringLiteral("i ") + nome;
  if (nome.startsWith(QLatin1String("importo"))) return QStringLiteral("l'") + nome;
  return QStringLiteral("il ") + nome;
}

// A value the page leaves blank, or writes as a dash or "n.d.": the page does
// not show it yet. "La pagina non mostra ancora la quota dei 3 punti ("-"): un
// prossimo aggiornamento la rilegge."
// `nota`, when given, follows what the page writes in the brackets.
QString NonAncora(const QString& key, const QString& text, const QString& nota = {}) {
  QStringList tra;
  if (!text.trimmed().isEmpty()) tra << QStringLiteral("\"%1\"").arg(ShownValue(text));
  if (!nota.isEmpty()) tra << nota;
  const QString parentesi = tra.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(tra.join(QStringLiteral("; ")));
  return QStringLiteral("La pagina non mostra ancora %1%2: %3.").arg(ConArticolo(key), parentesi, kRiletta);
}

// An amount as a row says it, in the currency the page writes it in.
QString ImportoIn(double amount, bool lire) {
  if (!lire) return ImportoDetto(amount);
  return ConteggioDetto(qRound64(amount)) + QStringLiteral(" lire");
}

// The prizes of a draw that contradict each other (see ValoriImpossibili),
// each as a clause; the amounts in lire when `lire`.
QStringList Contraddizioni(const DrawValues& v, bool lire) {
  QStringList out;
  auto cents = [](double x) { return qRound64(x * 100); };
  qint64 vincitori = 0;
  for (size_t c = 0; c < size_t(kCategoryCount - 2); ++c) {
    const QLatin1String k(kCategoryKeys[c]);
    const qint64 w = v.winners[c];
    const bool premio = cents(v.quotas[c]) > 0;
    vincitori += w;
    if (w > 0 && !premio)
      out << QStringLiteral("%1 è %2 con %3 %4")
                 .arg(ConArticolo(QStringLiteral("quota_") + k), ImportoIn(0, lire), ConteggioDetto(w),
                      w == 1 ? QStringLiteral("vincitore") : QStringLiteral("vincitori"));
    else if (w == 0 && premio)
      out << QStringLiteral("%1 sono 0 con una quota di %2")
                 .arg(ConArticolo(QStringLiteral("vincitori_") + k), ImportoIn(v.quotas[c], lire));
  }
  if (vincitori > 0 && v.totalWinners == 0)
    out << QStringLiteral("il numero totale dei vincitori è 0, ma le categorie ne contano %1").arg(ConteggioDetto(vincitori));
  if (vincitori > 0 && cents(v.totalWon) == 0)
    out << QStringLiteral("l'importo totale delle vincite è %1, ma le categorie contano %2 vincitori")
               .arg(ImportoIn(0, lire), ConteggioDetto(vincitori));
  return out;
}

// The clause of a draw of its time stored without a SuperStar.
QString SenzaSuperStar() {
  return QStringLiteral("nessun numero SuperStar (il SuperStar si estrae dal %1)")
      .arg(mFunz::LongEuropeanDate(SuperStarStart(), QStringLiteral("/")));
}

}  // namespace

bool CategoriaVuota(const DrawValues& v, int categoria) {
  return v.winners[size_t(categoria)] == 0 && qRound64(v.quotas[size_t(categoria)] * 100) == 0;
}

bool PremiNonPubblicati(const DrawValues& v) {
  for (int c = 0; c < kCategoryCount - 2; ++c)
    if (!CategoriaVuota(v, c)) return false;
  return true;
}

const QVector<SempreVinta>& CategorieSempreVinte() {
  // (Indexes of kCategoryKeys.)
  static const QVector<SempreVinta> categorie{
      {2, QDate(kFirstYear, 1, 1), QDate()},
      {1, QDate(kFirstYear, 1, 1), QDate(2009, 2, 3)},
      {0, QDate(2016, 2, 2), QDate()},
      {6, SuperStarStart(), QDate()},
      {7, SuperStarStart(), QDate()},
      {8, SuperStarStart(), QDate()},
      {9, SuperStarStart(), QDate()},
  };
  return categorie;
}

QVector<int> PremiNonAncoraPubblicati(const DrawValues& v) {
  QVector<int> out;
  if (!v.data.isValid()) return out;
  for (const SempreVinta& s : CategorieSempreVinte())
    if (v.data >= s.dal && v.data != s.tranne && CategoriaVuota(v, s.categoria)) out << s.categoria;
  std::sort(out.begin(), out.end());
  return out;
}

NonMostrati ValoriNonMostrati(const DrawValues& pagina, const DrawValues& archivio, bool completa) {
  NonMostrati out;
  // (On a page that shows its draw whole an empty category is a value: nobody won it.)
  for (int c = 0; c < kCategoryCount - 2 && !completa; ++c)
    if (CategoriaVuota(pagina, c) && archivio.winners[size_t(c)] > 0) out.categorie << c;
  // (No draw has a prize pool or a jackpot of 0: a page that shows 0 does not show it yet.)
  out.montepremi = qRound64(pagina.montepremi * 100) == 0 && qRound64(archivio.montepremi * 100) > 0;
  out.jackpot = qRound64(pagina.jackpot * 100) == 0 && qRound64(archivio.jackpot * 100) > 0;
  return out;
}

void TieniNonMostrati(DrawValues& pagina, const DrawValues& archivio, const NonMostrati& tenuti) {
  if (tenuti.montepremi) pagina.montepremi = archivio.montepremi;
  if (tenuti.jackpot) pagina.jackpot = archivio.jackpot;
  for (const int c : tenuti.categorie) {
    pagina.winners[size_t(c)] = archivio.winners[size_t(c)];
    pagina.quotas[size_t(c)] = archivio.quotas[size_t(c)];
  }
  // The totals count the categories as they will be stored: the page's,
  // when they count them (they may count those it does not show yet), else
  // what the categories count.
  ContaTotali(pagina);
}

QString PuntiDetti(QList<int> punti) {
  std::sort(punti.begin(), punti.end(), std::greater<int>());
  punti.erase(std::unique(punti.begin(), punti.end()), punti.end());
  if (punti.isEmpty()) return {};
  QStringList n;
  for (const int p : punti) n << QString::number(p);
  const QString last = n.takeLast();
  const QString all = n.isEmpty() ? last : n.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
  return all + (punti.size() == 1 && punti.first() == 1 ? QStringLiteral(" punto") : QStringLiteral(" punti"));
}

QString PremiDi(const QVector<int>& categorie) {
  QList<int> punti, superstar;
  bool jolly = false;
  for (const int c : categorie) {
    const QString k = QLatin1String(kCategoryKeys[size_t(c)]);
    if (k == QLatin1String("5p")) jolly = true;
    else if (k.endsWith(QLatin1String("ss"))) superstar << k.left(1).toInt();
    else punti << k.toInt();
  }
  QStringList parti;
  if (!punti.isEmpty()) parti << QStringLiteral("i premi di ") + PuntiDetti(punti);
  if (jolly) parti << QStringLiteral("il premio del 5+1");
  if (!superstar.isEmpty()) parti << QStringLiteral("i premi SuperStar di ") + PuntiDetti(superstar);
  return Elenco(parti);
}

QString NonAncoraMostrati(const NonMostrati& tenuti, const QVector<int>& mancanti, const QString& totali) {
  // (A category nobody won is shown so too: only those with winners in
  // every draw of their time, or in the archive, are said.)
  auto detti = [](const NonMostrati& n) {
    QStringList parti;
    if (n.montepremi) parti << QStringLiteral("il montepremi (%1)").arg(ImportoDetto(0));
    if (n.jackpot) parti << QStringLiteral("il jackpot (%1)").arg(ImportoDetto(0));
    if (!n.categorie.isEmpty()) parti << PremiDi(n.categorie) + QStringLiteral(" (nessun vincitore né quota)");
    return Elenco(parti);
  };
  const QString lacks = detti(NonMostrati{mancanti});
  if (mancanti.isEmpty() && tenuti.Vuoto())
    return QStringLiteral("la sua pagina non la mostra ancora completa (%1), e l'archivio non ne ha di più: un "
                          "prossimo aggiornamento la rilegge")
        .arg(totali);
  if (mancanti.isEmpty())
    return QStringLiteral("la sua pagina non mostra ancora %1; restano quelli in archivio").arg(detti(tenuti));
  if (tenuti.Vuoto())
    return QStringLiteral("la sua pagina non mostra ancora %1, e l'archivio non li ha: un prossimo aggiornamento la "
                          "rilegge")
        .arg(lacks);
  return QStringLiteral("la sua pagina non mostra ancora %1, che restano quelli in archivio, né %2, che l'archivio non "
                        "ha: un prossimo aggiornamento la rilegge")
      .arg(detti(tenuti), lacks);
}

QString SenzaPremi(qint64 concorso, qint64 anno, bool inArchivio) {
  return QStringLiteral("Premi dell'estrazione %1 non aggiornati: la sua pagina non mostra ancora i premi (ogni "
                        "categoria senza vincitori né quota)%2.")
      .arg(DrawName(concorso, anno), inArchivio ? QStringLiteral("; restano quelli in archivio")
                                                : QStringLiteral(", e l'archivio non li ha: un prossimo aggiornamento "
                                                                 "la rilegge"));
}

QString NonAncoraInArchivio(qint64 concorso, qint64 anno, const QVector<int>& mancanti, bool tutti) {
  const QString nome = DrawName(concorso, anno);
  const QString rileggo = QStringLiteral("Rileggo la sua pagina a ogni aggiornamento finché due risposte uguali del "
                                         "sito non li mostrano.");
  if (tutti)
    return QStringLiteral("Estrazione %1 in archivio senza premi: la sua pagina non li mostrava ancora quando è stata "
                          "salvata. %2")
        .arg(nome, rileggo);
  return QStringLiteral("Estrazione %1 in archivio senza %2: la sua pagina non li mostrava ancora quando è stata "
                        "salvata. %3")
      .arg(nome, PremiDi(mancanti), rileggo);
}

namespace {

// What the categories count: their winners, and their winners times their prizes.
struct Conto {
  qint64 vincitori = 0;
  double vinto = 0;
};
Conto Categorie(const DrawValues& v) {
  Conto c;
  for (size_t k = 0; k < size_t(kCategoryCount - 2); ++k) {
    c.vincitori += v.winners[k];
    c.vinto += double(v.winners[k]) * v.quotas[k];
  }
  return c;
}

// "4 vincitori (€ 702.745,45)", "1 vincitore in meno (€ 12,60 in meno)".
QString Differenza(qint64 vincitori, double vinto) {
  const QString chi = std::llabs(vincitori) == 1 ? QStringLiteral("vincitore") : QStringLiteral("vincitori");
  return QStringLiteral("%1 %2 (%3)").arg(ConteggioDetto(std::llabs(vincitori)), chi, ImportoDetto(std::fabs(vinto)));
}

}  // namespace

bool TotaliContano(const DrawValues& v) {
  const Conto c = Categorie(v);
  // (Each prize is written to the cent, or to the lira: half a cent a winner, and a cent.)
  const double tolleranza = 0.005 * double(c.vincitori) + 0.01;
  return v.totalWinners == c.vincitori && std::fabs(v.totalWon - c.vinto) <= tolleranza;
}

void ContaTotali(DrawValues& v) {
  if (TotaliContano(v)) return;
  const Conto c = Categorie(v);
  v.totalWinners = c.vincitori;
  v.totalWon = std::round(c.vinto * 100) / 100;
}

QString TotaliDetti(const DrawValues& v) {
  if (TotaliContano(v)) return {};
  const Conto c = Categorie(v);
  const qint64 dw = v.totalWinners - c.vincitori;
  const double dv = v.totalWon - c.vinto;
  if (dw > 0 || (dw == 0 && dv > 0))
    return QStringLiteral("i suoi totali contano %1 più delle sue categorie").arg(Differenza(dw, dv));
  if (dw < 0 || (dw == 0 && dv < 0))
    return QStringLiteral("i suoi totali contano %1 meno delle sue categorie").arg(Differenza(dw, dv));
  return QStringLiteral("i suoi totali non contano le sue categorie");
}

bool PaginaCompleta(const DrawValues& v, bool totali) {
  if (PremiNonPubblicati(v) || !PremiNonAncoraPubblicati(v).isEmpty()) return false;
  return !totali || TotaliContano(v);
}

QStringList ValoriImpossibili(const DrawValues& v) {
  QStringList out;
  if (v.superstar == 0 && v.data.isValid() && v.data >= SuperStarStart()) out << SenzaSuperStar();
  const QStringList contro = Contraddizioni(v, false);
  out << contro;
  // Totals that do not count the categories (but where the prizes contradict
  // each other, said above; and not of a draw whose prizes are not out yet,
  // whose totals may count them already).
  const Conto c = Categorie(v);
  if (contro.isEmpty() && PremiNonAncoraPubblicati(v).isEmpty() && !TotaliContano(v))
    out << QStringLiteral("i totali (%1 %2, %3) non contano le sue categorie (%4 %5, %6)")
               .arg(ConteggioDetto(v.totalWinners), v.totalWinners == 1 ? QStringLiteral("vincitore")
                                                                          : QStringLiteral("vincitori"),
                    ImportoDetto(v.totalWon), ConteggioDetto(c.vincitori),
                    c.vincitori == 1 ? QStringLiteral("vincitore") : QStringLiteral("vincitori"),
                    ImportoDetto(c.vinto));
  return out;
}

std::optional<DrawValues> ReadDetail(const DetailDictionary& d, Amounts amounts, QString* message,
                                     QStringList* impossibili) {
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
    const QString text = Value(d, key.constData());
    const auto n = PlainWholeNumber(text);
    if (!n && (text.trimmed().isEmpty() || NotAValue(text))) return fail(NonAncora(QString::fromLatin1(key), text));
    if (!n || *n < 1 || *n > 90)
      return fail(QStringLiteral("%1 non valido: %2.").arg(NomeValore(QString::fromLatin1(key)), shown(key.constData())));
    if (!seen.insert(*n).second) return fail(QStringLiteral("Numero estratto ripetuto: %1.").arg(*n));
    v.numbers[static_cast<size_t>(i)] = *n;
  }
  std::sort(v.numbers.begin(), v.numbers.end());

  // The Jolly comes from the 84 numbers left after the six.
  const auto jolly = PlainWholeNumber(Value(d, "num_j"));
  if (!jolly && (Value(d, "num_j").trimmed().isEmpty() || NotAValue(Value(d, "num_j"))))
    return fail(NonAncora(QStringLiteral("num_j"), Value(d, "num_j")));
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
  if (*superstar == 0 && v.data >= SuperStarStart()) {
    // (A draw the archive holds so is kept as it is, and said.)
    if (impossibili) {
      *impossibili << SenzaSuperStar();
    } else {
      const QString dal = mFunz::LongEuropeanDate(SuperStarStart(), QStringLiteral("/"));
      if (nessuno) return fail(NonAncora(QStringLiteral("num_ss"), ssText, QStringLiteral("si estrae dal ") + dal));
      return fail(QStringLiteral("Numero SuperStar non valido: %1 (il SuperStar si estrae dal %2); un prossimo "
                                 "aggiornamento rilegge la pagina.")
                      .arg(shown("num_ss"), dal));
    }
  }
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
  // (Nothing where a value goes, a dash or "n.d.": the page does not show it yet.)
  auto notYet = [&](const char* key) {
    const QString text = Value(d, key);
    return text.trimmed().isEmpty() || NotAValue(text);
  };
  auto badCount = [&](const char* key) {
    if (notYet(key)) return fail(NonAncora(QString::fromLatin1(key), Value(d, key)));
    return fail(QStringLiteral("Numero di vincitori non valido (%1).").arg(quoted(key)));
  };
  auto badAmount = [&](const char* key) {
    if (notYet(key)) return fail(NonAncora(QString::fromLatin1(key), Value(d, key)));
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

  // The prizes of one page agree with each other: a category with winners has
  // a prize, one with a prize has winners, and the totals are not 0 while the
  // categories show winners. (Every category 0 with nobody winning: the
  // prizes are not out yet.)
  const bool lire = amounts == Amounts::AsPublished && v.data < App::DataFineLire().date();
  if (const QStringList contro = Contraddizioni(v, lire); !contro.isEmpty()) {
    if (!impossibili) {
      // (The first few named, for a row that can be read.)
      return fail(QStringLiteral("La pagina si contraddice: %1. %2.")
                      .arg(ElencoBreve(contro, 3), kRiletta.at(0).toUpper() + kRiletta.mid(1)));
    }
    *impossibili << contro;
  }

  if (lire) {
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
