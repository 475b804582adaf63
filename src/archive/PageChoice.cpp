// The choice of where a detail page shows the draw looked for, and whether
// the page leaves its values in doubt.
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <tuple>

#include "PageReader.h"
#include "PageStatements.h"

namespace mPageReader {

using namespace pagina;

namespace {

// The numbers of a group as the rules read them, in the form two groups are
// compared by: the six numbers in ascending order (as read, blanks dropped,
// when one of them is no number) with the Jolly, and the SuperStar apart.
// What a browser does not show (`hidden`) is passed over, as the reading
// passes over it.
struct NumeriLetti {
  QString sei;        // the six numbers and the Jolly
  QString superstar;  // empty: the group shows none
};
NumeriLetti NumbersOf(QStringView page, const GruppoNumeri& g, const Ranges& hidden) {
  Reader r(nullptr, nullptr, page.data(), &hidden);
  QStringList read;
  ReadNumbers(r, Span(page, g.inizio, g.fine), [&read](const QString&, QStringView v) { read << v.trimmed().toString(); });
  QStringList six = read.mid(0, 6);
  QVector<qint64> values;
  for (const QString& n : six)
    if (const auto v = mDrawStoring::PlainWholeNumber(n)) values << *v;
  if (values.size() == 6) {
    std::sort(values.begin(), values.end());
    six.clear();
    for (const qint64 v : values) six << QString::number(v);
  }
  auto number = [](const QString& n) {
    const auto v = mDrawStoring::PlainWholeNumber(n);
    return v ? QString::number(*v) : n;
  };
  NumeriLetti out;
  out.sei = six.join(u' ') + u'|' + number(read.value(6));
  out.superstar = number(read.value(7));
  if (out.superstar == QLatin1String("0")) out.superstar.clear();
  return out;
}

// Whether two groups show different numbers: their six numbers or their
// Jolly differ, or both show a SuperStar and the two differ (a box that
// leaves the SuperStar out shows the same draw). The one judgement of every
// rule that tells groups apart by their numbers.
bool Diversi(const NumeriLetti& a, const NumeriLetti& b) {
  return a.sei != b.sei || (!a.superstar.isEmpty() && !b.superstar.isEmpty() && a.superstar != b.superstar);
}

// ---- The parts of the page ---------------------------------------------------------------------
//
// The markers outside the boxes left out, element by element, for every group
// at once: a box is left out when it holds a group's first ball (for any
// other group, the largest element around that ball that does not hold the
// group's own), or when it is one of the boxes `leftOut` names and does not
// hold the group's numbers. For each element (and last for the page): the
// markers of its children that hold no group's first ball (those inside the
// boxes `leftOut` names are not seen), outside the boxes named in them; and
// the first of those.
struct Tallies {
  QVector<bool> leftOut;  // the boxes named
  QVector<Tally> children;
  QVector<qsizetype> firstInChildren;
  // For each element, the nearest element around it that adds a marker
  // (right in it, or in its children seen), -1 when none does but the page:
  // the walks out from a group's numbers step over those that add nothing.
  QVector<int> up;
  // For each element, what it and the elements around it add up to its
  // further element (Element::jump, not included): the markers, and the first
  // of them; so that a walk out from a group's numbers to the first element
  // that holds every marker takes a few steps for any depth.
  QVector<Tally> upToJump;
  QVector<qsizetype> firstUpToJump;
  bool Adds(const StrutturaPagina& s, int slot) const { return s.direct.at(slot) != 0 || children.at(slot) != 0; }
  // The markers an element (or the page: `slot` the number of elements) adds, and the first of them.
  Tally Added(const StrutturaPagina& s, int slot) const { return Sum(s.direct.at(slot), children.at(slot)); }
  qsizetype FirstAdded(const StrutturaPagina& s, int slot) const {
    return std::min(s.firstDirect.at(slot), firstInChildren.at(slot));
  }
};

Tallies Tallied(const StrutturaPagina& s, QVector<bool> leftOut) {
  const int count = int(s.elements.size());
  Tallies t;
  t.leftOut = std::move(leftOut);
  t.children.fill(0, count + 1);
  t.firstInChildren.fill(kNowhere, count + 1);
  QVector<Tally> inside(count + 1, 0);  // in its descendants, outside the boxes named in them
  QVector<qsizetype> firstInside(count + 1, kNowhere);
  // The groups' first balls in each element's descendants, outside the boxes named.
  QVector<int> starts(count + 1, 0);
  for (const qsizetype at : s.starts) {
    const int e = Innermost(s.elements, s.size, at);
    ++starts[e < 0 ? count : e];
  }
  // Children come after their parents: from the last element back, each is
  // complete before it is added to its parent.
  for (int e = count - 1; e >= 0; --e) {
    const bool out = t.leftOut.at(e);
    const Tally here = out ? 0 : Sum(s.direct.at(e), inside.at(e));
    const qsizetype first = out ? kNowhere : std::min(s.firstDirect.at(e), firstInside.at(e));
    const int parent = s.elements.at(e).parent < 0 ? count : s.elements.at(e).parent;
    inside[parent] = Sum(inside.at(parent), here);
    firstInside[parent] = std::min(firstInside.at(parent), first);
    const int seen = out ? 0 : starts.at(e);
    starts[parent] += seen;
    if (seen == 0) {
      t.children[parent] = Sum(t.children.at(parent), here);
      t.firstInChildren[parent] = std::min(t.firstInChildren.at(parent), first);
    }
  }
  // Parents come before their children.
  t.up.fill(-1, count);
  t.upToJump.resize(count);
  t.firstUpToJump.resize(count);
  for (int e = 0; e < count; ++e) {
    const int parent = s.elements.at(e).parent;
    if (parent >= 0) t.up[e] = t.Adds(s, parent) ? parent : t.up.at(parent);
    // (Its further element is its parent's, two steps up, or its parent.)
    t.upToJump[e] = t.Added(s, e);
    t.firstUpToJump[e] = t.FirstAdded(s, e);
    const int jump = s.elements.at(e).jump;
    if (parent >= 0 && jump != parent) {
      const int j = s.elements.at(parent).jump;
      t.upToJump[e] = Sum(t.upToJump.at(e), Sum(t.upToJump.at(parent), t.upToJump.at(j)));
      t.firstUpToJump[e] = std::min({t.firstUpToJump.at(e), t.firstUpToJump.at(parent), t.firstUpToJump.at(j)});
    }
  }
  return t;
}

// One group as the draw looked for: its own part of the page, and where its
// prizes start there.
struct Candidato {
  const Tallies* tallies = nullptr;  // the boxes left out
  int part = -1;                     // the element of its part; -1: the whole page
  qsizetype prizes = -1;             // its first summary or prize marker in its part; -1: none
  // How near it stands to its prizes: the depth of its part, then of the
  // element around both its numbers and its first prize marker, then the
  // distance between them in the page. (It chooses the part of a group, and
  // which group a refusal speaks of; never between two different values.)
  std::tuple<int, int, qsizetype> near{0, 0, std::numeric_limits<qsizetype>::min()};
};

// The group's part with the boxes of `t` left out: the innermost element
// around its numbers that holds every marker, else the whole page (`limit`,
// when not -1: no element around it); false when not even that does.
bool PartOf(const StrutturaPagina& s, int g, const Tallies& t, Candidato* c, int limit) {
  const int page = int(s.elements.size());
  Tally held = 0;
  qsizetype first = kNowhere;
  c->tallies = &t;
  c->part = -1;
  bool complete = false;
  // (Where the elements up to an element's further one leave it incomplete,
  // they are passed in one step.)
  for (int p = s.groupElement.at(g);;) {
    // The draw's own part holds its numbers: the walk goes no further out.
    if (limit >= 0 && (p < 0 || !Within(s.elements, p, limit))) {
      c->part = limit;
      break;
    }
    const int jump = p < 0 ? -1 : s.elements.at(p).jump;
    const bool jumpInside = limit < 0 || (jump >= 0 && Within(s.elements, jump, limit));
    if (p >= 0 && jumpInside && !Complete(Sum(held, t.upToJump.at(p)))) {
      held = Sum(held, t.upToJump.at(p));
      first = std::min(first, t.firstUpToJump.at(p));
      p = jump;
      continue;
    }
    const int slot = p < 0 ? page : p;
    held = Sum(held, t.Added(s, slot));
    first = std::min(first, t.FirstAdded(s, slot));
    complete = Complete(held);
    if (complete || p < 0) {
      c->part = complete ? p : -1;
      break;
    }
    p = s.elements.at(p).parent;
  }
  c->prizes = first == kNowhere ? -1 : first;
  return complete;
}

Candidato Evaluate(const StrutturaPagina& s, int g, const Tallies& others, const Tallies& headed, int limit) {
  Candidato c;
  // The boxes of this draw apart from its numbers are left out too when its
  // part holds every marker without them.
  if (&headed == &others || !PartOf(s, g, headed, &c, limit)) PartOf(s, g, others, &c, limit);
  if (c.prizes >= 0) {
    const int around = s.groupElement.at(g);
    const int shared = around < 0 ? -1 : Around(s.elements, around, Innermost(s.elements, s.size, c.prizes));
    c.near = {Depth(s.elements, c.part), Depth(s.elements, shared), -std::abs(c.prizes - s.starts.at(g))};
  }
  return c;
}

// ---- The rules that leave boxes out of the draw's part -----------------------------------------
//
// A box is left out of the part where the draw's summary and prizes are read
// (and its values are never read as the draw's) by the first of these rules
// that takes it, each needed by the page shape its comment names.
enum Riquadro : quint8 {
  // The box of another group's numbers, the largest element around them that
  // does not hold the draw's own, once the draw's numbers are told from them
  // (or they are the same): what stands there with them is theirs. A ticker
  // or a column of the site's newest draw, the previous draw's whole article
  // in the same <main>.
  kAltriNumeri = 1,
  // A box whose heading, caption, "concorso" element or data attributes name
  // another draw. An <aside> "Quote dell'ultimo concorso n. 162" with its
  // prize table, a "total-winners" box "Ultimo concorso n. 162", a sidebar
  // with data-concorso="162", a table captioned with another draw, the
  // next draw's numbers captioned "Estrazione di giovedì 14 maggio".
  kAltraNominata = 2,
  // A box headed by a short caption about the next or the previous draw
  // ("Prossima estrazione", "Concorso precedente n. 61", "Estrazione
  // precedente"), whatever element carries the words, when the rest of the
  // page still holds every marker the rules read and nothing in the box says
  // it is the draw looked for. A section about the previous draw with its
  // numbers, summary and prizes inside the draw's own article; the next
  // draw's jackpot box captioned by a <p> at the top of a <main>.
  kProssimaOPrecedente = 4,
  // A box headed by the draw itself apart from its numbers: its values are
  // told to be the draw's, where the part's others differ. A box of the
  // draw's own prize table, its rows in an order of its own, before the draw
  // on the page of the newest draw.
  kStessaAParte = 8,
  // A box headed by a short caption about the latest draw that names no draw
  // ("Ultimo concorso", "Quote dell'ultimo concorso", "Ultima estrazione"),
  // on the same terms as a box about the next or the previous draw, on every
  // page but the site's newest draw's own (where it is the draw's). The
  // newest draw's summary in an <aside> before the content of a page without
  // an <article>; its prize pool alone at the top of a <main>, beside a draw
  // whose own part has none.
  kUltima = 16,
};

const struct {
  Riquadro riquadro;
  const char* nome;
} kRiquadri[] = {
    {kAltriNumeri, "riquadro di altri numeri"},
    {kAltraNominata, "riquadro di un'altra estrazione"},
    {kProssimaOPrecedente, "riquadro della prossima o della precedente"},
    {kStessaAParte, "riquadro della stessa estrazione a parte"},
    {kUltima, "riquadro dell'ultima estrazione"},
};

// ---- The choice of the draw's group ------------------------------------------------------------

// What a rule decides: the group read, or the page refused and why.
struct Verdetto {
  SceltaNumeri::Esito esito = SceltaNumeri::Esito::Letta;
  int gruppo = -1;  // the group read; -1: the page read whole
  QString detto;    // what shows it, in words
};

constexpr int kNessunRisultato = -2;

// What the rules of the choice know of the page and of the draw looked for.
class Contesto {
 public:
  Contesto(const QString& pagina, const IdentitaPagina& identita, qint64 concorso, const QDate& giorno,
           bool ultimaDelSito);
  Contesto(const Contesto&) = delete;
  Contesto& operator=(const Contesto&) = delete;

  const QString& pagina;
  const IdentitaPagina& identita;
  const qint64 concorso;
  const QDate giorno;
  const StrutturaPagina* s = nullptr;  // none: the page shows no numbers
  QVector<quint8> perche;              // per element: the rule that leaves it out of another draw's part
  QVector<bool> altra;                 // per element: a box of another draw (named, or captioned about one)
  QVector<bool> stessa;                // per element: a box that names the draw looked for, apart from all the numbers
  QVector<bool> dentroStessa;          // per element: such a box, or inside one
  // Per element: on the page of the site's newest draw, a box captioned
  // about the latest draw that shows that one draw (the draw's own).
  QVector<bool> ultimaPropria;
  Tallies altrui, intestati;           // the boxes of other draws left out; and those of any draw
  bool stessi = true;                  // no box is headed by the draw itself
  QVector<Candidato> candidati;
  // The groups in a box of another draw (named, or captioned about the next,
  // the previous or the latest draw): never read, nor heard.
  QVector<bool> fuori;
  // Each group's result: the innermost element around its numbers that holds
  // a summary or prize marker outside the other groups' boxes (-1: the page;
  // kNessunRisultato: none, numbers alone).
  QVector<int> risultato;
  // The groups whose statements name the draw only because they are said
  // around several results of which this is not the one standing right there
  // (the article's heading over a box or a carousel of results inside it).
  QVector<bool> ereditata;
  QVector<int> conPremi;  // the groups that may be the draw: those whose part holds prizes (all, when none does)
  quint16 didascalie = 0;  // the rules of the captions that kept a box in
  // A box captioned about the latest draw that holds numbers, when every
  // group stands in a box of another draw: the page shows none of its own.
  int ultimaConINumeri = -1;

  // The draw's own part, where the page says it is: each element whose own
  // statements (a heading, a "concorso" element, a caption, data attributes,
  // none of them in a box of its own inside it) name the draw looked for,
  // from the first of them to the element's end (its article, its section);
  // and, after it, what follows in the same content up to anything about
  // another draw (`seguito`: its end), where a value the element lacks is
  // read (the draw's prizes after its article). Several such elements are
  // one part; none: the page names the draw nowhere (a page of the markers
  // only), and the part is where its numbers stand.
  struct ParteNominata {
    int box = -1;  // the element; -1: the page
    qsizetype from = 0, to = 0;
    qsizetype seguito = 0;
  };
  QVector<ParteNominata> proprie;
  // The own part that holds the position, or -1.
  int ParteDi(qsizetype pos) const {
    const auto it = std::upper_bound(proprie.cbegin(), proprie.cend(), pos,
                                     [](qsizetype at, const ParteNominata& p) { return at < p.from; });
    if (it == proprie.cbegin() || pos >= std::prev(it)->to) return -1;
    return int(std::prev(it) - proprie.cbegin());
  }
  // What each group hears, and what the row of a table of draws it stands
  // in says of it.
  QVector<QVector<Dichiarazione>> detti;
  QVector<bool> riga;  // what the group hears is its row's

  const QVector<Dichiarazione>& Detto(int g) const { return detti.at(g); }
  const Dichiarazione* Contraddizione(int g) const { return Contradiction(Detto(g), concorso, giorno); }
  bool Nomina(int g) const { return !Detto(g).isEmpty() && !Contraddizione(g) && !ereditata.at(g); }
  bool Muta(int g) const { return Detto(g).isEmpty(); }
  // How much the statements that name the draw looked for say of it: the
  // most of number, year and day one of them names (0: none names it).
  int Forza(int g) const {
    if (!Nomina(g)) return 0;
    int most = 0;
    for (const Dichiarazione& d : Detto(g)) most = std::max(most, d.Parti());
    return most;
  }
  // Whether the statements of g say it is the draw looked for where those of
  // h do not, or say more of it (its year and day besides its number).
  bool DettaPiuDi(int g, int h) const { return Forza(g) > Forza(h); }
  bool TitoloNomina() const { return identita.titolo && !Contradicts(*identita.titolo, concorso, giorno); }
  bool TitoloContraddice() const { return identita.titolo && Contradicts(*identita.titolo, concorso, giorno); }
  // A group's numbers as they compare, read once.
  const NumeriLetti& Numeri(int g) const {
    if (numeri_.isEmpty()) numeri_.resize(identita.gruppi.size());
    if (!numeri_.at(g)) numeri_[g] = NumbersOf(pagina, identita.gruppi.at(g), s->hidden);
    return *numeri_.at(g);
  }
  bool NumeriDiversi(int g, int h) const { return Diversi(Numeri(g), Numeri(h)); }
  // Whether a box that names the draw looked for holds the position.
  bool InStessa(qsizetype pos) const {
    const int e = Innermost(s->elements, s->size, pos);
    return e >= 0 && dentroStessa.at(e);
  }
  // Of the groups that may be the draw and pass `which`, the nearest to its prizes; -1: none.
  template <typename Which>
  int PiuVicina(Which which) const {
    int best = -1;
    for (const int g : conPremi)
      if (which(g) && (best < 0 || candidati.at(g).near > candidati.at(best).near)) best = g;
    return best;
  }
  // The group whose statements name the draw looked for and say the most of
  // it, nearest to its prizes.
  int Nominata() const {
    int most = 0;
    for (const int g : conPremi) most = std::max(most, Forza(g));
    return PiuVicina([this, most](int g) { return Nomina(g) && Forza(g) == most; });
  }
  // The groups that say nothing and have prizes of their own.
  QVector<int> Mute() const {
    QVector<int> out;
    for (const int g : conPremi)
      if (candidati.at(g).prizes >= 0 && Muta(g)) out << g;
    return out;
  }
  // The page's own group when none names the draw: the nearest to its prizes;
  // when that one names another draw while the title names the draw looked
  // for, the one group that says nothing and has prizes of its own.
  int Propria() const {
    const int own = PiuVicina([](int) { return true; });
    if (own >= 0 && Contraddizione(own) && TitoloNomina() && Mute().size() == 1) return Mute().first();
    return own;
  }

 private:
  mutable QVector<std::optional<NumeriLetti>> numeri_;
  // Whether the rest of the page, without the element, still holds every
  // marker the rules read and some group's numbers.
  bool CompletaSenza(int e) const;
  // Whether the element is the page's whole result: the rest of the page
  // shows no summary or prize, and holds nothing at all or the element holds
  // every marker the rules read.
  bool TuttoIlRisultato(int e) const;
  // Whether a heading, "concorso" element or attributes heading the element say it is the draw looked for.
  bool NominataDa(int e) const { return e >= 0 && nominata_.at(e); }
  // Per element: so headed (each looked up at once: a page may caption thousands of boxes).
  QVector<bool> nominata_;
  // Whether the groups of numbers that stand in the element all show one
  // draw (or none stands there): a box captioned about the latest draw that
  // shows several ("Ultimi 5 concorsi" over a table of draws) is a list of
  // draws, not the latest draw's own box.
  bool UnaSolaEstrazione(int e) const;
  // For each group, where the run of groups showing its numbers (its six
  // numbers and Jolly) that it starts ends: the first group after it whose
  // numbers differ from those of the one before (made when first needed).
  mutable QVector<int> finoA_;
  // The statements of the rows of a table of draws, into `detti`.
  void Righe();
  // The draw's own part, into `proprie`; `ultimaDelSito`: a box captioned
  // about the latest draw is the draw's own.
  void Proprie(bool ultimaDelSito);
};

Contesto::Contesto(const QString& pagina_, const IdentitaPagina& identita_, qint64 concorso_, const QDate& giorno_,
                   bool ultimaDelSito)
    : pagina(pagina_), identita(identita_), concorso(concorso_), giorno(giorno_) {
  if (identita.gruppi.isEmpty() || !identita.struttura) return;
  s = identita.struttura.get();
  const int elementi = int(s->elements.size());
  const int gruppi = int(identita.gruppi.size());
  detti.reserve(gruppi);
  for (const GruppoNumeri& g : identita.gruppi) detti << g.dichiarazioni;
  riga.fill(false, gruppi);
  Righe();
  perche.fill(0, elementi);
  altra.fill(false, elementi);
  stessa.fill(false, elementi);
  ultimaPropria.fill(false, elementi);
  QVector<bool> byAny(elementi, false);
  nominata_.fill(false, elementi);
  for (const auto& t : s->testate) {
    if (t.box < 0) continue;
    byAny[t.box] = true;
    if (Contradicts(t.detto, concorso, giorno)) {
      altra[t.box] = true;
      perche[t.box] |= kAltraNominata;
    } else {
      nominata_[t.box] = true;
    }
  }
  // The boxes captioned about the next, the previous or the latest draw,
  // wherever they stand and whatever the draw's part holds without them.
  QVector<std::pair<int, Riquadro>> captioned;
  for (const auto& d : s->didascalie) {
    const bool ultima = d.di == StrutturaPagina::Didascalia::Di::Ultima;
    if (ultima && ultimaDelSito && UnaSolaEstrazione(d.box)) {
      didascalie |= kUltimaSullaSuaPagina;
      ultimaPropria[d.box] = true;
      continue;
    }
    if (NominataDa(d.box)) {
      didascalie |= kNominaLaCercata;
      continue;
    }
    if (TuttoIlRisultato(d.box)) {
      didascalie |= kRestoIncompleto;
      continue;
    }
    captioned.push_back({d.box, ultima ? kUltima : kProssimaOPrecedente});
  }
  // The groups in the boxes of other draws: those captioned, and those named
  // when the rest of the page still holds every marker and some numbers (a
  // box named by another draw's day between the draw's numbers and its
  // summary; not the article of the page's own draw beside a ticker naming
  // the draw looked for). Boxes of numbers about the next or the previous
  // draw that would take every group away are not believed: the page shows
  // its draw somewhere (a banner over the draw's own numbers). A box of the
  // latest draw's numbers on another draw's page is: the page then shows no
  // numbers of its own (NumeriAltrui). (A captioned box that holds no
  // numbers stays out all the same: its values are another draw's.)
  fuori.fill(false, gruppi);
  auto holdsAGroup = [this](int box) { return CountIn(s->starts, s->elements.at(box).begin, s->End(box)) > 0; };
  // Each group is out when an element around its numbers is a captioned box,
  // or a named one the rest of the page does without (parents come before
  // their children: each element knows whether one around it is).
  auto fuoriDa = [&] {
    QVector<bool> box(elementi, false), dentro(elementi, false);
    for (const auto& c : captioned) box[c.first] = true;
    for (int e = 0; e < elementi; ++e) {
      const int parent = s->elements.at(e).parent;
      dentro[e] = box.at(e) || (altra.at(e) && CompletaSenza(e)) || (parent >= 0 && dentro.at(parent));
    }
    for (int g = 0; g < gruppi; ++g) {
      const int e = s->groupElement.at(g);
      fuori[g] = e >= 0 && dentro.at(e);
    }
  };
  fuoriDa();
  if (std::all_of(fuori.cbegin(), fuori.cend(), [](bool f) { return f; })) {
    for (const auto& c : captioned)
      if (c.second == kUltima && holdsAGroup(c.first)) ultimaConINumeri = c.first;
    if (ultimaConINumeri < 0) {
      const auto before = captioned.size();
      captioned.erase(std::remove_if(captioned.begin(), captioned.end(),
                                     [&](const std::pair<int, Riquadro>& c) { return holdsAGroup(c.first); }),
                      captioned.end());
      if (captioned.size() != before) didascalie |= kTuttiIGruppi;
      fuori.fill(false);
    }
  }
  for (const auto& [box, why] : captioned) {
    altra[box] = byAny[box] = true;
    perche[box] |= why;
  }
  for (int e = 0; e < elementi; ++e) {
    if (byAny.at(e) && !altra.at(e)) {
      perche[e] |= kStessaAParte;
      stessa[e] = true;
    }
    stessi = stessi && byAny.at(e) == altra.at(e);
  }
  // Parents stand before their children.
  dentroStessa.fill(false, elementi);
  for (int e = 0; e < elementi; ++e) {
    const int parent = s->elements.at(e).parent;
    dentroStessa[e] = stessa.at(e) || (parent >= 0 && dentroStessa.at(parent));
  }
  // The draw's own part, where the page names it: its numbers are read there
  // alone, and no group outside it is the draw's.
  Proprie(ultimaDelSito);
  for (int g = 0; g < gruppi; ++g)
    if (!proprie.isEmpty() && ParteDi(s->starts.at(g)) < 0) fuori[g] = true;
  // The rows of a table of draws that name another draw are set aside.
  for (int g = 0; g < gruppi; ++g)
    if (riga.at(g) && Contraddizione(g)) fuori[g] = true;
  altrui = Tallied(*s, altra);
  if (!stessi) intestati = Tallied(*s, byAny);
  candidati.reserve(gruppi);
  for (int g = 0; g < gruppi; ++g) {
    const int own = ParteDi(s->starts.at(g));
    candidati << Evaluate(*s, g, altrui, stessi ? altrui : intestati, own < 0 ? -1 : proprie.at(own).box);
  }

  // The results, and how many of those that say nothing else of themselves
  // stand in each element.
  risultato.fill(kNessunRisultato, gruppi);
  for (int g = 0; g < gruppi; ++g) {
    // The nearest element around the numbers (themselves included) that adds a marker.
    int p = s->groupElement.at(g);
    if (p >= 0 && !altrui.Adds(*s, p)) p = altrui.up.at(p);
    if (p >= 0 || altrui.Adds(*s, elementi)) risultato[g] = p;
  }
  // How many results stand in an element: those whose element starts in it.
  QVector<qsizetype> risultati;
  int risultatiPagina = 0;
  for (int g = 0; g < gruppi; ++g) {
    if (risultato.at(g) == kNessunRisultato || fuori.at(g) || Contraddizione(g)) continue;
    ++risultatiPagina;
    if (risultato.at(g) >= 0) risultati << s->elements.at(risultato.at(g)).begin;
  }
  std::sort(risultati.begin(), risultati.end());
  ereditata.fill(false, gruppi);
  for (int g = 0; g < gruppi; ++g) {
    if (Detto(g).isEmpty() || Contraddizione(g)) continue;
    ereditata[g] = std::all_of(Detto(g).cbegin(), Detto(g).cend(), [&](const Dichiarazione& d) {
      const int around = d.elemento < 0 ? risultatiPagina
                                        : int(CountIn(risultati, s->elements.at(d.elemento).begin, s->End(d.elemento)));
      return around >= 2 && risultato.at(g) != d.elemento;
    });
  }

  for (int g = 0; g < gruppi; ++g)
    if (!fuori.at(g) && candidati.at(g).prizes >= 0) conPremi << g;
  if (conPremi.isEmpty())
    for (int g = 0; g < gruppi; ++g)
      if (!fuori.at(g)) conPremi << g;
}

void Contesto::Righe() {
  // A table or a carousel of the latest draws: each group in a row of its own
  // (the largest element around its numbers that holds no other group's),
  // among others that hold a group each, whose words name its draw by its
  // number and year ("162/26") or its day. The row's draw is its numbers'.
  constexpr qsizetype kRigaCorta = 300;  // a row's words: a number, a day, the numbers
  ElementTexts texts(pagina);
  for (int g = 0; g < identita.gruppi.size(); ++g) {
    if (!detti.at(g).isEmpty()) continue;
    // (A row stands a few elements around its numbers at most: a cell, a row.)
    constexpr int kLivelliRiga = 6;
    int row = -1, levels = 0;
    for (int x = s->groupElement.at(g); x >= 0 && levels < kLivelliRiga; x = s->elements.at(x).parent, ++levels) {
      if (CountIn(s->starts, s->elements.at(x).begin, s->End(x)) > 1) break;
      row = x;
    }
    if (row >= 0 && levels == kLivelliRiga) continue;
    if (row < 0 || s->elements.at(row).parent < 0) continue;
    if (s->End(row) - s->elements.at(row).begin > 4 * kRigaCorta) continue;
    const QString text = texts.Of(s->elements.at(row));
    if (text.size() > kRigaCorta) continue;
    Dichiarazione d = Statement(Dichiarazione::Fonte::Concorso, text, true);
    // (Its number alone, or a day without its year, says too little of a draw among draws.)
    if (!((d.concorso && (d.anno || d.anno2)) || d.giorno)) continue;
    d.elemento = row;
    detti[g] << d;
    riga[g] = true;
  }
}

void Contesto::Proprie(bool ultimaDelSito) {
  const QVector<Element>& elements = s->elements;
  // The statements that name the draw looked for, and on the page of the
  // site's newest draw the captions about the latest draw: where each
  // stands, and the box it heads.
  struct Nomina {
    int element, box;
    bool ultima;  // a caption about the latest draw
  };
  QVector<Nomina> naming;
  for (const auto& d : s->dette)
    if (!Contradicts(d.detto, concorso, giorno)) naming.push_back({d.element, d.box, false});
  if (ultimaDelSito)
    for (const auto& d : s->didascalie)
      if (d.di == StrutturaPagina::Didascalia::Di::Ultima && UnaSolaEstrazione(d.box))
        naming.push_back({d.element, d.box, true});
  if (naming.isEmpty()) return;
  // An element is, or lies in, an <aside> (parents come before their children).
  QVector<bool> inAside(elements.size(), false);
  for (int e = 0; e < elements.size(); ++e) {
    const int parent = elements.at(e).parent;
    inAside[e] = elements.at(e).name == QLatin1String("aside") || (parent >= 0 && inAside.at(parent));
  }
  // The nearest box of its own around each element (not itself), or -1
  // (parents come before their children).
  QVector<int> ownBox(elements.size(), -1);
  for (int e = 0; e < elements.size(); ++e) {
    const int parent = elements.at(e).parent;
    if (parent >= 0) ownBox[e] = IsBox(elements.at(parent).name) ? parent : ownBox.at(parent);
  }
  QVector<ParteNominata> found;
  bool outsideAsides = false;
  for (const auto& [element, box, ultima] : naming) {
    // Said in a box of its own inside the element it would head (a row of a
    // table of draws, an item of a list): that box's, not the element's.
    const int apart = element == box ? -1 : ownBox.at(element);
    if (apart >= 0 && apart != box && (box < 0 || Within(elements, apart, box))) continue;
    // The part of a draw holds some of its summary or prizes: a box of its
    // numbers alone (a ticker headed by it) is not where the page shows it
    // (but for the box of the latest draw on its own page).
    const qsizetype from = box < 0 ? 0 : elements.at(box).begin, to = box < 0 ? s->size : s->End(box);
    bool prizes = ultima;
    for (int k = 0; k < kKinds && !prizes; ++k) prizes = CountIn(s->markers.at(k), from, to) > 0;
    if (!prizes) continue;
    found.push_back({box, elements.at(element).begin, to, 0});
    outsideAsides = outsideAsides || box < 0 || !inAside.at(box);
  }
  // A sidebar is never where a page shows its draw: an <aside> that names it
  // is of the draw's part only beside the content that names it too.
  if (!outsideAsides) found.clear();
  // Those that overlap are one part: the outermost element, from the first statement.
  std::sort(found.begin(), found.end(), [](const ParteNominata& a, const ParteNominata& b) { return a.from < b.from; });
  for (const ParteNominata& p : found) {
    if (!proprie.isEmpty() && p.from < proprie.last().to) {
      ParteNominata& q = proprie.last();
      if (p.to > q.to) {
        q.to = p.to;
        q.box = p.box;
      }
      continue;
    }
    proprie << p;
  }
  if (proprie.isEmpty()) return;
  // Where anything about another draw starts: its box, its statement, a
  // group of numbers outside the draw's part.
  QVector<qsizetype> altrove;
  for (int e = 0; e < elements.size(); ++e)
    if (altra.at(e)) altrove << elements.at(e).begin;
  for (const auto& d : s->dette)
    if (Contradicts(d.detto, concorso, giorno)) altrove << elements.at(d.element).begin;
  for (const qsizetype start : s->starts)
    if (ParteDi(start) < 0) altrove << start;
  std::sort(altrove.begin(), altrove.end());
  for (ParteNominata& p : proprie) {
    p.seguito = p.to;
    if (p.box < 0) continue;
    const int content = elements.at(p.box).parent;
    const qsizetype end = content < 0 ? s->size : s->End(content);
    const auto next = std::lower_bound(altrove.cbegin(), altrove.cend(), p.to);
    p.seguito = std::max(p.to, std::min(end, next == altrove.cend() ? end : *next));
  }
}

bool Contesto::UnaSolaEstrazione(int e) const {
  const auto first = std::lower_bound(s->starts.cbegin(), s->starts.cend(), s->elements.at(e).begin);
  const int from = int(first - s->starts.cbegin());
  const int to = int(std::lower_bound(first, s->starts.cend(), s->End(e)) - s->starts.cbegin());
  if (to - from < 2) return true;
  if (finoA_.isEmpty()) {
    // (Runs of groups showing the same six numbers and Jolly, from the last
    // group back: each box is then told in one look, however many boxes
    // hold however many groups.)
    const int groups = int(s->starts.size());
    finoA_.resize(groups);
    for (int g = groups - 1; g >= 0; --g)
      finoA_[g] = g + 1 < groups && Numeri(g + 1).sei == Numeri(g).sei ? finoA_.at(g + 1) : g + 1;
  }
  return finoA_.at(from) >= to;
}

bool Contesto::CompletaSenza(int e) const {
  const qsizetype from = s->elements.at(e).begin, to = s->End(e);
  for (int k = 0; k < kKinds; ++k)
    if (s->markers.at(k).size() - CountIn(s->markers.at(k), from, to) < kTimes[k]) return false;
  return s->starts.size() - CountIn(s->starts, from, to) > 0;
}

bool Contesto::TuttoIlRisultato(int e) const {
  const qsizetype from = s->elements.at(e).begin, to = s->End(e);
  bool whole = true, restShows = false;
  for (int k = 0; k < kKinds; ++k) {
    const qsizetype inside = CountIn(s->markers.at(k), from, to);
    whole = whole && inside >= kTimes[k];
    restShows = restShows || s->markers.at(k).size() > inside;
  }
  if (restShows) return false;
  return whole || s->starts.size() == CountIn(s->starts, from, to);
}

// ---- The rules of the choice -------------------------------------------------------------------
//
// Tried in order; the first that gives a verdict decides. Each comment names
// the page shape that needs the rule.

using Regola = std::optional<Verdetto> (*)(const Contesto&);

Verdetto Leggi(int g) { return {SceltaNumeri::Esito::Letta, g, {}}; }
Verdetto Altra(const Dichiarazione& d) { return {SceltaNumeri::Esito::AltraEstrazione, -1, Said(d)}; }

// The words of a refusal for values in doubt: "la pagina mostra due
// riepiloghi diversi e nulla dice quale è dell'estrazione 63/2026".
Verdetto Dubbio(const Contesto& c, const QString& valori) {
  return {SceltaNumeri::Esito::Dubbio, -1,
          QStringLiteral("la pagina mostra %1 e nulla dice quale è dell'estrazione %2/%3")
              .arg(valori)
              .arg(c.concorso)
              .arg(c.giorno.year())};
}

// No ball markers at all (an error page, another layout): the page is read
// whole, so that the reading names what it lacks, unless its title already
// names another draw.
std::optional<Verdetto> NessunNumero(const Contesto& c) {
  if (c.s) return std::nullopt;
  if (c.TitoloContraddice()) return Altra(*c.identita.titolo);
  return Leggi(-1);
}

// Every group of numbers stands in a box of another draw, one of them a box
// captioned about the latest draw: the page shows no numbers of its own. The
// draw's own numbers missing, the newest draw's in a box "Ultima estrazione"
// at the top of its <main>.
std::optional<Verdetto> NumeriSoloAltrui(const Contesto& c) {
  if (c.ultimaConINumeri < 0) return std::nullopt;
  QString caption;
  for (const auto& d : c.s->didascalie)
    if (d.box == c.ultimaConINumeri) caption = d.testo;
  return Verdetto{SceltaNumeri::Esito::NumeriAltrui, -1, QStringLiteral("\"%1\"").arg(caption)};
}

// The group read is none: the page names the draw looked for, and none of
// its groups of numbers stands in the part it names (its own numbers left
// out, another draw's in a box before its article or in an aside after it);
// or it names the draw nowhere, and each of its groups is a row of a table
// of draws that names another draw (the rows of the next draws alone). The
// part (the whole page, where it names none) is read without numbers, so
// that the reading says what it lacks.
constexpr int kSenzaNumeri = -3;
std::optional<Verdetto> NumeriFuoriDallaParte(const Contesto& c) {
  if (!std::all_of(c.fuori.cbegin(), c.fuori.cend(), [](bool f) { return f; })) return std::nullopt;
  if (c.proprie.isEmpty())
    for (int g = 0; g < c.identita.gruppi.size(); ++g)
      if (!c.riga.at(g) || !c.Contraddizione(g)) return std::nullopt;
  return Verdetto{SceltaNumeri::Esito::Letta, kSenzaNumeri, {}};
}

// A group names the draw, and another that reads the same prizes, at least as
// near to them, names another draw: the page's numbers are another draw's. The
// wrong page at a draw's address, holding a box of earlier draws that names
// the draw looked for.
std::optional<Verdetto> AltraAltrettantoVicina(const Contesto& c) {
  const int named = c.Nominata();
  if (named < 0 || c.candidati.at(named).prizes < 0) return std::nullopt;
  const Candidato& chosen = c.candidati.at(named);
  for (const int h : c.conPremi) {
    const Candidato& other = c.candidati.at(h);
    if (h == named || other.prizes != chosen.prizes || other.near < chosen.near) continue;
    if (const Dichiarazione* d = c.Contraddizione(h)) return Altra(*d);
  }
  return std::nullopt;
}

// A group names the draw, and another that reads the same prizes, at least as
// near to them, says nothing and shows other numbers: which are the draw's?
// A ticker naming the draw looked for on a page whose own numbers say nothing.
std::optional<Verdetto> MutaAltrettantoVicina(const Contesto& c) {
  const int named = c.Nominata();
  if (named < 0 || c.candidati.at(named).prizes < 0) return std::nullopt;
  const Candidato& chosen = c.candidati.at(named);
  for (const int h : c.conPremi) {
    const Candidato& other = c.candidati.at(h);
    if (h == named || other.prizes != chosen.prizes || other.near < chosen.near || !c.Muta(h)) continue;
    if (c.NumeriDiversi(h, named))
      return Verdetto{SceltaNumeri::Esito::NumeriDiversi, -1, SaysOfItself(c.Detto(named).first())};
  }
  return std::nullopt;
}

// Two groups whose statements both name the draw looked for, neither saying
// more of it than the other, show different numbers: nothing tells which are
// the draw's. The next draw's numbers in a box of the draw's own article, its
// heading over both. (A box that says only "Concorso n. 66" does not stand
// against the article that says "Concorso n. 66/26" and its day.)
std::optional<Verdetto> DueLaNominano(const Contesto& c) {
  QVector<int> named;
  for (int g = 0; g < c.identita.gruppi.size(); ++g)
    if (!c.fuori.at(g) && c.Nomina(g)) named << g;
  int most = 0;
  for (const int g : named) most = std::max(most, c.Forza(g));
  QVector<int> strongest;
  for (const int g : named)
    if (c.Forza(g) == most) strongest << g;
  for (int i = 1; i < strongest.size(); ++i)
    if (c.NumeriDiversi(strongest.at(i), strongest.first()))
      return Dubbio(c, QStringLiteral("due gruppi di numeri diversi"));
  return std::nullopt;
}

// The group whose nearest statements name the draw looked for is read. The
// local site's own page; a ticker or a box of another draw beside it.
std::optional<Verdetto> LaNomina(const Contesto& c) {
  const int named = c.Nominata();
  if (named < 0) return std::nullopt;
  return Leggi(named);
}

// Only statements said around several results name the draw, and none of
// those results stands right where they are said: nothing tells which is the
// draw's. An article whose heading names the draw over a carousel of results.
std::optional<Verdetto> PiuRisultatiSottoUnNome(const Contesto& c) {
  for (const int g : c.conPremi)
    if (c.ereditata.at(g)) return Verdetto{SceltaNumeri::Esito::Indistinte, -1, {}};
  return std::nullopt;
}

// Two groups that say nothing, each with prizes in a part of its own and
// other numbers, are two draws the page does not tell apart (side by side, or
// a box of the latest results as whole as the draw's own part): nearness to
// the prizes cannot tell which is the draw looked for.
std::optional<Verdetto> DueMute(const Contesto& c) {
  // Two of them differ in their part, their prizes and their numbers alike
  // when the pairs that share none of the three are more than none: all the
  // pairs, less those that share one of them, plus those that share two,
  // less those that share all three (counted by key, not pair by pair).
  const QVector<int> silent = c.Mute();
  QHash<QString, qint64> part, prizes, numbers, partPrizes, partNumbers, prizesNumbers, all;
  for (const int g : silent) {
    const QString p = QString::number(c.candidati.at(g).part), z = QString::number(c.candidati.at(g).prizes);
    const QString& n = c.Numeri(g).sei;
    ++part[p];
    ++prizes[z];
    ++numbers[n];
    ++partPrizes[p + u'|' + z];
    ++partNumbers[p + u'|' + n];
    ++prizesNumbers[z + u'|' + n];
    ++all[p + u'|' + z + u'|' + n];
  }
  auto pairs = [](const QHash<QString, qint64>& counts) {
    qint64 n = 0;
    for (const qint64 k : counts) n += k * (k - 1) / 2;
    return n;
  };
  const qint64 k = silent.size();
  const qint64 apart = k * (k - 1) / 2 - pairs(part) - pairs(prizes) - pairs(numbers) + pairs(partPrizes) +
                       pairs(partNumbers) + pairs(prizesNumbers) - pairs(all);
  if (apart > 0) return Verdetto{SceltaNumeri::Esito::Indistinte, -1, {}};
  return std::nullopt;
}

// The group nearest to the prizes names another draw: the page is about that
// draw, whatever its title says. The next draw's page at the address of the
// draw looked for. (When the title names the draw looked for and one group
// alone says nothing and has prizes of its own, that one is the draw's and
// the other a box of another draw.)
std::optional<Verdetto> LaPiuVicinaEAltra(const Contesto& c) {
  const int own = c.Propria();
  if (own < 0) return std::nullopt;
  if (const Dichiarazione* d = c.Contraddizione(own)) return Altra(*d);
  return std::nullopt;
}

// Nothing near the page's own numbers names their draw, and the title names
// another: the page is about that draw. A page of the markers only under the
// title of another draw.
std::optional<Verdetto> TitoloDiUnAltra(const Contesto& c) {
  if (c.TitoloContraddice()) return Altra(*c.identita.titolo);
  return std::nullopt;
}

// Nothing near the page's own numbers names their draw, and another group
// says it is the draw looked for with other numbers: which are the draw's?
// A box naming the draw looked for, with other numbers and no prizes.
std::optional<Verdetto> UnAltroLaNomina(const Contesto& c) {
  const int own = c.Propria();
  for (int g = 0; g < c.identita.gruppi.size(); ++g) {
    if (g == own || c.fuori.at(g) || !c.Nomina(g) || !c.NumeriDiversi(g, own)) continue;
    return Verdetto{SceltaNumeri::Esito::NumeriDiversi, -1, SaysOfItself(c.Detto(g).first())};
  }
  return std::nullopt;
}

// The group whose own part holds the prizes is the page's own: where several
// groups might be, the one whose part is the innermost (a ticker's numbers
// alone beside a box that holds a whole result). A page of the markers only;
// a ticker of the newest draw's numbers alone before it.
std::optional<Verdetto> LaPiuVicina(const Contesto& c) { return Leggi(c.Propria()); }

const struct {
  const char* nome;
  Regola regola;
} kRegole[] = {
    {"nessun numero", NessunNumero},
    {"numeri solo nei riquadri di altre estrazioni", NumeriSoloAltrui},
    {"nessun numero nella parte dell'estrazione", NumeriFuoriDallaParte},
    {"un'altra estrazione altrettanto vicina ai premi", AltraAltrettantoVicina},
    {"numeri muti altrettanto vicini ai premi", MutaAltrettantoVicina},
    {"due gruppi la nominano con numeri diversi", DueLaNominano},
    {"il gruppo che nomina l'estrazione", LaNomina},
    {"più risultati sotto un solo nome", PiuRisultatiSottoUnNome},
    {"due estrazioni che non dicono quale sono", DueMute},
    {"la più vicina ai premi è un'altra estrazione", LaPiuVicinaEAltra},
    {"il titolo nomina un'altra estrazione", TitoloDiUnAltra},
    {"un riquadro la nomina con altri numeri", UnAltroLaNomina},
    {"la più vicina ai premi", LaPiuVicina},
};

// The name of the last step of the choice: in the part of the group read,
// two values of one kind differ and nothing tells which is the draw's.
const char* const kValoriDiversi = "valori diversi nella parte dell'estrazione";

// ---- The values of the draw's part -------------------------------------------------------------
//
// Every value the reading rules read is gathered in the part of the group
// read, outside the boxes of other draws, each cut from the block its marker
// opens: values that are all equal are read; where they differ, only those
// standing in a box that names the draw looked for (and not holding them all)
// are, when they agree; else the page is refused, naming the values. A block
// that shows its marker but not its value is read, so that the reading says
// it: another block's value is never taken in its place.

// One value of a kind found in the part: where its marker stands and its
// block ends, and the value as it compares (amounts and counts as numbers;
// empty when its block does not give it).
struct Valore {
  qsizetype pos = -1;
  qsizetype fine = -1;
  QString testo;
};

// Whether page[from, to) shows nothing but blanks: tags, what a browser does
// not show and blanks. At most kGuarda characters of it are looked at, each
// spent from *budget: a longer stretch, or one past the budget, counts as
// showing something.
bool NullaDaMostrare(QStringView page, const Ranges& hidden, qsizetype from, qsizetype to, qint64* budget) {
  constexpr qsizetype kGuarda = 512;
  if (to - from > kGuarda || *budget < to - from) return false;
  *budget -= to - from;
  for (qsizetype i = from; i < to;) {
    if (In(hidden, i)) {
      const auto it = std::upper_bound(hidden.cbegin(), hidden.cend(), i,
                                       [](qsizetype p, const std::pair<qsizetype, qsizetype>& r) { return p < r.first; });
      i = std::prev(it)->second;
      continue;
    }
    if (page.at(i) == u'<') {
      const qsizetype close = page.indexOf(u'>', i);
      if (close < 0 || close >= to) return false;
      i = close + 1;
      continue;
    }
    const qsizetype blank = BlankAt(page, i);
    if (blank == 0) return false;
    i += blank;
  }
  return true;
}

// Where the block that the marker at `at` opens ends: the element whose start
// tag holds the marker (its class names the block); for a marker in the text
// (a label from `labelStart`, -1: `at`, ending at `labelEnd`), the nearest
// element around it that shows more than the label (a cell that holds only
// "Montepremi totale" is not the row), or the row it stands in (a row of a
// table is one block, whatever it shows). The end of the page when no
// element holds it.
qsizetype FineDelBlocco(const StrutturaPagina& s, QStringView page, qsizetype at, qsizetype labelEnd, qint64* budget,
                        qsizetype labelStart = -1) {
  if (labelStart < 0) labelStart = at;
  int e = ElementAt(s.elements, at);
  if (e < 0) {
    e = Innermost(s.elements, s.size, at);
    while (e >= 0 && s.elements.at(e).kind != TagKind::Tr &&
           NullaDaMostrare(page, s.hidden, s.elements.at(e).tagEnd, labelStart, budget) &&
           NullaDaMostrare(page, s.hidden, labelEnd, s.End(e), budget))
      e = s.elements.at(e).parent;
  }
  return e < 0 ? s.size : s.End(e);
}

// Whether the tag that starts at `lt` only marks words within a line (bold,
// italics, a span), so that a label goes on across it.
bool TagDiParole(QStringView page, qsizetype lt) {
  static const QStringList nomi{QStringLiteral("b"),    QStringLiteral("strong"), QStringLiteral("i"),
                                QStringLiteral("em"),   QStringLiteral("span"),   QStringLiteral("small"),
                                QStringLiteral("abbr"), QStringLiteral("u"),      QStringLiteral("font")};
  qsizetype i = lt + 1;
  if (i < page.size() && page.at(i) == u'/') ++i;
  const qsizetype from = i;
  while (i < page.size() && page.at(i).isLetter()) ++i;
  if (i == from || i - from > 6) return false;
  const QString nome = page.mid(from, i - from).toString().toLower();
  return nomi.contains(nome) && i < page.size() && (page.at(i) == u'>' || page.at(i).isSpace());
}

// The whole label the words of the prize pool stand in, as a browser shows
// it: the text around the words (from `at` to `wordsEnd`), across the tags
// of words in bold, in italics or in a span, up to any other tag
// ("Montepremi totale (lire)", "Il montepremi totale", "<b>Montepremi
// totale</b> (lire)"): its end, its start in *start. At most kLabel
// characters either way: a label is a few words.
qsizetype EtichettaDelMontepremi(QStringView page, qsizetype at, qsizetype wordsEnd, qsizetype* start) {
  constexpr qsizetype kLabel = 200;
  qsizetype i = at;
  while (i > 0 && at - i < kLabel) {
    const QChar c = page.at(i - 1);
    if (c == u'<') break;
    if (c != u'>') {
      --i;
      continue;
    }
    const qsizetype lt = page.lastIndexOf(u'<', i - 1);
    if (lt < 0 || !TagDiParole(page, lt)) break;
    i = lt;
  }
  *start = i;
  qsizetype j = wordsEnd;
  while (j < page.size() && j - wordsEnd < kLabel) {
    if (page.at(j) == u'>') break;
    if (page.at(j) != u'<') {
      ++j;
      continue;
    }
    const qsizetype gt = page.indexOf(u'>', j);
    if (gt < 0 || !TagDiParole(page, j)) break;
    j = gt + 1;
  }
  return j;
}

// An amount or count as it compares: its number, or its cleaned text.
// A plain decimal number (digits, at most one "." before further digits) is
// written in one form for one value: no leading zeros, at least two decimals,
// no further trailing zeros ("007,5" and "7,50" are "7.50"); anything else
// stays as cleaned.
QString Comparable(QStringView cut) {
  const QString clean = Clean(cut);
  const qsizetype dot = clean.indexOf(u'.');
  const QStringView whole = QStringView(clean).left(dot < 0 ? clean.size() : dot);
  QStringView decimals = dot < 0 ? QStringView() : QStringView(clean).mid(dot + 1);
  auto digits = [](QStringView t) {
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  };
  if (whole.isEmpty() || !digits(whole) || (dot >= 0 && (decimals.isEmpty() || !digits(decimals)))) return clean;
  qsizetype lead = 0;
  while (lead + 1 < whole.size() && whole.at(lead) == u'0') ++lead;
  while (decimals.size() > 2 && decimals.endsWith(u'0')) decimals.chop(1);
  QString out = whole.mid(lead).toString() + u'.' + decimals.toString();
  while (out.size() - out.indexOf(u'.') - 1 < 2) out += u'0';
  return out;
}

// Which of the values to read: the first block that does not give its value
// (the reading then says so); else the first of them when they all agree, or
// the first of those a box naming the draw holds (when they agree and that
// box does not hold them all); none with *diversi the number of different
// values when nothing tells.
const Valore* Scegli(const Contesto& c, const QVector<Valore>& valori, int* diversi) {
  *diversi = 0;
  if (valori.isEmpty()) return nullptr;
  QSet<QString> distinct;
  for (const Valore& v : valori) {
    if (v.testo.isEmpty()) return &v;
    distinct.insert(v.testo);
  }
  if (distinct.size() == 1) return &valori.first();
  const Valore* detto = nullptr;
  qsizetype detti = 0;
  for (const Valore& v : valori) {
    if (!c.InStessa(v.pos)) continue;
    if (detto && v.testo != detto->testo) {
      detto = nullptr;
      detti = valori.size();
      break;
    }
    if (!detto) detto = &v;
    ++detti;
  }
  if (detto && detti < valori.size()) return detto;
  *diversi = int(distinct.size());
  return nullptr;
}

// "due riepiloghi diversi", "più riepiloghi diversi".
QString DueOPiu(int diversi, const QString& cosa) {
  return (diversi > 2 ? QStringLiteral("più ") : QStringLiteral("due ")) + cosa;
}

// The values of the group's part: where each is read into `parte`, or the
// verdict that refuses the page. `fuori` are the ranges never read (other
// draws' boxes, what a browser does not show).
std::optional<Verdetto> Valori(const Contesto& c, int g, ParteEstrazione* parte, quint8* regole) {
  const StrutturaPagina& s = *c.s;
  const QStringView page(c.pagina);
  // Where the values are read: the draw's own part as the page names it, and
  // for a value it lacks what follows it; on a page that names it nowhere,
  // the part of its numbers. (`g` -1: no group of numbers is the draw's.)
  Ranges dove, seguito;
  if (!c.proprie.isEmpty()) {
    for (const auto& p : c.proprie) {
      dove.push_back({p.from, p.to});
      if (p.seguito > p.to) seguito.push_back({p.to, p.seguito});
    }
    // (What follows a part may run over a later part deeper in the page: the
    // lookups below want the stretches sorted and apart.)
    seguito = Merged(seguito);
  } else {
    const int part = g < 0 ? -1 : c.candidati.at(g).part;
    dove.push_back({part < 0 ? 0 : s.elements.at(part).begin, part < 0 ? s.size : s.End(part)});
  }
  const bool ownNumbers = g >= 0;
  auto holdsNumbers = [&](int e) { return ownNumbers && s.Holds(e, s.starts.at(g)); };
  // The first stretch of `ranges` (sorted, apart) that ends after `pos`.
  auto after = [](const Ranges& ranges, qsizetype pos) {
    return std::upper_bound(ranges.cbegin(), ranges.cend(), pos,
                            [](qsizetype at, const std::pair<qsizetype, qsizetype>& r) { return at < r.second; });
  };
  auto overlaps = [&](const Ranges& ranges, int e) {
    const auto it = after(ranges, s.elements.at(e).begin);
    return it != ranges.cend() && it->first < s.End(e);
  };
  // The end of the stretch of `ranges` that holds the position.
  auto endOf = [&](const Ranges& ranges, qsizetype pos) {
    const auto it = after(ranges, pos);
    return it != ranges.cend() && it->first <= pos ? it->second : pos;
  };
  // A sidebar is never where a page shows its draw: what an <aside> holds
  // gives no value (and so casts no doubt on one), unless the aside says it
  // is the draw looked for (a heading, caption, "concorso" element or data
  // attributes of a box in it, or around it, name it; on the page of the
  // site's newest draw, a caption about the latest draw heads it) or holds
  // the draw's numbers. (Children come after their parents: each element
  // knows at once whether a box inside it names the draw.)
  QVector<bool> nominaDentro(s.elements.size(), false);
  for (int e = int(s.elements.size()) - 1; e >= 0; --e) {
    if (!c.stessa.at(e) && !c.ultimaPropria.at(e) && !nominaDentro.at(e)) continue;
    nominaDentro[e] = true;
    if (const int parent = s.elements.at(e).parent; parent >= 0) nominaDentro[parent] = true;
  }
  // (And whether one around it does: parents come before their children.)
  QVector<bool> nominaFuori(s.elements.size(), false);
  for (int e = 0; e < s.elements.size(); ++e) {
    const int parent = s.elements.at(e).parent;
    nominaFuori[e] = parent >= 0 && (c.stessa.at(parent) || c.ultimaPropria.at(parent) || nominaFuori.at(parent));
  }
  auto asideMuta = [&](int e) {
    return s.elements.at(e).name == QLatin1String("aside") && !holdsNumbers(e) && !nominaDentro.at(e) &&
           !nominaFuori.at(e);
  };
  // The boxes of other draws, the asides outside the draw's own part and
  // those that do not name it, and what a browser does not show.
  Ranges out = s.hidden;
  for (int e = 0; e < s.elements.size(); ++e) {
    const bool inPart = overlaps(dove, e) || overlaps(seguito, e);
    if (c.altra.at(e) && !holdsNumbers(e)) {
      out.push_back({s.elements.at(e).begin, s.End(e)});
      if (inPart) *regole |= c.perche.at(e);
    }
    // A box apart from the numbers that names the draw tells its values.
    if (c.stessa.at(e) && !holdsNumbers(e) && inPart) *regole |= kStessaAParte;
    if ((!c.proprie.isEmpty() && s.elements.at(e).name == QLatin1String("aside") && !overlaps(dove, e)) || asideMuta(e))
      out.push_back({s.elements.at(e).begin, s.End(e)});
  }
  // (In order and merged, as In() looks them up.)
  out = Merged(out);
  // The other groups of the part: the same numbers are the same draw; other
  // numbers are told apart (their statements name another draw, or the
  // draw's own name it and theirs do not, or a box naming the draw holds its
  // numbers and not theirs), and what stands with them in their box is
  // theirs; or the page leaves it in doubt.
  int diversi = 1;
  for (int h = 0; ownNumbers && h < c.identita.gruppi.size(); ++h) {
    const qsizetype start = s.starts.at(h);
    if (h == g || c.fuori.at(h) || !In(dove, start) || In(out, start)) continue;
    if (!c.NumeriDiversi(g, h)) continue;
    const bool told = c.Contraddizione(h) || c.DettaPiuDi(g, h) || (c.InStessa(s.starts.at(g)) && !c.InStessa(start));
    if (!told) {
      ++diversi;
      continue;
    }
    // The largest element around their numbers that does not hold the
    // draw's: the one right under the nearest element around both.
    const int around = s.groupElement.at(h);
    const int both = Around(s.elements, around, s.groupElement.at(g));
    const int box = around < 0 ? -1 : AtDepth(s.elements, around, Depth(s.elements, both) + 1);
    if (box >= 0 && !s.Holds(box, s.starts.at(g))) {
      out.push_back({s.elements.at(box).begin, s.End(box)});
      *regole |= kAltriNumeri;
    }
  }
  if (diversi > 1) return Dubbio(c, DueOPiu(diversi, QStringLiteral("gruppi di numeri diversi")));
  out = Merged(out);

  // Every marker of each kind in the part, its value cut as the rules cut it
  // inside the block the marker opens.
  Reader r(nullptr, nullptr, page.data(), &out);
  qint64 budget = 4 * qint64(s.size) + (qint64(1) << 20);  // the characters the blocks' bounds may look at
  // A block ends where the next block's marker stands, at the latest (of
  // any kind, in any box), and with the stretch it stands in: a value never
  // comes from after it.
  auto blockEnd = [&](qsizetype pos, qsizetype labelEnd, qsizetype labelStart = -1) {
    const qsizetype to = In(dove, pos) ? endOf(dove, pos) : endOf(seguito, pos);
    const auto next = std::upper_bound(s.anyMarker.cbegin(), s.anyMarker.cend(), pos);
    const qsizetype nextMarker = next == s.anyMarker.cend() ? to : *next;
    return std::min({to, nextMarker, FineDelBlocco(s, page, pos, labelEnd, &budget, labelStart)});
  };
  // The rows of a table of draws (two rows or more side by side, each
  // naming its draw and showing its numbers) list the draws: what else a
  // row shows (a jackpot beside the numbers) is the list's, and gives no
  // value, the draw's own row included: its result stands elsewhere.
  Ranges righe;
  {
    QHash<int, int> perTabella;
    for (int h = 0; h < c.identita.gruppi.size(); ++h)
      if (c.riga.at(h)) ++perTabella[s.elements.at(c.Detto(h).last().elemento).parent];
    for (int h = 0; h < c.identita.gruppi.size(); ++h) {
      if (!c.riga.at(h)) continue;
      const int row = c.Detto(h).last().elemento;
      if (perTabella.value(s.elements.at(row).parent) >= 2) righe.push_back({s.elements.at(row).begin, s.End(row)});
    }
    righe = Merged(righe);
  }
  // The markers of a kind in the draw's part; where it has none, in what follows it.
  auto found = [&](int kind) {
    QVector<qsizetype> at;
    for (const Ranges* where : {&dove, &seguito}) {
      for (const qsizetype p : s.markers.at(kind))
        if (In(*where, p) && !In(out, p) && !In(righe, p)) at << p;
      if (!at.isEmpty()) break;
    }
    return at;
  };
  auto summary = [&](qsizetype pos, qsizetype markerSize) {
    const qsizetype end = blockEnd(pos, pos + markerSize);
    return Valore{pos, end, Comparable(r.BlockValue(Span(page, pos, end)))};
  };
  QVector<qsizetype> letture(kLetture, -1), blocchi(kLetture, -1);
  auto settle = [&](int slot, const Valore* v) {
    if (!v) return;
    letture[slot] = v->pos;
    blocchi[slot] = v->fine;
  };
  QVector<Valore> winners, jackpots, totals;
  for (const qsizetype p : found(kTotalWinners)) winners.push_back(summary(p, 13));
  const QVector<qsizetype> blocks = found(kJackpot);
  for (int i = 0; i < blocks.size(); ++i) (i % 2 == 0 ? jackpots : totals).push_back(summary(blocks.at(i), 14));
  int riepiloghi = blocks.size() > 2 && blocks.size() % 2 == 1 ? 2 : 0;
  for (const auto& [valori, slot] : {std::pair(&winners, 0), std::pair(&jackpots, 1), std::pair(&totals, 2)}) {
    int n = 0;
    settle(slot, Scegli(c, *valori, &n));
    riepiloghi = std::max(riepiloghi, n);
  }
  if (riepiloghi > 0) return Dubbio(c, DueOPiu(riepiloghi, QStringLiteral("riepiloghi diversi")));

  QVector<Valore> pools;
  for (const qsizetype p : found(kMontepremi)) {
    // (The block is the row of the whole label the words stand in.)
    qsizetype labelStart = p;
    const qsizetype labelEnd =
        EtichettaDelMontepremi(page, p, std::max(p, WordsEnd(page, p, kMontepremiTotale)), &labelStart);
    const qsizetype end = blockEnd(p, labelEnd, labelStart);
    pools.push_back({p, end, Comparable(r.PoolValue(Span(page, p, end)))});
  }
  int montepremi = 0;
  settle(3, Scegli(c, pools, &montepremi));
  if (montepremi > 0) return Dubbio(c, DueOPiu(montepremi, QStringLiteral("montepremi diversi")));

  // The prize rows: a prize nobody won may be written "-" or left out in one
  // place and 0 in another.
  struct Row {
    int kind;
    int digit;
    Riga riga;
  };
  QVector<Row> rows;
  for (int d = 2; d <= 6; ++d) rows.push_back({kPunti + d - 2, d, Riga::Punti});
  rows.push_back({kJollyRow, 5, Riga::Jolly});
  for (int d = 0; d <= 5; ++d) rows.push_back({kSuperStarRow + d, d, Riga::SuperStar});
  QStringList main, superstar;
  int piu = 0;
  for (int i = 0; i < rows.size(); ++i) {
    const Row& row = rows.at(i);
    QVector<Valore> valori;
    for (const qsizetype p : found(row.kind)) {
      const qsizetype label = LabelEnd(page, p, row.riga);
      const qsizetype end = label < 0 ? p : blockEnd(p, label);
      // (A label that does not end there gives no cells, never the page's first.)
      const auto [quota, vincitori] =
          label < 0 ? std::pair<QStringView, QStringView>() : r.RowCells(Span(page, label, end));
      const QString won = Comparable(vincitori);
      QString prize = Comparable(quota);
      static const QStringList unwon{"", "-", "\u2013", "\u2014", "nd", "n.d."};
      if (won == QLatin1String("0.00") && unwon.contains(prize, Qt::CaseInsensitive)) prize = QStringLiteral("0.00");
      // A row that does not give both its cells is read as it is, and said.
      const bool given = !won.isEmpty() && !prize.isEmpty();
      valori.push_back({p, end, given ? prize + u'|' + won : QString()});
    }
    int n = 0;
    settle(4 + i, Scegli(c, valori, &n));
    if (n == 0) continue;
    piu = std::max(piu, n);
    (row.riga == Riga::SuperStar ? superstar : main) << LabelText(row.digit, row.riga);
  }
  auto table = [&](const QStringList& labels, const QString& whole) {
    if (labels.size() > 1) return DueOPiu(piu, whole);
    return DueOPiu(piu, QStringLiteral("righe dei %1 diverse").arg(labels.first()));
  };
  if (!main.isEmpty()) return Dubbio(c, table(main, QStringLiteral("tabelle dei premi diverse")));
  if (!superstar.isEmpty()) return Dubbio(c, table(superstar, QStringLiteral("tabelle dei premi SuperStar diverse")));

  parte->escluse = out;
  parte->letture = letture;
  parte->blocchi = blocchi;
  return std::nullopt;
}

// The names of a table of rules, in its order.
template <typename Table>
QStringList Nomi(const Table& table) {
  QStringList n;
  for (const auto& r : table) n << QString::fromUtf8(r.nome);
  return n;
}

}  // namespace

const QStringList& RegoleDellaScelta() {
  static const QStringList names = Nomi(kRegole) << QString::fromUtf8(kValoriDiversi);
  return names;
}

const QStringList& RegoleDeiRiquadri() {
  static const QStringList names = Nomi(kRiquadri);
  return names;
}

SceltaNumeri ScegliNumeri(const QString& pagina, const IdentitaPagina& identita, qint64 concorso,
                          const QDate& giorno, bool ultimaDelSito) {
  const Contesto c(pagina, identita, concorso, giorno, ultimaDelSito);
  SceltaNumeri out;
  // What a browser does not show is never read, whatever the verdict.
  if (identita.struttura) {
    out.parte.escluse = identita.struttura->hidden;
    out.parte.nascoste = true;
    out.parte.struttura = identita.struttura;
  }
  out.didascalie = identita.didascalie;
  for (const QString& d : NomiDidascalie(c.didascalie))
    if (!out.didascalie.contains(d)) out.didascalie << d;
  for (const auto& r : kRegole) {
    const std::optional<Verdetto> v = r.regola(c);
    if (!v) continue;
    out.regola = QString::fromUtf8(r.nome);
    out.esito = v->esito;
    out.dichiarazione = v->detto;
    if (v->esito != SceltaNumeri::Esito::Letta) return out;
    if (v->gruppo == -1) return out;  // no group: the page read whole
    // The group read, in its own part of the page (or none, in the part the page names).
    const int g = v->gruppo;
    if (g >= 0) {
      const Candidato& cand = c.candidati.at(g);
      const GruppoNumeri& group = identita.gruppi.at(g);
      out.gruppo = g;
      out.parte.inizio = cand.part < 0 ? 0 : c.s->elements.at(cand.part).begin;
      out.parte.fine = cand.part < 0 ? -1 : c.s->End(cand.part);
      if (const int own = c.ParteDi(group.inizio); own >= 0) {
        out.parte.inizio = c.proprie.at(own).from;
        out.parte.fine = c.proprie.at(own).to;
      }
      out.parte.numeriInizio = group.inizio;
      out.parte.numeriFine = out.parte.fine < 0 ? group.fine
                             : group.fine < 0   ? out.parte.fine
                                                : std::min(group.fine, out.parte.fine);
    } else if (!c.proprie.isEmpty()) {
      out.parte.inizio = c.proprie.first().from;
      out.parte.fine = c.proprie.first().to;
      out.parte.numeriInizio = out.parte.numeriFine = out.parte.inizio;
    } else {
      out.parte.inizio = out.parte.numeriInizio = out.parte.numeriFine = 0;
      out.parte.fine = -1;
    }
    quint8 regole = 0;
    if (const auto dubbio = Valori(c, std::max(g, -1), &out.parte, &regole)) {
      out.regola = QString::fromUtf8(kValoriDiversi);
      out.esito = dubbio->esito;
      out.dichiarazione = dubbio->detto;
      out.gruppo = -1;
    }
    for (const auto& r2 : kRiquadri)
      if ((regole & r2.riquadro) != 0) out.riquadri << QString::fromUtf8(r2.nome);
    return out;
  }
  return out;
}

}  // namespace mPageReader
