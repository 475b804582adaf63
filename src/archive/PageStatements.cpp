// The words and statements of a detail page, and what each group of numbers hears.
#include "PageStatements.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <vector>

namespace mPageReader {

namespace pagina {

// ---- The words ----------------------------------------------------------------------------------

namespace {

struct Voce {
  QStringView testo;  // lower case; a blank stands for any blanks
  Senso senso;
  int valore = 0;
};

const Voce kParole[] = {
    {u"prossimo", Senso::AltraEstrazione},    {u"prossima", Senso::AltraEstrazione},
    {u"prossimi", Senso::AltraEstrazione},    {u"prossime", Senso::AltraEstrazione},
    {u"precedente", Senso::AltraEstrazione},  {u"precedenti", Senso::AltraEstrazione},
    {u"successivo", Senso::AltraEstrazione},  {u"successiva", Senso::AltraEstrazione},
    {u"successivi", Senso::AltraEstrazione},  {u"successive", Senso::AltraEstrazione},
    {u"ultimo", Senso::Ultima},               {u"ultima", Senso::Ultima},
    {u"ultimi", Senso::Ultima},               {u"ultime", Senso::Ultima},
    {u"lotto", Senso::AltroGioco},            {u"10 e lotto", Senso::AltroGioco},
    {u"million day", Senso::AltroGioco},      {u"euro jackpot", Senso::AltroGioco},
    {u"win for life", Senso::AltroGioco},     {u"si vince tutto", Senso::AltroGioco},
    {u"superenalotto", Senso::Gioco},
    {u"concorso", Senso::Concorso},           {u"estrazione", Senso::Estrazione},
    {u"numero", Senso::Numero},               {u"nr", Senso::Numero},
    {u"n", Senso::Numero},
    {u"dell'anno", Senso::Anno},              {u"del", Senso::Anno},
    {u"anno", Senso::Anno},
    {u"gennaio", Senso::Mese, 1},    {u"febbraio", Senso::Mese, 2},  {u"marzo", Senso::Mese, 3},
    {u"aprile", Senso::Mese, 4},     {u"maggio", Senso::Mese, 5},    {u"giugno", Senso::Mese, 6},
    {u"luglio", Senso::Mese, 7},     {u"agosto", Senso::Mese, 8},    {u"settembre", Senso::Mese, 9},
    {u"ottobre", Senso::Mese, 10},   {u"novembre", Senso::Mese, 11}, {u"dicembre", Senso::Mese, 12},
    {u"lunedì", Senso::Settimana, 1},    {u"lunedi", Senso::Settimana, 1},
    {u"martedì", Senso::Settimana, 2},   {u"martedi", Senso::Settimana, 2},
    {u"mercoledì", Senso::Settimana, 3}, {u"mercoledi", Senso::Settimana, 3},
    {u"giovedì", Senso::Settimana, 4},   {u"giovedi", Senso::Settimana, 4},
    {u"venerdì", Senso::Settimana, 5},   {u"venerdi", Senso::Settimana, 5},
    {u"sabato", Senso::Settimana, 6},    {u"domenica", Senso::Settimana, 7},
};

// A letter or digit a word may not touch ("nº" and "1ª" end their word).
bool IsOtherWordChar(QChar c) {
  const char16_t u = c.unicode();
  return c.isLetterOrNumber() && u != u'\u00BA' && u != u'\u00AA';
}
inline bool IsWordChar(QChar c) {
  const char16_t u = c.unicode();
  if (u < 128) return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
  return IsOtherWordChar(c);
}

// Where `word` (a table entry) ends when it stands whole at `at`, or -1.
qsizetype WordEnd(QStringView text, qsizetype at, QStringView word) {
  if (at < 0 || at >= text.size()) return -1;
  if (at > 0 && IsWordChar(text.at(at - 1))) return -1;
  qsizetype i = at;
  for (const QChar w : word) {
    if (w == u' ') {
      i = SkipBlanks(text, i);
      continue;
    }
    if (i >= text.size()) return -1;
    const QChar c = text.at(i);
    char16_t u = c.unicode();
    if (w == u'\'') {
      if (u != u'\'' && u != u'\u2019') return -1;
    } else if (u < 128) {
      if (u >= u'A' && u <= u'Z') u += 32;
      if (u != w.unicode()) return -1;
    } else if (c != w && c.toLower() != w) {
      return -1;
    }
    ++i;
  }
  if (i < text.size() && IsWordChar(text.at(i))) return -1;
  return i;
}

// The entries of a sense (the table read once).
const QVector<const Voce*>& VociDi(Senso senso) {
  static const QVector<QVector<const Voce*>> bySense = [] {
    QVector<QVector<const Voce*>> out(int(Senso::Settimana) + 1);
    for (const Voce& v : kParole) out[int(v.senso)] << &v;
    return out;
  }();
  return bySense.at(int(senso));
}

// A character as the table writes it (lower case).
inline char16_t Lower(QChar c) { return Lowered(c).unicode(); }

}  // namespace

Parola ParolaAlla(QStringView text, qsizetype at, Senso senso) {
  Parola best;
  if (at < 0 || at >= text.size()) return best;
  const char16_t first = Lower(text.at(at));
  for (const Voce* v : VociDi(senso)) {
    if (v->testo.front() != QChar(first)) continue;
    const qsizetype end = WordEnd(text, at, v->testo);
    if (end > best.fine) best = {at, end, v->valore, senso};
  }
  return best;
}

Parola CercaParola(QStringView text, Senso senso, qsizetype from) {
  const QVector<const Voce*>& entries = VociDi(senso);
  // Each word's start, from `from` on, against the entries that start with its letter.
  Passi passi;
  for (qsizetype i = std::max<qsizetype>(from, 0); i < text.size(); ++i) {
    if (passi.Fermata()) return {};
    const QChar c = text.at(i);
    if (!IsWordChar(c) || (i > 0 && IsWordChar(text.at(i - 1)))) continue;
    const char16_t first = Lower(c);
    Parola best;
    for (const Voce* v : entries) {
      if (v->testo.front() != QChar(first)) continue;
      const qsizetype end = WordEnd(text, i, v->testo);
      if (end > best.fine) best = {i, end, v->valore, senso};
    }
    if (best.Trovata()) return best;
  }
  return {};
}

namespace {

// Every word of the table that stands whole in a text: at each word's start,
// the longest word of each sense there, in text order, kept apart by sense.
// What CercaParola finds in the text, found in one walk for every sense a
// statement looks for, and looked up by where it stands (a title may hold
// hundreds of thousands of words).
class Indice {
 public:
  explicit Indice(QStringView text) {
    // The entries by their first letter (each a lower-case letter of plain text).
    static const std::array<QVector<const Voce*>, 128> byFirst = [] {
      std::array<QVector<const Voce*>, 128> t;
      for (const Voce& v : kParole) {
        Q_ASSERT(v.testo.front().unicode() < 128);
        t[v.testo.front().unicode()] << &v;
      }
      return t;
    }();
    Passi passi;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (passi.Fermata()) break;
      const QChar c = text.at(i);
      if (!IsWordChar(c) || (i > 0 && IsWordChar(text.at(i - 1)))) continue;
      const char16_t first = Lower(c);
      if (first >= 128 || byFirst[first].isEmpty()) continue;
      const char16_t next = i + 1 < text.size() ? Lower(text.at(i + 1)) : char16_t(0);
      std::array<Parola, int(Senso::Settimana) + 1> best;
      for (const Voce* v : byFirst[first]) {
        // (The second letter tells most entries off before they are matched.)
        const char16_t second = v->testo.size() > 1 ? v->testo.at(1).unicode() : char16_t(0);
        if (second != 0 && second != u' ' && second != u'\'' && second != next) continue;
        const qsizetype end = WordEnd(text, i, v->testo);
        Parola& b = best[int(v->senso)];
        if (end > b.fine) b = {i, end, v->valore, v->senso};
      }
      for (const Parola& b : best)
        if (b.Trovata()) parole_[int(b.senso)] << b;
    }
  }
  // The first word of `senso` that stands whole at or after `from`, or none.
  Parola Cerca(Senso senso, qsizetype from = 0) const {
    const QVector<Parola>& words = parole_.at(int(senso));
    const auto it = std::lower_bound(words.cbegin(), words.cend(), from,
                                     [](const Parola& p, qsizetype at) { return p.inizio < at; });
    return it == words.cend() ? Parola() : *it;
  }
  // The word of `senso` that ends at `end`, or none (for a sense whose words
  // hold no blank: they never overlap, so they end in the order they start).
  Parola FinisceAlla(Senso senso, qsizetype end) const {
    const QVector<Parola>& words = parole_.at(int(senso));
    const auto it = std::lower_bound(words.cbegin(), words.cend(), end,
                                     [](const Parola& p, qsizetype at) { return p.fine < at; });
    return it == words.cend() || it->fine != end ? Parola() : *it;
  }
  bool Ha(Senso senso) const { return !parole_.at(int(senso)).isEmpty(); }

 private:
  std::array<QVector<Parola>, int(Senso::Settimana) + 1> parole_;
};

}  // namespace

QVector<Parola> TutteLeParole(QStringView folded, std::initializer_list<Senso> sensi, bool testo) {
  // The entries by their first letter (lower case, as the text is written):
  // one walk of the text tries, at each word's start, only the entries that
  // start with its letter. The letters of plain text are looked up in a table.
  std::array<QVector<const Voce*>, 128> byAscii;
  QHash<char16_t, QVector<const Voce*>> byOther;
  for (const Voce& v : kParole) {
    if (std::find(sensi.begin(), sensi.end(), v.senso) == sensi.end()) continue;
    const char16_t first = v.testo.front().unicode();
    if (first < 128) byAscii[first] << &v;
    else byOther[first] << &v;
  }
  static const std::array<bool, 128> wordAscii = [] {
    std::array<bool, 128> t{};
    for (char16_t u = 0; u < 128; ++u) t[u] = IsWordChar(QChar(u));
    return t;
  }();
  QVector<Parola> out;
  bool previousIsWord = false;
  qsizetype taken = 0;  // the end of the last word found: a word inside it ("lotto" of "10 e lotto") is part of it
  const QChar* data = folded.data();
  const qsizetype size = folded.size();
  Passi passi;
  for (qsizetype i = 0; i < size; ++i) {
    if (passi.Fermata()) break;
    const char16_t u = data[i].unicode();
    if (testo && u == u'<') {
      // A tag: its words are no text.
      const qsizetype close = folded.indexOf(u'>', i);
      if (close < 0 || passi.Fermata(close - i)) break;
      i = close;
      previousIsWord = false;
      continue;
    }
    const bool word = u < 128 ? wordAscii[u] : IsWordChar(data[i]);
    if (!word || previousIsWord) {
      previousIsWord = word;
      continue;
    }
    previousIsWord = true;
    if (i < taken) continue;
    const QVector<const Voce*>* entries = nullptr;
    if (u < 128) entries = &byAscii[u];
    else if (const auto it = byOther.constFind(u); it != byOther.cend()) entries = &*it;
    if (!entries || entries->isEmpty()) continue;
    Parola best;
    const QChar next = i + 1 < size ? data[i + 1] : QChar();
    for (const Voce* v : *entries) {
      // (The second letter tells most entries off before they are matched.)
      const QChar second = v->testo.size() > 1 ? v->testo.at(1) : QChar();
      if (!second.isNull() && second != u' ' && second != u'\'' && next != second) continue;
      const qsizetype end = WordEnd(folded, i, v->testo);
      if (end > best.fine) best = {i, end, v->valore, v->senso};
    }
    if (best.Trovata()) {
      out << best;
      taken = best.fine;
    }
  }
  return out;
}

QStringList Parole(Senso senso) {
  QStringList out;
  for (const Voce& v : kParole)
    if (v.senso == senso) out << v.testo.toString();
  return out;
}

// ---- What a statement names ------------------------------------------------------------------

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// How many decimal digits stand from `i` on.
qsizetype DigitsAt(QStringView t, qsizetype i) {
  qsizetype j = i;
  while (j < t.size() && IsDigit(t.at(j))) ++j;
  return j - i;
}

// How many decimal digits stand from `i` on, counted up to `most` + 1: a
// run longer than `most` is told from one of `most` without being walked.
qsizetype DigitsUpTo(QStringView t, qsizetype i, qsizetype most) {
  qsizetype j = i;
  while (j < t.size() && j - i <= most && IsDigit(t.at(j))) ++j;
  return j - i;
}

// Right after the white space from `i` on.
qsizetype Spaces(QStringView t, qsizetype i) {
  while (i < t.size() && t.at(i).isSpace()) ++i;
  return i;
}

// The blanks and the letters of a word as the markup's patterns take them,
// those of plain text only: a blank is a space, a tab or a line break, a
// letter of a word a plain letter, a digit or "_".
bool IsAsciiSpace(QChar c) {
  const char16_t u = c.unicode();
  return u == u' ' || (u >= u'\t' && u <= u'\r');
}
bool IsAsciiWordChar(QChar c) {
  const char16_t u = c.unicode();
  return u < 128 && (IsDigit(c) || u == u'_' || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'));
}
// Right after the blanks from `i` on.
qsizetype AsciiSpaces(QStringView t, qsizetype i) {
  while (i < t.size() && IsAsciiSpace(t.at(i))) ++i;
  return i;
}

// Right after "n", "nr." or "numero" at `i` with the point, degree or
// ordinal sign that may follow it and the blanks around them; -1 when no
// such word stands there.
qsizetype AfterNumero(QStringView t, qsizetype i) {
  const Parola n = ParolaAlla(t, i, Senso::Numero);
  if (!n.Trovata()) return -1;
  qsizetype j = Spaces(t, n.fine);
  if (j < t.size() && (t.at(j) == u'.' || t.at(j) == u'\u00B0' || t.at(j) == u'\u00BA')) ++j;
  return Spaces(t, j);
}

// A draw number at `i`: one to four digits, then maybe "/" and the year in
// two or four digits, and neither a digit nor a "/" after them.
struct Numero {
  qint64 concorso = 0;
  QStringView anno;
  qsizetype fine = -1;
};
std::optional<Numero> NumberAt(QStringView t, qsizetype i) {
  const qsizetype n = DigitsAt(t, i);
  if (n == 0 || n > 4) return std::nullopt;
  Numero out;
  out.concorso = t.mid(i, n).toLongLong();
  const qsizetype k = i + n;
  const qsizetype slash = Spaces(t, k);
  if (slash < t.size() && t.at(slash) == u'/') {
    const qsizetype y = Spaces(t, slash + 1);
    const qsizetype m = DigitsAt(t, y);
    if ((m == 4 || m == 2) && !(y + m < t.size() && t.at(y + m) == u'/')) {
      out.anno = t.mid(y, m);
      out.fine = y + m;
      return out;
    }
  }
  if (k < t.size() && t.at(k) == u'/') return std::nullopt;
  out.fine = k;
  return out;
}

void SetYear(QStringView y, Dichiarazione* out) {
  if (y.isEmpty()) return;
  if (y.size() == 4) out->anno = y.toInt();
  else out->anno2 = y.toInt();
}

// "del 2026", "dell'anno 2026" right after a draw's number.
QStringView YearAfter(QStringView t, qsizetype i) {
  const qsizetype a = Spaces(t, i);
  if (a == i) return {};
  const Parola w = ParolaAlla(t, a, Senso::Anno);
  if (!w.Trovata()) return {};
  const qsizetype b = Spaces(t, w.fine);
  if (b == w.fine || DigitsAt(t, b) != 4) return {};
  const qsizetype end = b + 4;
  if (end < t.size() && (t.at(end) == u'/' || t.at(end) == u'.' || t.at(end) == u'-')) return {};
  return t.mid(b, 4);
}

// The number after a word of "concorso" or "estrazione" that ends at `end`:
// "concorso 63", "Concorso n. 63/26", "concorso nr. 162 del 2026",
// "Estrazione n. 162", "estrazione SuperEnalotto numero 162".
std::optional<Numero> NumberAfterWord(QStringView t, const Parola& w) {
  if (w.senso == Senso::Concorso) {
    const qsizetype j = Spaces(t, w.fine);
    const qsizetype k = AfterNumero(t, j);
    if (k >= 0)
      if (auto n = NumberAt(t, k)) return n;
    return NumberAt(t, j);
  }
  // "estrazione", maybe the game's name, then "n.", "nr." or "numero".
  QVector<qsizetype> starts;
  const qsizetype a = Spaces(t, w.fine);
  if (a > w.fine)
    if (const Parola g = ParolaAlla(t, a, Senso::Gioco); g.Trovata()) starts << g.fine;
  starts << w.fine;
  for (const qsizetype s : starts) {
    const qsizetype k = AfterNumero(t, Spaces(t, s));
    if (k < 0) continue;
    if (auto n = NumberAt(t, k)) return n;
  }
  return std::nullopt;
}

// The draw number, and the year with it, that the text states; `bare` also
// takes "63/26" and a number alone, as an element of class "concorso" writes them.
void ReadDraw(const QString& text, const Indice& words, bool bare, Dichiarazione* out) {
  const QStringView t(text);
  // The first word of either kind that a number follows.
  Parola concorso = words.Cerca(Senso::Concorso);
  Parola estrazione = words.Cerca(Senso::Estrazione);
  Passi words_;
  while (concorso.Trovata() || estrazione.Trovata()) {
    if (words_.Fermata(16)) return;
    const bool first = concorso.Trovata() && (!estrazione.Trovata() || concorso.inizio < estrazione.inizio);
    Parola& w = first ? concorso : estrazione;
    if (const auto n = NumberAfterWord(t, w)) {
      out->concorso = n->concorso;
      if (!n->anno.isEmpty()) SetYear(n->anno, out);
      else SetYear(YearAfter(t, n->fine), out);
      return;
    }
    w = words.Cerca(w.senso, w.fine);
  }
  if (!bare) return;
  // "63/26", "63 / 2026": one to four digits after no digit or "/", the year
  // in four or two digits, and neither a digit nor "/" after them.
  Passi passi;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (passi.Fermata()) return;
    if (!IsDigit(t.at(i)) || (i > 0 && (IsDigit(t.at(i - 1)) || t.at(i - 1) == u'/'))) continue;
    const qsizetype n = DigitsUpTo(t, i, 4);
    if (n > 4) continue;
    const qsizetype slash = AsciiSpaces(t, i + n);
    if (slash >= t.size() || t.at(slash) != u'/') continue;
    const qsizetype y = AsciiSpaces(t, slash + 1);
    const qsizetype m = DigitsUpTo(t, y, 4);
    if ((m != 4 && m != 2) || (y + m < t.size() && t.at(y + m) == u'/')) continue;
    out->concorso = t.mid(i, n).toLongLong();
    SetYear(t.mid(y, m), out);
    return;
  }
  // A number alone, maybe after "n." and before "del 2026".
  const QStringView alone = t.trimmed();
  QVector<qsizetype> starts;
  if (const qsizetype k = AfterNumero(alone, 0); k >= 0) starts << k;
  starts << 0;
  for (const qsizetype s : starts) {
    const qsizetype n = DigitsAt(alone, s);
    if (n == 0 || n > 4) continue;
    const QStringView year = YearAfter(alone, s + n);
    const qsizetype end = year.isEmpty() ? s + n : year.data() - alone.data() + 4;
    if (end != alone.size()) continue;
    out->concorso = alone.mid(s, n).toLongLong();
    SetYear(year, out);
    return;
  }
}

// The first day the text states: written dd/mm/yyyy (or with "-" or "."),
// the Italian way ("sabato 9 maggio 2026", "1° maggio 2026"), or without the
// year ("giovedì 8 ottobre", "8 ottobre", "giovedì 8").
struct Giorno {
  std::optional<QDate> data;
  std::optional<Dichiarazione::SenzaAnno> senzaAnno;
};
// The first day written with digits: one or two digits after no digit nor
// separator, a separator ("/", "." or "-"), one or two digits, the same
// separator and four digits that neither a digit nor a separator and a digit
// follow. Where it starts, or -1.
qsizetype NumericDay(QStringView t, QDate* day) {
  auto separator = [](QChar c) { return c == u'/' || c == u'.' || c == u'-'; };
  Passi passi;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (passi.Fermata()) return -1;
    if (!IsDigit(t.at(i)) || (i > 0 && (IsDigit(t.at(i - 1)) || separator(t.at(i - 1))))) continue;
    const qsizetype d = DigitsUpTo(t, i, 2);
    const qsizetype s1 = i + d;
    if (d > 2 || s1 >= t.size() || !separator(t.at(s1))) continue;
    const qsizetype m = DigitsUpTo(t, s1 + 1, 2);
    const qsizetype s2 = s1 + 1 + m;
    if (m == 0 || m > 2 || s2 >= t.size() || t.at(s2) != t.at(s1)) continue;
    const qsizetype y = s2 + 1;
    if (DigitsUpTo(t, y, 4) != 4) continue;
    const qsizetype after = y + 4;
    if (after + 1 < t.size() && separator(t.at(after)) && IsDigit(t.at(after + 1))) continue;
    *day = QDate(t.mid(y, 4).toInt(), t.mid(s1 + 1, m).toInt(), t.mid(i, d).toInt());
    return i;
  }
  return -1;
}

Giorno FirstDay(const QString& text, const Indice& words) {
  const QStringView t(text);
  qsizetype start = -1;
  Giorno out;
  bool valid = false;
  auto take = [&](qsizetype at, const Giorno& g, bool ok) {
    if (start >= 0 && at >= start) return;
    start = at;
    out = g;
    valid = ok;
  };
  // (Only a text with a digit, a separator and a digit in a row can hold one.)
  auto mayHoldNumeric = [&t] {
    for (qsizetype i = 1; i + 1 < t.size(); ++i)
      if ((t.at(i) == u'/' || t.at(i) == u'.' || t.at(i) == u'-') && IsDigit(t.at(i - 1)) && IsDigit(t.at(i + 1)))
        return true;
    return false;
  };
  if (mayHoldNumeric()) {
    QDate d;
    if (const qsizetype at = NumericDay(t, &d); at >= 0) take(at, {d, std::nullopt}, d.isValid());
  }
  // The day of the week whose word ends right before `at` (blanks between), or 0.
  auto weekdayBefore = [&t, &words](qsizetype at, qsizetype* from) {
    qsizetype b = at;
    while (b > 0 && t.at(b - 1).isSpace()) --b;
    if (b == at) return 0;
    if (const Parola w = words.FinisceAlla(Senso::Settimana, b); w.Trovata()) {
      *from = w.inizio;
      return w.valore;
    }
    return 0;
  };
  // Months: the day before them, the year after them.
  Passi passi;
  for (Parola m = words.Cerca(Senso::Mese); m.Trovata(); m = words.Cerca(Senso::Mese, m.fine)) {
    if (passi.Fermata(16)) return {};
    qsizetype b = m.inizio;
    while (b > 0 && t.at(b - 1).isSpace()) --b;
    if (b == m.inizio) continue;
    if (b > 0 && (t.at(b - 1) == u'\u00B0' || t.at(b - 1) == u'\u00BA')) --b;
    while (b > 0 && t.at(b - 1).isSpace()) --b;
    qsizetype d = b;
    while (d > 0 && IsDigit(t.at(d - 1)) && b - d < 2) --d;
    if (d == b || (d > 0 && IsDigit(t.at(d - 1)))) continue;
    const int day = t.mid(d, b - d).toInt();
    const qsizetype y = Spaces(t, m.fine);
    if (y > m.fine && DigitsAt(t, y) == 4) {
      const QDate date(t.mid(y, 4).toInt(), m.valore, day);
      take(d, {date, std::nullopt}, date.isValid());
      continue;
    }
    qsizetype from = d;
    const int weekday = weekdayBefore(d, &from);
    take(from, {std::nullopt, Dichiarazione::SenzaAnno{day, m.valore, weekday}}, QDate(2000, m.valore, day).isValid());
  }
  // A day of the week with the day of the month alone.
  for (Parola w = words.Cerca(Senso::Settimana); w.Trovata(); w = words.Cerca(Senso::Settimana, w.fine)) {
    if (passi.Fermata(16)) return {};
    const qsizetype d = Spaces(t, w.fine);
    const qsizetype n = DigitsAt(t, d);
    if (d == w.fine || n == 0 || n > 2) continue;
    qsizetype after = d + n;
    if (after < t.size() && (t.at(after) == u'/' || t.at(after) == u'.' || t.at(after) == u'-')) continue;
    if (after < t.size() && (t.at(after) == u'\u00B0' || t.at(after) == u'\u00BA')) ++after;
    if (words.Cerca(Senso::Mese, after).inizio == Spaces(t, after) && Spaces(t, after) > d + n) continue;
    const int day = t.mid(d, n).toInt();
    take(w.inizio, {std::nullopt, Dichiarazione::SenzaAnno{day, 0, w.valore}}, day >= 1 && day <= 31);
  }
  if (!valid) return {};
  return out;
}

}  // namespace

bool AboutAnotherDraw(const QString& text) { return CercaParola(text, Senso::AltraEstrazione).Trovata(); }

Dichiarazione Statement(Dichiarazione::Fonte fonte, const QString& text, bool bare) {
  Dichiarazione d;
  d.fonte = fonte;
  d.testo = text;
  const Indice words(text);
  // A text about another game of a portal (not about the SuperEnalotto), or
  // about the draw before or after, names nothing of the numbers.
  if ((words.Ha(Senso::AltroGioco) && !words.Ha(Senso::Gioco)) || words.Ha(Senso::AltraEstrazione)) return d;
  ReadDraw(text, words, bare, &d);
  const Giorno day = FirstDay(text, words);
  d.giorno = day.data;
  d.giornoSenzaAnno = day.senzaAnno;
  return d;
}

bool Contradicts(const Dichiarazione& d, qint64 concorso, const QDate& giorno) {
  if (d.giornoSenzaAnno) {
    const auto& s = *d.giornoSenzaAnno;
    if (s.giorno != giorno.day() || (s.mese && s.mese != giorno.month()) ||
        (s.settimana && s.settimana != giorno.dayOfWeek()))
      return true;
  }
  return (d.concorso && *d.concorso != concorso) || (d.anno && *d.anno != giorno.year()) ||
         (d.anno2 && *d.anno2 != giorno.year() % 100) || (d.giorno && *d.giorno != giorno);
}

namespace {

// A statement quoted as the page wrote it (a long one cut).
QString Quoted(const QString& text) {
  constexpr qsizetype kMost = 100;
  QString t = text;
  for (QChar& c : t)
    if (c.category() == QChar::Other_Control) c = u'?';
  return u'"' + (t.size() > kMost ? t.left(kMost) + QStringLiteral("...") : t) + u'"';
}

// The draw that data attributes name, in words: "il concorso 62 del 2026",
// "il concorso 62/26", "il concorso 62", "l'anno 2025".
QString InWords(const Dichiarazione& d) {
  const QString year = d.anno ? QString::number(*d.anno) : d.anno2 ? QString::number(*d.anno2) : QString();
  if (!d.concorso) return QStringLiteral("l'anno %1").arg(year);
  if (d.anno) return QStringLiteral("il concorso %1 del %2").arg(*d.concorso).arg(year);
  if (d.anno2) return QStringLiteral("il concorso %1/%2").arg(*d.concorso).arg(*d.anno2, 2, 10, QLatin1Char('0'));
  return QStringLiteral("il concorso %1").arg(*d.concorso);
}

}  // namespace

QString Said(const Dichiarazione& d) {
  switch (d.fonte) {
    case Dichiarazione::Fonte::Titolo:
      return QStringLiteral("il titolo della pagina dice %1").arg(Quoted(d.testo));
    case Dichiarazione::Fonte::Intestazione:
      return QStringLiteral("l'intestazione dell'estrazione dice %1").arg(Quoted(d.testo));
    case Dichiarazione::Fonte::Concorso:
      return QStringLiteral("la pagina indica il concorso %1").arg(Quoted(d.testo));
    case Dichiarazione::Fonte::Attributi:
      return QStringLiteral("i dati della pagina indicano %1").arg(InWords(d));
    case Dichiarazione::Fonte::Didascalia:
      return QStringLiteral("una didascalia della pagina dice %1").arg(Quoted(d.testo));
  }
  return QString();
}

QString SaysOfItself(const Dichiarazione& d) {
  return d.fonte == Dichiarazione::Fonte::Attributi ? QStringLiteral("indica ") + InWords(d)
                                                     : QStringLiteral("dice ") + Quoted(d.testo);
}

const Dichiarazione* Contradiction(const QVector<Dichiarazione>& said, qint64 concorso, const QDate& giorno) {
  const Dichiarazione* shown = nullptr;
  for (const Dichiarazione& d : said)
    if (Contradicts(d, concorso, giorno) &&
        (!shown || d.Parti() > shown->Parti() || (d.Parti() == shown->Parti() && d.fonte < shown->fonte)))
      shown = &d;
  return shown;
}

namespace {

// The names of a table of rules whose bits are set, in the table's order.
template <typename Table>
QStringList Names(const Table& table, quint16 bits) {
  QStringList n;
  for (const auto& r : table)
    if ((bits & r.bit) != 0) n << QString::fromUtf8(r.nome);
  return n;
}

// A rule of hearing or of captions: its bit and its name.
struct Nome {
  quint16 bit;
  const char* nome;
};

const Nome kAscolto[] = {
    {kLivelloPiuVicino, "il livello più vicino che parla"},
    {kRiquadroProprio, "chi parla in un riquadro suo"},
    {kAltriNumeri, "chi parla tra altri numeri"},
    {kIntestazioneAltrui, "l'intestazione di un altro riquadro"},
    {kConcorsoAccanto, "il concorso accanto all'intestazione"},
    {kRangoPiuAlto, "l'intestazione di rango più alto"},
    {kDatiPiuVicini, "i dati dell'elemento più vicino"},
};

const Nome kDidascalie[] = {
    {kNavigazione, "parole di navigazione"},
    {kDopoIMarcatori, "parole dopo i marcatori del riquadro"},
    {kFrase, "una frase, non una didascalia"},
    {kPrimaDidascalia, "la prima didascalia del riquadro"},
    {kNascoste, "parole nascoste"},
    {kNominaLaCercata, "il riquadro nomina l'estrazione cercata"},
    {kRestoIncompleto, "il resto della pagina non basta"},
    {kTuttiIGruppi, "tutti i gruppi di numeri"},
    {kUltimaSullaSuaPagina, "l'ultima estrazione sulla sua pagina"},
};

}  // namespace

QStringList NomiAscolto(quint16 regole) { return Names(kAscolto, regole); }
QStringList NomiDidascalie(quint16 regole) { return Names(kDidascalie, regole); }

bool IsBox(QStringView name) {
  static const QStringList names{"aside", "nav", "footer", "table", "ul", "ol", "dl", "select", "form", "iframe"};
  return names.contains(name);
}

// ---- Statements of elements ----------------------------------------------------------------------

namespace {

// The statement of the attributes data-concorso and data-anno of a start tag:
// "data-concorso" or "data-anno" after no letter, digit, "_" or "-", blanks,
// "=", blanks, maybe a quote, blanks, one to four digits, blanks, the same
// quote (or none) and no letter, digit or "_" after it; the first of each
// counts. Read in one pass, each blank looked at once, however many blanks
// stand around the "=".
std::optional<Dichiarazione> AttributeStatement(QStringView startTag) {
  const QStringView t = startTag;
  Dichiarazione d;
  d.fonte = Dichiarazione::Fonte::Attributi;
  QStringList written;
  Passi passi;
  qsizetype from = 0;
  for (qsizetype at; (at = IndexOfNoCase(t, u"data-", from)) >= 0;) {
    if (passi.Fermata(at - from + 5)) return std::nullopt;
    from = at + 1;
    if (at > 0 && (IsAsciiWordChar(t.at(at - 1)) || t.at(at - 1) == u'-')) continue;
    const bool concorso = MarkerAt(t, at + 5, u"concorso");
    if (!concorso && !MarkerAt(t, at + 5, u"anno")) continue;
    qsizetype i = AsciiSpaces(t, at + 5 + (concorso ? 8 : 4));
    if (i >= t.size() || t.at(i) != u'=') continue;
    i = AsciiSpaces(t, i + 1);
    const QChar quote = i < t.size() && (t.at(i) == u'"' || t.at(i) == u'\'') ? t.at(i) : QChar();
    if (!quote.isNull()) i = AsciiSpaces(t, i + 1);
    const qsizetype digits = i, n = DigitsUpTo(t, i, 4);
    if (n == 0 || n > 4) continue;
    qsizetype end = AsciiSpaces(t, digits + n);
    if (!quote.isNull()) {
      // The quote after the blanks, and no letter of a word after it.
      if (end >= t.size() || t.at(end) != quote) continue;
      ++end;
      if (end < t.size() && IsAsciiWordChar(t.at(end))) continue;
    } else if (end < t.size() && IsAsciiWordChar(t.at(end))) {
      // A letter after the blanks: the attribute ends before the last blank.
      if (end == digits + n) continue;
      --end;
    }
    passi.Fermata(end - at);
    from = end;
    const QStringView number = t.mid(digits, n);
    if (concorso && !d.concorso) d.concorso = number.toLongLong();
    else if (!concorso && !d.anno && !d.anno2) SetYear(number, &d);
    else continue;
    written << t.mid(at, end - at).toString();
  }
  if (written.isEmpty()) return std::nullopt;
  d.testo = written.join(u' ');
  return d;
}

bool IsHeading(QStringView name) {
  return name.size() == 2 && name.at(0) == u'h' && name.at(1) >= u'1' && name.at(1) <= u'6';
}


// Whether a class of the start tag is "concorso": "class" after no letter,
// digit or "_", blanks, "=", blanks, then the value up to a quote or ">" (a
// value opened by a quote that another quote or ">" ends first is none), its
// names apart by spaces. Read in one pass, each character looked at once.
bool HasClassConcorso(QStringView startTag) {
  const QStringView t = startTag;
  if (!t.contains(u"concorso", Qt::CaseInsensitive)) return false;
  auto valueChar = [](QChar c) { return c != u'"' && c != u'\'' && c != u'>'; };
  Passi passi;
  qsizetype from = 0;
  for (qsizetype at; (at = IndexOfNoCase(t, u"class", from)) >= 0;) {
    if (passi.Fermata(at - from + 5)) return false;
    from = at + 1;
    if (at > 0 && IsAsciiWordChar(t.at(at - 1))) continue;
    qsizetype i = AsciiSpaces(t, at + 5);
    if (i >= t.size() || t.at(i) != u'=') continue;
    i = AsciiSpaces(t, i + 1);
    const bool quoted = i < t.size() && !valueChar(t.at(i)) && t.at(i) != u'>';
    qsizetype end = i + (quoted ? 1 : 0);
    while (end < t.size() && valueChar(t.at(end))) ++end;
    passi.Fermata(end - at);
    QStringView value;
    if (!quoted) {
      value = t.mid(i, end - i);
      from = end;
    } else if (end < t.size() && t.at(end) == t.at(i)) {
      value = t.mid(i + 1, end - i - 1);
      from = end + 1;
    } else {
      from = i;  // an empty value, right before the quote
    }
    for (const QStringView c : value.split(u' ', Qt::SkipEmptyParts))
      if (c.compare(u"concorso", Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// The elements whose words are the page's own navigation (links, buttons,
// forms and their choices), never a caption of a box: "« Estrazione
// precedente" is a link to another page.
bool IsNavigation(QStringView name) {
  static const QStringList names{"a", "nav", "button", "select", "option", "form"};
  return names.contains(name);
}

// The most words a caption has: a heading, not a paragraph of prose ("La
// prossima estrazione si terrà sabato ..." says nothing of the box it is in).
constexpr qsizetype kParoleDidascalia = 12;

// The nearest of `e` and the elements around it for which `test` holds, or
// -1 (none, or `e` -1); what is found is kept in `known` (one for each
// element, -2: not known yet; made the first time) for each element walked,
// so that the elements inside one find it there at once.
template <typename Test>
int NearestKept(const QVector<Element>& elements, int e, QVector<int>& known, Test&& test) {
  if (known.isEmpty()) known.fill(-2, elements.size());
  int found = -1, x = e;
  qsizetype steps = 0;  // (each element walked once for all the asks: the work is counted, never cut short)
  for (; x >= 0; x = elements.at(x).parent, ++steps) {
    if (known.at(x) != -2) {
      found = known.at(x);
      break;
    }
    if (test(x)) {
      found = x;
      break;
    }
  }
  // (Walked again up to where it was found, each element keeping it.)
  for (int y = e; y != x; y = elements.at(y).parent) known[y] = found;
  if (x >= 0) known[x] = found;
  Lavoro(2 * steps);
  return found;
}

// The groups of ball markers, in page order, each as the indexes of its balls
// (into `balls`). A group takes six balls, then the balls that follow in the
// same box with no Jolly or SuperStar marker before them (a seventh ball
// before the Jolly belongs to the group it follows); the next ball starts the
// next group.
QVector<QVector<int>> GroupBalls(QStringView folded, const Ranges& hidden, const QVector<Element>& elements,
                                 const QVector<qsizetype>& balls) {
  const QVector<qsizetype> closers = [&] {
    QVector<qsizetype> c = Positions(folded, kJolly, &hidden) + Positions(folded, kSuperStar, &hidden);
    std::sort(c.begin(), c.end());
    return c;
  }();
  auto closerBetween = [&closers](qsizetype from, qsizetype to) {
    const auto it = std::upper_bound(closers.cbegin(), closers.cend(), from);
    return it != closers.cend() && *it < to;
  };
  QVector<QVector<int>> groups;
  Passi passi;
  int i = 0;
  while (i < balls.size() && !passi.Fermata()) {
    QVector<int> g;
    const int six = std::min<int>(i + 6, int(balls.size()));
    int box = ElementAt(elements, balls.at(i));
    bool known = box >= 0;
    for (int k = i; k < six; ++k) {
      g << k;
      const int e = ElementAt(elements, balls.at(k));
      if (e < 0) known = false;
      else if (known) box = Around(elements, box, e);
    }
    int k = six;
    while (k < balls.size() && !closerBetween(balls.at(k - 1), balls.at(k))) {
      const int e = ElementAt(elements, balls.at(k));
      if (known && (e < 0 || box < 0 || !Within(elements, e, box))) break;
      g << k++;
    }
    groups << g;
    i = k;
  }
  return groups;
}

}  // namespace

}  // namespace pagina

using namespace pagina;

namespace {

// The reading of what a page says of its draws, stage by stage: the title
// and the markers (the elements, the groups of numbers, the summary and prize
// markers), the speakers (headings, table captions, "concorso" elements and
// data attributes that name a draw, with the box each heads), the captions
// (short texts about the next, the previous or the latest draw heading a
// box), and the hearing (which statements each group of numbers hears). Each
// stage reads what those before it kept here; any of them ends the reading
// when it is stopped.
class LetturaIdentita {
 public:
  explicit LetturaIdentita(const QString& pagina)
      : page_(pagina), structure_(std::make_shared<StrutturaPagina>()), s_(*structure_), texts_(page_) {}

  IdentitaPagina Leggi() {
    if (!TitoloEMarcatori() || !Parlanti()) return fermata_ ? IdentitaPagina() : std::move(out_);
    const qsizetype parlate = s_.dette.size();
    if (!Didascalie() || !Ascolto()) return fermata_ ? IdentitaPagina() : std::move(out_);
    // All in page order. The captions' statements were found after the
    // others, which stand in page order already: the few of them sorted and
    // merged in (a page may name draws in a hundred thousand headings).
    auto prima = [this](const StrutturaPagina::Detta& a, const StrutturaPagina::Detta& b) {
      return s_.elements.at(a.element).begin < s_.elements.at(b.element).begin;
    };
    const auto mezzo = s_.dette.begin() + parlate;
    if (!std::is_sorted(s_.dette.begin(), mezzo, prima)) std::stable_sort(s_.dette.begin(), mezzo, prima);
    if (mezzo != s_.dette.end()) {
      std::stable_sort(mezzo, s_.dette.end(), prima);
      std::inplace_merge(s_.dette.begin(), mezzo, s_.dette.end(), prima);
    }
    out_.ascolto = NomiAscolto(ascolto_);
    out_.didascalie = NomiDidascalie(didascalie_);
    out_.struttura = std::move(structure_);
    return std::move(out_);
  }

 private:
  // What each heading, table caption and "concorso" element that names
  // something says (but its words), in page order, and who says it.
  struct Speaker {
    int element;
    int said;  // in `says_`
    int box;   // the nearest element around it that holds a marker, -1: none
  };

  // What the speakers of a level say, from the first speaker inside the
  // level's element up to some speaker, gathered one speaker at a time: the
  // groups after them take it as it stands, and those further on go on from
  // there (each level is gathered once, however many groups it speaks to).
  struct Livello {
    int element = -1;
    qsizetype from = 0, upTo = 0;  // the speakers gathered, [from, upTo)
    quint16 nascosti = 0;          // the rules that hid some of them
    int heading = -1, rank = 7, headings = 0;
    int lastDirect = -1;     // the last "concorso" element standing right in the level
    QHash<int, int> lastIn;  // the last "concorso" element in each block of the level
    QHash<int, int> asideIn;  // how many "concorso" elements stand deeper in each block
    int aside = 0;
    int BlockOf(const QVector<Element>& elements, int e) const {
      return AtDepth(elements, e, Depth(elements, element) + 1);
    }
  };

  // A speaker that does not stand around the numbers is heard at a level
  // (an element around both, or the page) by what lies between it and the
  // level, never by which numbers they are: the box of its own nearest
  // around it, the nearest element around it that holds balls (whose balls
  // stand before the numbers, so are another group's) and the nearest that
  // holds a marker (the box it heads) hide it at every level they lie
  // inside. For each speaker, how many elements hold each of those (0:
  // none).
  struct Soglie {
    int box = 0;      // the box of its own around it
    int numeri = 0;   // the nearest element around it (itself included) that holds balls
    int testata = 0;  // the box it heads
    quint16 Nasconde(int level) const {
      return quint16((level < box ? kRiquadroProprio : 0) | (level < numeri ? kAltriNumeri : 0) |
                     (level < testata ? kIntestazioneAltrui : 0));
    }
  };

  // What the walk out from a group's numbers found from a level on, once it
  // had walked out of that level hearing nothing: the speakers of the first
  // level further out that spoke (each with the level's element) and that
  // level (-1: the page, or none). The same for every group whose walk passes
  // that level: from there on the walk looks only at the level, never at the
  // numbers inside it.
  struct Oltre {
    QVector<std::pair<int, int>> detti;  // (the speaker, in talkers_; the level's element)
    int spoke = -1;
  };

  // Whether the reading has been stopped: looked at once a stage's step is done...
  bool Fermata() {
    fermata_ = fermata_ || LetturaFermata();
    return fermata_;
  }
  // ... and every few thousand steps of work within it, `work` more done.
  bool Ferma(qsizetype work = 1) {
    fermata_ = fermata_ || passi_.Fermata(work);
    return fermata_;
  }

  const QVector<Element>& Elements() const { return s_.elements; }

  // ---- Title and markers ----

  // The elements, the page's title, the groups of numbers and the markers of
  // the summary and the prizes, and how many of them stand right in each
  // element. False when the page shows no numbers, or the reading stopped.
  bool TitoloEMarcatori() {
    s_.elements = ScanElements(page_, &s_.hidden);
    // A reading stopped: nothing of what follows is of use.
    if (Fermata()) return false;
    s_.size = page_.size();
    const QVector<Element>& elements = Elements();

    // The title of the page (not one of a drawing). An element lies in a
    // drawing when it starts before the end of a drawing that starts before it.
    qsizetype drawingUpTo = -1;
    for (int e = 0; e < elements.size(); ++e) {
      if (Ferma()) return false;
      if (elements.at(e).name == QLatin1String("svg")) {
        drawingUpTo = std::max(drawingUpTo, s_.End(e));
        continue;
      }
      if (elements.at(e).name != QLatin1String("title")) continue;
      if (elements.at(e).begin < drawingUpTo) continue;
      const Dichiarazione d = Statement(
          Dichiarazione::Fonte::Titolo,
          DecodeReferences(page_.mid(elements.at(e).tagEnd, s_.End(e) - elements.at(e).tagEnd)).simplified(), false);
      if (d.Parti() > 0) out_.titolo = d;
      break;
    }
    if (Fermata()) return false;

    folded_ = Folded(page_);
    balls_ = Positions(folded_, kBall, &s_.hidden);
    if (balls_.isEmpty() || LetturaFermata()) return false;
    groups_ = GroupBalls(folded_, s_.hidden, elements, balls_);
    if (Fermata()) return false;

    // The markers of the summary and the prizes.
    s_.markers = FindMarkers(folded_, s_.hidden);
    if (Fermata()) return false;
    for (const auto& kind : s_.markers) s_.anyMarker += kind;
    s_.anyMarker += balls_;
    std::sort(s_.anyMarker.begin(), s_.anyMarker.end());
    s_.direct.fill(0, elements.size() + 1);
    s_.firstDirect.fill(kNowhere, elements.size() + 1);
    for (int k = 0; k < kKinds; ++k)
      for (const qsizetype at : s_.markers.at(k)) {
        if (Ferma(16)) return false;
        const int e = Innermost(elements, page_.size(), at);
        const int slot = e < 0 ? int(elements.size()) : e;
        s_.direct[slot] = Sum(s_.direct.at(slot), Tally(1) << (2 * k));
        s_.firstDirect[slot] = std::min(s_.firstDirect.at(slot), at);
      }
    for (const auto& g : groups_) s_.starts << balls_.at(g.first());
    firstStart_ = balls_.at(groups_.first().first());
    lastStart_ = balls_.at(groups_.last().first());
    return true;
  }

  // Whether an element holds balls of another group than g.
  bool HoldsOthers(int e, int g) const {
    const qsizetype from = Elements().at(e).begin, to = s_.End(e);
    const auto first = balls_.cbegin() + groups_.at(g).first(), last = balls_.cbegin() + groups_.at(g).last() + 1;
    const qsizetype own = std::lower_bound(first, last, to) - std::lower_bound(first, last, from);
    return CountIn(balls_, from, to) > own;
  }

  // The nearest element around an element (itself included) that holds a
  // marker; -1: none, only the page. (Kept for each element asked and its
  // parent: the words of one element, the elements inside one, the headings
  // of a long list, find it there at once.)
  int BoxOf(int e) {
    if (boxOf_.isEmpty()) boxOf_.fill(-2, Elements().size());
    if (boxOf_.at(e) != -2) return boxOf_.at(e);
    const int p = Elements().at(e).parent;
    if (s_.HoldsMarker(e) || p < 0) return boxOf_[e] = s_.HoldsMarker(e) ? e : -1;
    if (boxOf_.at(p) == -2) boxOf_[p] = Outwards(Elements(), p, [&](int x) { return s_.HoldsMarker(x); });
    return boxOf_[e] = boxOf_.at(p);
  }

  // Only what can speak of some group's numbers, or head a box apart from
  // some group, is read: a page may hold thousands of such elements after its
  // numbers (a table of every draw), each a box of the whole page.
  bool Apart(int box) const { return box >= 0 && !(s_.Holds(box, firstStart_) && s_.Holds(box, lastStart_)); }

  // ---- Speakers ----

  // The headings and the elements of class "concorso" of the page, with what
  // each says; and every heading, caption, "concorso" element and carrier of
  // data attributes that names a draw, with the box it heads.
  bool Parlanti() {
    const QVector<Element>& elements = Elements();
    headingSays_.fill(-1, elements.size());
    // The start tags that write "concorso" or "data-" (one search of the page each).
    writes_.fill(0, elements.size());
    for (const qsizetype at : Positions(folded_, u"concorso"))
      if (const int e = ElementAt(elements, at); e >= 0) writes_[e] |= 1;
    for (const qsizetype at : Positions(folded_, u"data-"))
      if (const int e = ElementAt(elements, at); e >= 0) writes_[e] |= 2;
    if (Fermata()) return false;
    {
      // Room for what they say: a page may hold a hundred thousand headings.
      qsizetype candidates = 0;
      for (int e = 0; e < elements.size(); ++e)
        candidates +=
            writes_.at(e) != 0 || IsHeading(elements.at(e).name) || elements.at(e).name == QLatin1String("caption");
      says_.reserve(size_t(candidates));
      EnGrandiPagine(says_.data(), says_.capacity() * sizeof(Dichiarazione));
      s_.dette.reserve(candidates);
      EnGrandiPagine(s_.dette.data(), size_t(s_.dette.capacity()) * sizeof(StrutturaPagina::Detta));
      speakers_.reserve(candidates);
    }
    for (int e = 0; e < elements.size(); ++e) {
      if (Ferma()) return false;
      const Element& el = elements.at(e);
      const bool isHeading = IsHeading(el.name);
      const bool isCaption = el.name == QLatin1String("caption");
      if (!isHeading && !isCaption && writes_.at(e) == 0) continue;
      const QStringView startTag = page_.mid(el.begin, el.tagEnd - el.begin);
      if (isHeading || isCaption || (writes_.at(e) & 1) != 0) {
        const int box = BoxOf(e);
        const bool heads = Apart(box);
        const bool speaks = !isCaption && el.begin < lastStart_;
        const bool isConcorso = (heads || speaks) && !isHeading && !isCaption && HasClassConcorso(startTag);
        if (isHeading || isCaption || isConcorso) {
          const QString text = texts_.Of(el);
          const auto fonte = isConcorso ? Dichiarazione::Fonte::Concorso : Dichiarazione::Fonte::Intestazione;
          Dichiarazione d = Statement(fonte, text, isConcorso);
          // (One that names nothing is never heard nor heads a box: the
          // captions' walk reads its text again if it needs it.)
          if (d.Parti() > 0) {
            if (heads) s_.testate.push_back({d, box});
            s_.dette.push_back({d, e, box});
            s_.dette.last().detto.testo.clear();
            // (Its words are kept by the page, and cut again where they are
            // needed: thousands of headings nested in one another each hold
            // the words of those inside.)
            d.testo.clear();
            says_.push_back(std::move(d));
            const int said = int(says_.size()) - 1;
            if (!isConcorso) headingSays_[e] = said;
            if (speaks) speakers_.push_back({e, said, box});
          }
        }
      }
      if ((writes_.at(e) & 2) != 0 && s_.HoldsMarker(e))
        if (auto d = AttributeStatement(startTag)) {
          d->elemento = e;
          if (Apart(e)) s_.testate.push_back({*d, e});
          s_.dette.push_back({*d, e, e});
        }
    }
    return !Fermata();
  }

  // ---- Captions ----

  // Whether an element is, or lies in, one of those whose words are the
  // page's own navigation (kept for each element asked and those around it).
  bool InNavigation(int e) {
    return NearestKept(Elements(), e, navigationAround_, [&](int x) { return IsNavigation(Elements().at(x).name); }) >=
           0;
  }

  // The captions: a short text standing first in a box (before its markers)
  // that speaks of the next, the previous or the latest draw, or that names
  // a draw by its number or its day, in any element that carries it but a
  // link, a button or a form's. Each is found by one of its words (in the
  // text of the page, not in a tag nor in what a browser does not show); a
  // page may hold the words thousands of times: each costs a few lookups, and
  // the box and the words of each element are looked at once.
  bool Didascalie() {
    const QVector<Element>& elements = Elements();
    QVector<int> headedBy(elements.size(), -1);  // the caption that heads each box
    // The elements whose words were weighed as a caption already: their
    // other words weigh the same.
    QVector<bool> weighed(elements.size(), false);
    int started = -1;  // the element whose start tag stands last before the word
    const QVector<Parola> words = TutteLeParole(
        folded_,
        {Senso::AltraEstrazione, Senso::Ultima, Senso::Concorso, Senso::Estrazione, Senso::Mese, Senso::Settimana},
        true);
    if (Fermata()) return false;
    for (const Parola& w : words) {
      if (Ferma(16)) return false;
      const qsizetype at = w.inizio;
      while (started + 1 < elements.size() && elements.at(started + 1).begin <= at) ++started;
      if (started < 0 || at < elements.at(started).tagEnd) continue;  // in a tag, or before any
      if (In(s_.hidden, at)) {
        didascalie_ |= kNascoste;
        continue;
      }
      const int caption = Outwards(elements, started, [&](int p) { return at < s_.End(p); });
      if (caption < 0) continue;
      const int box = BoxOf(caption);
      if (box < 0) continue;
      if (headedBy.at(box) >= 0) {
        if (headedBy.at(box) != caption) didascalie_ |= kPrimaDidascalia;
        continue;
      }
      if (weighed.at(caption)) continue;
      weighed[caption] = true;
      // A caption heads what follows it: words after a box's first marker
      // (a marker of the box's own start tag, its class, aside) say nothing
      // of the box.
      if (box != caption) {
        const auto first = std::lower_bound(s_.anyMarker.cbegin(), s_.anyMarker.cend(), elements.at(box).tagEnd);
        if (first != s_.anyMarker.cend() && *first < elements.at(caption).begin) {
          didascalie_ |= kDopoIMarcatori;
          continue;
        }
      }
      if (InNavigation(caption)) {
        didascalie_ |= kNavigazione;
        continue;
      }
      const Dichiarazione* said = headingSays_.at(caption) >= 0 ? &says_.at(headingSays_.at(caption)) : nullptr;
      const QString text = texts_.Of(elements.at(caption));
      if (text.count(u' ') + 1 > kParoleDidascalia) {
        didascalie_ |= kFrase;
        continue;
      }
      using Di = StrutturaPagina::Didascalia::Di;
      if (AboutAnotherDraw(text)) {
        headedBy[box] = caption;
        s_.didascalie.push_back({Di::ProssimaOPrecedente, caption, box, text});
        continue;
      }
      const Dichiarazione d = said ? *said : Statement(Dichiarazione::Fonte::Didascalia, text, false);
      if (d.Parti() > 0) {
        headedBy[box] = caption;
        // (A heading's is among the statements heading boxes already.)
        if (Apart(box) && !said) s_.testate.push_back({d, box});
        if (!said) s_.dette.push_back({d, caption, box});
      } else if (CercaParola(text, Senso::Ultima).Trovata()) {
        headedBy[box] = caption;
        s_.didascalie.push_back({Di::Ultima, caption, box, text});
      }
    }
    return !Fermata();
  }

  // ---- Hearing ----

  qsizetype TalkerStart(int t) const { return Elements().at(talkers_.at(t)->element).begin; }
  // The first speaker standing after a position.
  qsizetype TalkerAfter(qsizetype at) const {
    qsizetype lo = 0, hi = talkers_.size();
    while (lo < hi) {
      const qsizetype mid = (lo + hi) / 2;
      if (at < TalkerStart(int(mid))) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }

  // The nearest box of its own around each element (not itself), or -1
  // (kept for each element asked and those around it).
  int OwnBoxAround(int e) {
    return NearestKept(Elements(), Elements().at(e).parent, ownBoxes_,
                       [&](int x) { return IsBox(Elements().at(x).name); });
  }

  void Gather(Livello& l, qsizetype upTo) {
    const QVector<Element>& elements = Elements();
    const int depth = Depth(elements, l.element);
    for (; l.upTo < upTo; ++l.upTo) {
      Ferma(4);
      const int e = talkers_.at(l.upTo)->element;
      if (const quint16 hidden = soglie_.at(l.upTo).Nasconde(depth)) {
        l.nascosti |= hidden;
        continue;
      }
      if (IsHeading(elements.at(e).name)) {
        ++l.headings;
        const int r = elements.at(e).name.at(1).unicode() - u'0';
        if (r <= l.rank) {
          l.heading = int(l.upTo);
          l.rank = r;
        }
        continue;
      }
      const int block = l.BlockOf(elements, e);
      if (block == e) {
        l.lastDirect = int(l.upTo);
      } else {
        ++l.aside;
        ++l.asideIn[block];
      }
      l.lastIn[block] = int(l.upTo);
    }
  }

  // The nearest element around `e` (itself included) whose data attributes
  // name something, or -1. What the attributes of the start tags that write
  // "data-" say is read once, the first time it is asked.
  int CarrierOf(int e) {
    const QVector<Element>& elements = Elements();
    QVector<int> asked;
    int found = -1;
    for (int x = e < 0 ? -1 : writesData_.at(e); x >= 0;) {
      if (const auto known = carrier_.constFind(x); known != carrier_.cend()) {
        found = *known;
        break;
      }
      asked << x;
      const QStringView startTag = page_.mid(elements.at(x).begin, elements.at(x).tagEnd - elements.at(x).begin);
      const auto d = attributes_.insert(x, AttributeStatement(startTag));
      if (*d) {
        found = x;
        break;
      }
      x = elements.at(x).parent < 0 ? -1 : writesData_.at(elements.at(x).parent);
    }
    for (const int x : asked) carrier_.insert(x, found);
    return found;
  }

  // The statement of a speaker as a group hears it at a level.
  Dichiarazione Heard(int talker, int level) {
    Dichiarazione d = says_.at(talkers_.at(talker)->said);
    d.testo = texts_.Of(Elements().at(talkers_.at(talker)->element));
    d.elemento = level;
    return d;
  }

  // What each group hears: the statements of the first level walking out
  // from its numbers where someone speaks, and the data attributes of the
  // nearest element around them that carries some.
  bool Ascolto() {
    const QVector<Element>& elements = Elements();
    // The speakers (those that say something), in page order.
    for (const Speaker& sp : speakers_) talkers_ << &sp;
    soglie_.resize(talkers_.size());
    QVector<int> ballsAround;  // kept for each element asked and those around it
    for (int t = 0; t < talkers_.size(); ++t) {
      if (Ferma(8)) return false;
      const int e = talkers_.at(t)->element;
      soglie_[t].box = Depth(elements, OwnBoxAround(e));
      soglie_[t].numeri = Depth(elements, NearestKept(elements, e, ballsAround, [&](int p) {
                                  return CountIn(balls_, elements.at(p).begin, s_.End(p)) > 0;
                                }));
      soglie_[t].testata = Depth(elements, talkers_.at(t)->box);
    }
    // The nearest element around each element (itself included) whose start
    // tag writes "data-", or -1.
    writesData_.resize(elements.size());
    for (int e = 0; e < elements.size(); ++e) {
      const int p = elements.at(e).parent;
      writesData_[e] = (writes_.at(e) & 2) != 0 ? e : p < 0 ? -1 : writesData_.at(p);
    }

    s_.groupElement.resize(groups_.size());
    for (int g = 0; g < groups_.size(); ++g) {
      if (Ferma(16)) return false;
      GruppoNumeri gruppo;
      gruppo.inizio = balls_.at(groups_.at(g).first());
      gruppo.fine = g + 1 < groups_.size() ? balls_.at(groups_.at(g + 1).first()) : -1;
      s_.groupElement[g] = Innermost(elements, page_.size(), gruppo.inizio);
      const int marker = ElementAt(elements, gruppo.inizio);
      if (marker >= 0) {
        const int spoke = Ascolta(g, marker, &gruppo);
        if (Fermata()) return false;
        // Someone speaking further out is not heard by numbers a nearer level speaks of.
        if (spoke >= 0 && !talkers_.isEmpty() && TalkerStart(0) < elements.at(spoke).begin)
          ascolto_ |= kLivelloPiuVicino;
        // The attributes of the nearest element that carries them.
        if (const int e = CarrierOf(marker); e >= 0) {
          Dichiarazione d = *attributes_.value(e);
          d.elemento = e;
          gruppo.dichiarazioni << d;
          if (CarrierOf(elements.at(e).parent) >= 0) ascolto_ |= kDatiPiuVicini;
        }
      }
      out_.gruppi << gruppo;
    }
    return !Fermata();
  }

  // The walk out from the numbers of group g (whose first ball stands in the
  // start tag of `marker`): the elements around the numbers, innermost
  // first, are each a level; the page itself is the last. Walking out, level
  // by level, the heading (of the highest rank, then the nearest) and the
  // nearest "concorso" element before the numbers, of the first level where
  // one of them speaks, go to the group. The speakers of a level are those
  // inside its element and not inside the one it encloses (that one
  // included): walking back from the numbers through the speakers before
  // them, the level of each is the nearest element around both it and the
  // numbers, and the levels come one after the other, each whole; the
  // speaker that is the element the level encloses, around the numbers,
  // comes last. The element of the level that spoke (-1: the page, or none).
  int Ascolta(int g, int marker, GruppoNumeri* gruppo) {
    const QVector<Element>& elements = Elements();
    int spoke = -1;
    // The levels walked out of with nothing heard: what the walk finds
    // further out is kept for each of them.
    QVector<int> passed;
    qsizetype next = TalkerAfter(elements.at(marker).begin);
    while (next > 0 && gruppo->dichiarazioni.isEmpty()) {
      if (Ferma(16)) return -1;
      const int nearest = talkers_.at(next - 1)->element;
      const bool around = Within(elements, marker, nearest);
      const int levelElement = around ? elements.at(nearest).parent : Around(elements, nearest, marker);
      const qsizetype upTo = around ? next - 1 : next;
      const qsizetype from = levelElement < 0 ? 0 : TalkerAfter(elements.at(levelElement).begin);
      auto it = livelli_.find(levelElement);
      if (it == livelli_.end() || it->from != from || it->upTo > upTo) {
        Livello l;
        l.element = levelElement;
        l.from = l.upTo = from;
        it = livelli_.insert(levelElement, l);
      }
      Livello& level = *it;
      Gather(level, upTo);
      ascolto_ |= level.nascosti;
      int heading = level.heading, headings = level.headings;
      // The speaker around the numbers, hidden only by other groups' balls
      // inside it; it stands right in the level, the nearest of all.
      bool own = false;
      if (around) {
        if (HoldsOthers(nearest, g)) {
          ascolto_ |= kAltriNumeri;
        } else if (IsHeading(elements.at(nearest).name)) {
          ++headings;
          if (elements.at(nearest).name.at(1).unicode() - u'0' <= level.rank) heading = int(upTo);
        } else {
          own = true;
        }
      }
      if (headings > 1) ascolto_ |= kRangoPiuAlto;
      // The "concorso" element, the later one (nearer): one standing right
      // in the level, or beside the heading that speaks; one inside a box of
      // its own, a box between the draw's heading and its numbers, speaks
      // only for that box, as the box's heading does.
      const int headingBlock = heading >= 0 ? level.BlockOf(elements, talkers_.at(heading)->element) : -2;
      int concorso = level.lastDirect;
      if (headingBlock != -2) concorso = std::max(concorso, level.lastIn.value(headingBlock, -1));
      if (own) concorso = int(upTo);
      if (level.aside - (headingBlock != -2 ? level.asideIn.value(headingBlock, 0) : 0) > 0)
        ascolto_ |= kConcorsoAccanto;
      Oltre found;
      for (const int said : {heading, concorso}) {
        if (said < 0) continue;
        gruppo->dichiarazioni << Heard(said, levelElement);
        found.detti.push_back({said, levelElement});
        spoke = found.spoke = levelElement;
      }
      if (!found.detti.isEmpty()) {
        for (const int l : passed) oltre_.insert(l, found);
        return spoke;
      }
      next = from;
      if (levelElement < 0) break;
      // Walked out of this level hearing nothing: from here on the walk is
      // the one another group's walk took already, if any did.
      if (const auto known = oltre_.constFind(levelElement); known != oltre_.cend()) {
        // (A copy: the table grows below.)
        const Oltre tail = *known;
        for (const auto& [said, level] : tail.detti) gruppo->dichiarazioni << Heard(said, level);
        for (const int l : passed) oltre_.insert(l, tail);
        return tail.spoke;
      }
      passed << levelElement;
    }
    for (const int l : passed) oltre_.insert(l, Oltre());
    return spoke;
  }

  const QStringView page_;
  IdentitaPagina out_;
  std::shared_ptr<StrutturaPagina> structure_;
  StrutturaPagina& s_;
  ElementTexts texts_;
  Passi passi_;
  bool fermata_ = false;
  quint16 ascolto_ = 0, didascalie_ = 0;

  QString folded_;
  QVector<qsizetype> balls_;
  QVector<QVector<int>> groups_;
  qsizetype firstStart_ = 0, lastStart_ = 0;
  QVector<int> boxOf_;

  std::vector<Dichiarazione> says_;
  QVector<Speaker> speakers_;
  // What each heading and table caption that names something says, in
  // `says_` (-1: none; read once: the captions' walk looks at them again).
  QVector<int> headingSays_;
  QVector<quint8> writes_;  // per element: its start tag writes "concorso" (1), "data-" (2)

  QVector<int> navigationAround_;

  QVector<const Speaker*> talkers_;
  QVector<Soglie> soglie_;
  QVector<int> ownBoxes_;
  QHash<int, Livello> livelli_;
  QHash<int, Oltre> oltre_;
  QVector<int> writesData_;
  QHash<int, std::optional<Dichiarazione>> attributes_;
  QHash<int, int> carrier_;
};

}  // namespace

IdentitaPagina LeggiIdentitaPagina(const QString& pagina) { return LetturaIdentita(pagina).Leggi(); }

const QStringList& RegoleDellAscolto() {
  static const QStringList names = NomiAscolto(0xFFFF);
  return names;
}

const QStringList& RegoleDelleDidascalie() {
  static const QStringList names = NomiDidascalie(0xFFFF);
  return names;
}

}  // namespace mPageReader
