// Storing one draw with every statistic derived from it, as one transaction.
#include "DrawStoring.h"

#include <QLocale>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "Log.h"
#include "Motivi.h"
#include "mFunz.h"

namespace mDrawStoring {

namespace {

QVariantList NumberParams(const std::array<qint64, 6>& numbers) {
  QVariantList p;
  for (qint64 n : numbers) p << QVariant::fromValue(n);
  return p;
}

// The row of a statement on the archive that failed: what was not done
// ("Estrazione 63/2026 non salvata") and why, in the player's words; another
// program's lock is said with the one text that asks to close it.
QString Failure(DbSQLite& db, const QString& notDone) {
  if (mDB::Occupato(db)) return notDone + QStringLiteral(" perché ") + mDB::MotivoOccupato() + QStringLiteral(".");
  QString why = motivo::Database(db.ErrorCode, db.ErrorMessage);
  if (why.isEmpty()) why = QStringLiteral("errore del database");
  // A write the disk refused whose rollback SQLite could not finish at once.
  if (db.RipristinoIncompleto())
    return notDone + QStringLiteral(": ") + why +
           QStringLiteral(". L'archivio non è stato riportato com'era: lo farà SQLite alla sua prossima apertura, con "
                          "il file ") +
           QDir::toNativeSeparators(db.FileGiornale()) +
           QStringLiteral(" che gli sta accanto (non cancellarlo né spostarlo). Libera spazio sul disco, poi chiudi e "
                          "riapri Quintora.");
  return notDone + QStringLiteral(": ") + why + QStringLiteral(" (archivio non modificato).") +
         motivo::RimedioSpazio(why);
}

// The prize pool, jackpot, winners and quotas of a draw, as the archive keeps them.
mDB::Montepremi Premi(const DrawValues& v) {
  mDB::Montepremi premi;
  premi.Montepremio = v.montepremi;
  premi.Jackpot = v.jackpot;
  for (size_t c = 0; c < premi.NumWin.size(); ++c) {
    premi.NumWin[c] = v.winners[c];
    premi.Quota[c] = v.quotas[c];
  }
  return premi;
}

// What an operation reports as it goes: each line goes into the result's log
// and into the program's log; Stop ends the operation with an outcome and its
// message, logged as well.
class Report {
 public:
  explicit Report(Result& res) : res_(res) {}
  void Note(const QString& line) const {
    res_.log << line;
    Log::Write(line);
  }
  Result Stop(Outcome outcome, const QString& message) const {
    res_.outcome = outcome;
    res_.message = message;
    Note(message);
    return res_;
  }

 private:
  Result& res_;
};

// The categories a page gives winners for: all but the last two.
constexpr size_t kReadCategories = kCategoryCount - 2;

// Six numbers (ascending) and a Jolly as one key.
quint64 NumbersKey(const std::array<qint64, 6>& numbers, qint64 jolly) {
  quint64 key = 0;
  for (const qint64 n : numbers) key = (key << 7) | (quint64(n) & 0x7f);
  return (key << 7) | (quint64(jolly) & 0x7f);
}

// The winners of every category a page gives as one key; empty when nobody
// won anything (prizes not out yet: no draw to tell by them).
QByteArray WinnersKey(const std::array<qint64, kCategoryCount>& winners) {
  if (std::all_of(winners.begin(), winners.begin() + kReadCategories, [](qint64 w) { return w == 0; })) return {};
  return QByteArray(reinterpret_cast<const char*>(winners.data()), int(kReadCategories * sizeof(qint64)));
}

// The six numbers, Jolly and SuperStar as the player reads them: "3 15 16 44
// 45 90, Jolly 11, SuperStar 4".
QString NumbersSaid(const std::array<qint64, 6>& numbers, qint64 jolly, qint64 superstar) {
  QStringList six;
  for (const qint64 n : numbers) six << QString::number(n);
  QString out = six.join(u' ') + QStringLiteral(", Jolly %1").arg(jolly);
  if (superstar != 0) out += QStringLiteral(", SuperStar %1").arg(superstar);
  return out;
}

// The jackpot, total winners and total won as one key, the amounts in cents
// as the archive keeps them; empty when all three are 0 (prizes not out yet).
QByteArray SummaryKey(const DrawValues& v) {
  if (v.jackpot == 0 && v.totalWinners == 0 && v.totalWon == 0) return {};
  const std::array<qint64, 3> cents{qRound64(v.jackpot * 100), v.totalWinners, qRound64(v.totalWon * 100)};
  return QByteArray(reinterpret_cast<const char*>(cents.data()), int(sizeof cents));
}

quint64 DrawKey(qint64 anno, qint64 concorso) { return (quint64(anno) << 32) | quint32(concorso); }

// The first entry of a bucket that is another draw than (anno, concorso).
template <typename Index, typename Key, typename Entry = typename Index::mapped_type::value_type>
const Entry* Other(const Index& index, const Key& key, qint64 anno, qint64 concorso) {
  const auto it = index.constFind(key);
  if (it == index.cend()) return nullptr;
  for (const Entry& e : *it)
    if (e.draw.anno != anno || e.draw.concorso != concorso) return &e;
  return nullptr;
}

}  // namespace

QString DrawName(qint64 concorso, qint64 anno) { return QStringLiteral("%1/%2").arg(concorso).arg(anno); }

QString NumbersSaid(const DrawValues& v) { return NumbersSaid(v.numbers, v.jolly, v.superstar); }

QString NumbersSaid(const DrawValues& v, const DrawValues& other) {
  // (A SuperStar of 0 is none: said as such beside one that has it.)
  return NumbersSaid(v) + (v.superstar == 0 && other.superstar != 0 ? QStringLiteral(", senza SuperStar") : QString());
}

namespace {

// The stored draws with the values KnownDraws tells them by, `where` choosing them.
QString KnownSelect(const QString& where = {}) {
  QString sql = QStringLiteral(
      "select e.ES01_ANNO, e.ES01_CONCORSO, e.ES01_NUM1, e.ES01_NUM2, e.ES01_NUM3, e.ES01_NUM4, e.ES01_NUM5,\n"
      "  e.ES01_NUM6, e.ES01_NUMJ, e.ES01_NUMSS");
  for (size_t c = 0; c < kReadCategories; ++c)
    sql += QStringLiteral(", p.ES02_NUMWIN_") + QString::fromLatin1(kCategoryKeys[c]).toUpper();
  sql += QStringLiteral(
      ", p.ES02_JACKPOT, i.ES03_NUMTOTWIN, i.ES03_IMPTOTWIN\n"
      "from ES01_ESTRAZIONI e\n"
      "left join ES02_MONTEPREMI p on p.ES02_ANNO = e.ES01_ANNO and p.ES02_CONCORSO = e.ES01_CONCORSO\n"
      "left join ES03_INFO i on i.ES03_ANNO = e.ES01_ANNO and i.ES03_CONCORSO = e.ES01_CONCORSO");
  return sql + where + u';';
}

// One row of KnownSelect.
DrawValues KnownRow(const RecordSet& rs, int r) {
  DrawValues v;
  v.anno = rs.Field(r, 0).IntegerValue();
  v.concorso = rs.Field(r, 1).IntegerValue();
  // Archives written by other versions may keep the numbers in the order drawn.
  for (int i = 0; i < 6; ++i) v.numbers[size_t(i)] = rs.Field(r, 2 + i).IntegerValue();
  std::sort(v.numbers.begin(), v.numbers.end());
  v.jolly = rs.Field(r, 8).IntegerValue();
  v.superstar = rs.Field(r, 9).IntegerValue();
  for (size_t c = 0; c < kReadCategories; ++c) v.winners[c] = rs.Field(r, 10 + int(c)).IntegerValue();
  const int summary = 10 + int(kReadCategories);
  v.jackpot = rs.Field(r, summary).DoubleValue();
  v.totalWinners = rs.Field(r, summary + 1).IntegerValue();
  v.totalWon = rs.Field(r, summary + 2).DoubleValue();
  return v;
}

}  // namespace

bool KnownDraws::Read(DbRef ref) {
  DbSQLite& db = mDB::Resolve(ref);
  const auto rs = db.SQLSelect(KnownSelect());
  byNumbers_.clear();
  byWinners_.clear();
  bySummary_.clear();
  keysOf_.clear();
  read_ = false;
  if (!rs) {
    Log::Write(QStringLiteral("mDrawStoring.KnownDraws.Read - %1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage));
    return false;
  }
  byNumbers_.reserve(rs->RecordCount());
  byWinners_.reserve(rs->RecordCount());
  bySummary_.reserve(rs->RecordCount());
  keysOf_.reserve(rs->RecordCount());
  for (int r = 0; r < rs->RecordCount(); ++r) Add(KnownRow(*rs, r));
  read_ = true;
  return true;
}

void KnownDraws::Add(const DrawValues& v) {
  const Entry e{{v.anno, v.concorso}, v.superstar};
  Keys keys{NumbersKey(v.numbers, v.jolly), WinnersKey(v.winners), SummaryKey(v)};
  byNumbers_[keys.numbers].push_back(e);
  if (!keys.winners.isEmpty()) byWinners_[keys.winners].push_back(e);
  if (!keys.summary.isEmpty()) bySummary_[keys.summary].push_back(e);
  keysOf_.insert(DrawKey(v.anno, v.concorso), std::move(keys));
}

void KnownDraws::Remove(qint64 anno, qint64 concorso) {
  const auto it = keysOf_.constFind(DrawKey(anno, concorso));
  if (it == keysOf_.cend()) return;
  auto drop = [anno, concorso](auto& index, const auto& key) {
    const auto bucket = index.find(key);
    if (bucket == index.end()) return;
    bucket->removeIf([&](const Entry& e) { return e.draw.anno == anno && e.draw.concorso == concorso; });
    if (bucket->isEmpty()) index.erase(bucket);
  };
  drop(byNumbers_, it->numbers);
  if (!it->winners.isEmpty()) drop(byWinners_, it->winners);
  if (!it->summary.isEmpty()) drop(bySummary_, it->summary);
  keysOf_.erase(it);
}

void KnownDraws::Replace(const DrawValues& v) {
  Remove(v.anno, v.concorso);
  Add(v);
}

std::optional<KnownDraws::Draw> KnownDraws::SameNumbers(const DrawValues& v) const {
  const auto it = byNumbers_.constFind(NumbersKey(v.numbers, v.jolly));
  if (it == byNumbers_.cend()) return std::nullopt;
  for (const Entry& e : *it) {
    if (e.draw.anno == v.anno && e.draw.concorso == v.concorso) continue;
    if (e.superstar != 0 && v.superstar != 0 && e.superstar != v.superstar) continue;
    return e.draw;
  }
  return std::nullopt;
}

std::optional<KnownDraws::Draw> KnownDraws::SameWinners(const DrawValues& v) const {
  const QByteArray key = WinnersKey(v.winners);
  if (key.isEmpty()) return std::nullopt;
  if (const Entry* e = Other(byWinners_, key, v.anno, v.concorso)) return e->draw;
  return std::nullopt;
}

std::optional<KnownDraws::Draw> KnownDraws::SameSummary(const DrawValues& v) const {
  const QByteArray key = SummaryKey(v);
  if (key.isEmpty()) return std::nullopt;
  if (const Entry* e = Other(bySummary_, key, v.anno, v.concorso)) return e->draw;
  return std::nullopt;
}

std::optional<std::array<RankPositions, 6>> LookupRankPositions(const std::array<qint64, 6>& numbers,
                                                                DbRef ref) {
  // Both rankings over every row of ST03_NUMBERS, read in one pass; ties on
  // the key go by number ascending, and a number without a last output comes
  // before every dated one.
  static const QString sql = QStringLiteral(
      "select ST03_NUMBER, RIT_POS, FREQ_POS from (\n"
      "  select ST03_NUMBER,\n"
      "    row_number() over (order by ST03_LAST asc, ST03_NUMBER asc) as RIT_POS,\n"
      "    row_number() over (order by ST03_COUNT desc, ST03_NUMBER asc) as FREQ_POS\n"
      "  from ST03_NUMBERS)\n"
      "where ST03_NUMBER in (?, ?, ?, ?, ?, ?);");
  DbSQLite& db = mDB::Resolve(ref);
  auto rs = db.SQLSelect(sql, NumberParams(numbers));
  if (!rs) {
    Log::Write(QStringLiteral("mDrawStoring.LookupRankPositions - %1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage));
    return std::nullopt;
  }
  std::array<RankPositions, 6> out{};
  for (int r = 0; r < rs->RecordCount(); ++r) {
    const qint64 n = rs->Field(r, QStringLiteral("ST03_NUMBER")).IntegerValue();
    for (size_t i = 0; i < 6; ++i) {
      if (numbers[i] == n) {
        out[i].ritardo = rs->Field(r, QStringLiteral("RIT_POS")).IntegerValue();
        out[i].frequenza = rs->Field(r, QStringLiteral("FREQ_POS")).IntegerValue();
      }
    }
  }
  return out;
}

std::optional<QVector<DelayRow>> CompletedDelays(qint64 anno, qint64 concorso, const std::array<qint64, 6>& numbers,
                                                 DbRef ref) {
  // The previous output of each number is its last output in ST03_NUMBERS as
  // long as the new draw is not counted there yet; the delay is the count of
  // stored draws strictly between that draw and the new one (a range of the
  // primary key of ES01_ESTRAZIONI). A number that never came out before has
  // waited through every earlier draw: its delay is their count.
  static const QString sql = QStringLiteral(
      "select d.NUMERO,\n"
      "  case when ifnull(s.ST03_COUNT, 0) = 0 then\n"
      "    (select count(*) from ES01_ESTRAZIONI e\n"
      "      where (e.ES01_ANNO, e.ES01_CONCORSO) < (?1, ?2))\n"
      "  else\n"
      "    (select count(*) from ES01_ESTRAZIONI e\n"
      "      where (e.ES01_ANNO, e.ES01_CONCORSO) > (s.ST03_LAST_ANNO, s.ST03_LAST_CONCORSO)\n"
      "        and (e.ES01_ANNO, e.ES01_CONCORSO) < (?1, ?2))\n"
      "  end as RITARDO\n"
      "from (select ?3 as NUMERO union select ?4 union select ?5 union select ?6 union select ?7 union select ?8) d\n"
      "left join ST03_NUMBERS s on s.ST03_NUMBER = d.NUMERO\n"
      "where d.NUMERO between 1 and 90\n"
      "order by d.NUMERO;");
  DbSQLite& db = mDB::Resolve(ref);
  QVariantList params{QVariant::fromValue(anno), QVariant::fromValue(concorso)};
  params << NumberParams(numbers);
  auto rs = db.SQLSelect(sql, params);
  if (!rs) {
    Log::Write(QStringLiteral("mDrawStoring.CompletedDelays - %1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage));
    return std::nullopt;
  }
  QVector<DelayRow> out;
  for (int r = 0; r < rs->RecordCount(); ++r)
    out.push_back({rs->Field(r, QStringLiteral("NUMERO")).IntegerValue(),
                   rs->Field(r, QStringLiteral("RITARDO")).IntegerValue()});
  return out;
}

std::optional<bool> DelayHistoryComplete(DbRef ref, QString* error) {
  DbSQLite& db = mDB::Resolve(ref);
  auto rs = db.SQLSelect(QStringLiteral("select (select count(*) from ST05_NUM_RITARDI) as RIGHE,\n"
                                        "  6 * (select count(*) from ES01_ESTRAZIONI) as ATTESE;"));
  if (!rs || rs->RecordCount() == 0) {
    const QString why = QStringLiteral("mDrawStoring.DelayHistoryComplete - %1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage);
    if (error) *error = why;
    else Log::Write(why);
    return std::nullopt;
  }
  return rs->Field(0, QStringLiteral("RIGHE")).IntegerValue() == rs->Field(0, QStringLiteral("ATTESE")).IntegerValue();
}

bool RebuildDelayHistory(DbRef ref) {
  // Draws numbered 0, 1, ... in archive order; each drawn number's delay is the
  // distance to its previous output less one, or its draw's number when none.
  static const QString sql = QStringLiteral(
      "with D as (\n"
      "  select row_number() over (order by ES01_ANNO, ES01_CONCORSO) - 1 as I,\n"
      "    ES01_NUM1, ES01_NUM2, ES01_NUM3, ES01_NUM4, ES01_NUM5, ES01_NUM6\n"
      "  from ES01_ESTRAZIONI),\n"
      "U as (\n"
      "  select I, ES01_NUM1 as N from D union select I, ES01_NUM2 from D union select I, ES01_NUM3 from D\n"
      "  union select I, ES01_NUM4 from D union select I, ES01_NUM5 from D union select I, ES01_NUM6 from D),\n"
      "R as (\n"
      "  select I, N, I - ifnull(lag(I) over (partition by N order by I), -1) - 1 as RIT\n"
      "  from U where N between 1 and 90)\n"
      "insert into ST05_NUM_RITARDI (ST05_NUMBER, ST05_RITARDO)\n"
      "select N, RIT from R order by I, N;");
  DbSQLite& db = mDB::Resolve(ref);
  Transaction tx(mDB::Resolve(ref));
  bool ok = tx.Active();
  if (ok) {
    db.SQLExecute(QStringLiteral("delete from ST05_NUM_RITARDI;\n"
                                 "update sqlite_sequence set seq = 0 where name = 'ST05_NUM_RITARDI';"));
    ok = !db.Error;
  }
  if (ok) {
    db.SQLExecute(sql);
    ok = !db.Error;
  }
  if (!ok) {
    Log::Write(QStringLiteral("mDrawStoring.RebuildDelayHistory - %1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage));
    tx.Rollback();
    return false;
  }
  if (!tx.Commit()) return false;
  Log::Write(QStringLiteral("Storico dei ritardi ricostruito: %1 righe").arg(db.Changes()));
  return true;
}

namespace {

// What a page shows of a stored draw, in the words of a refusal ("i
// numeri"), and that draw; its numbers looked at only with `numbers`.
std::optional<StessiValori> SameAsStored(const KnownDraws& draws, const DrawValues& v, bool numbers = true) {
  return StessiValoriDi(draws, v, numbers);
}

// Whether the stored draw a page shows again holds, of the kind the page
// shows, values the program did not ship: the reference copy beside the
// working archive lacks the draw, or holds other values of that kind. Such a
// draw was stored (or changed) by an earlier update, and it is the one in
// doubt: the page may be right. False when the reference copy cannot be read.
bool StoredByAnUpdate(DbSQLite& db, const StessiValori& same) {
  if (db.DatabaseFile.isEmpty()) return false;
  const QFileInfo working(db.DatabaseFile);
  const QString file = working.dir().filePath(QStringLiteral("Quintora_ini.s3db"));
  if (!QFileInfo::exists(file) || QFileInfo(file) == working) return false;
  const QString where = QStringLiteral("\nwhere e.ES01_ANNO = ? and e.ES01_CONCORSO = ?");
  const QVariantList key{QVariant::fromValue(same.draw.anno), QVariant::fromValue(same.draw.concorso)};
  const auto stored = db.SQLSelect(KnownSelect(where), key);
  if (!stored || stored->RecordCount() == 0) return false;
  DbSQLite reference(file);
  if (!reference.ConnectForWorker(true)) return false;
  const auto shipped = reference.SQLSelect(KnownSelect(where), key);
  if (!shipped) return false;
  if (shipped->RecordCount() == 0) return true;
  return ValoriDiversi(same.genere, KnownRow(*stored, 0), KnownRow(*shipped, 0));
}

// How a refusal names the stored draw a page shows again: "dell'estrazione
// 62/2026, già in archivio", or, when an earlier update stored it, as the one
// in doubt.
QString StoredDrawSaid(const StessiValori& same, bool byAnUpdate) {
  const QString name = DrawName(same.draw.concorso, same.draw.anno);
  if (byAnUpdate)
    return QStringLiteral("dell'estrazione %1, salvata da un aggiornamento precedente: in dubbio è l'estrazione %1 "
                          "in archivio")
        .arg(name);
  return QStringLiteral("dell'estrazione %1, già in archivio").arg(name);
}

// What a page shows that another page of the same catch-up gives its own
// draw, and that draw.
std::optional<StessiValori> SameAsAnotherPage(const KnownDraws* pages, const DrawValues& v) {
  if (!pages) return std::nullopt;
  return StessiValoriDi(*pages, v);
}

}  // namespace

std::optional<StessiValori> StessiValoriDi(const KnownDraws& draws, const DrawValues& v, bool numeri) {
  if (numeri)
    if (const auto d = draws.SameNumbers(v)) return StessiValori{Genere::Numeri, *d};
  if (const auto d = draws.SameWinners(v)) return StessiValori{Genere::Vincitori, *d};
  if (const auto d = draws.SameSummary(v)) return StessiValori{Genere::Riepilogo, *d};
  return std::nullopt;
}

QString ValoriDi(Genere genere) {
  switch (genere) {
    case Genere::Numeri:
      return QStringLiteral("i numeri");
    case Genere::Vincitori:
      return QStringLiteral("i vincitori");
    case Genere::Riepilogo:
      break;
  }
  return QStringLiteral("il riepilogo (jackpot, vincitori e totale vinto)");
}

QString GliStessi(Genere genere) {
  const QString what = ValoriDi(genere);
  return what.startsWith(QLatin1String("il ")) ? QStringLiteral("lo stesso ") + what.mid(3)
                                                : QStringLiteral("gli stessi ") + what.mid(2);
}

namespace {
// Amounts and counts as the rows write them, whatever the desktop's locale.
const QLocale& Italiano() {
  static const QLocale it(QLocale::Italian, QLocale::Italy);
  return it;
}
}  // namespace

QString ImportoDetto(double euro) { return QStringLiteral("€ ") + Italiano().toString(euro, 'f', 2); }

QString ConteggioDetto(qint64 n) { return Italiano().toString(n); }

QStringList Cambi(const DrawValues& nuovi, const DrawValues& vecchi, const QString& dove, bool montepremi) {
  QStringList out;
  auto cents = [](double x) { return qRound64(x * 100); };
  auto detto = [&out, &dove](const QString& cosa, const QString& nuovo, const QString& vecchio) {
    out << QStringLiteral("%1 %2 (%3: %4)").arg(cosa, nuovo, dove, vecchio);
  };
  if (NumeriDiversi(nuovi, vecchi))
    detto(QStringLiteral("i numeri"), NumbersSaid(nuovi, vecchi), NumbersSaid(vecchi, nuovi));
  if (nuovi.data != vecchi.data)
    detto(QStringLiteral("la data"), nuovi.data.toString(QStringLiteral("dd/MM/yyyy")),
          vecchi.data.toString(QStringLiteral("dd/MM/yyyy")));
  if (montepremi && cents(nuovi.montepremi) != cents(vecchi.montepremi))
    detto(QStringLiteral("il montepremi"), ImportoDetto(nuovi.montepremi), ImportoDetto(vecchi.montepremi));
  if (cents(nuovi.jackpot) != cents(vecchi.jackpot))
    detto(QStringLiteral("il jackpot"), ImportoDetto(nuovi.jackpot), ImportoDetto(vecchi.jackpot));
  if (nuovi.totalWinners != vecchi.totalWinners)
    detto(QStringLiteral("il numero totale dei vincitori"), ConteggioDetto(nuovi.totalWinners), ConteggioDetto(vecchi.totalWinners));
  if (cents(nuovi.totalWon) != cents(vecchi.totalWon))
    detto(QStringLiteral("l'importo totale delle vincite"), ImportoDetto(nuovi.totalWon), ImportoDetto(vecchi.totalWon));
  for (size_t c = 0; c < size_t(kCategoryCount); ++c) {
    if (nuovi.winners[c] == vecchi.winners[c] && cents(nuovi.quotas[c]) == cents(vecchi.quotas[c])) continue;
    const QString k = QString::fromLatin1(kCategoryKeys[c]);
    // (The two categories no page gives are named as the archive's columns.)
    const QString nome = c < kReadCategories ? NomeValore(QStringLiteral("vincitori_") + k).mid(10)
                         : k == QLatin1String("6ss")  ? QStringLiteral("dei 6 punti + SuperStar")
                                                      : QStringLiteral("del 5+1 + SuperStar");
    if (nuovi.winners[c] != vecchi.winners[c])
      detto(QStringLiteral("i vincitori ") + nome, ConteggioDetto(nuovi.winners[c]), ConteggioDetto(vecchi.winners[c]));
    if (cents(nuovi.quotas[c]) != cents(vecchi.quotas[c]))
      detto(QStringLiteral("la quota ") + nome, ImportoDetto(nuovi.quotas[c]), ImportoDetto(vecchi.quotas[c]));
  }
  if (nuovi.youtube != vecchi.youtube)
    detto(QStringLiteral("il riferimento del video"), QStringLiteral("\"%1\"").arg(ShownValue(nuovi.youtube)),
          QStringLiteral("\"%1\"").arg(ShownValue(vecchi.youtube)));
  return out;
}

QString Elenco(QStringList parti) {
  if (parti.isEmpty()) return {};
  const QString ultima = parti.takeLast();
  return parti.isEmpty() ? ultima : parti.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultima;
}

QString ElencoBreve(const QStringList& parti, int quanti) {
  QStringList detti = parti.mid(0, quanti);
  if (parti.size() > quanti) detti << QStringLiteral("altri %1 valori").arg(parti.size() - quanti);
  return Elenco(detti);
}

bool TuttiUguali(const DrawValues& a, const DrawValues& b) {
  // The one comparison: what Cambi says, it sees.
  return a.anno == b.anno && a.concorso == b.concorso && Cambi(a, b, QString()).isEmpty();
}

bool NumeriDiversi(const DrawValues& a, const DrawValues& b) {
  return a.numbers != b.numbers || a.jolly != b.jolly || a.superstar != b.superstar;
}

bool ValoriDiversi(Genere genere, const DrawValues& a, const DrawValues& b) {
  switch (genere) {
    case Genere::Numeri:
      return NumeriDiversi(a, b);
    case Genere::Vincitori:
      return !std::equal(a.winners.begin(), a.winners.begin() + kReadCategories, b.winners.begin());
    case Genere::Riepilogo:
      break;
  }
  return SummaryKey(a) != SummaryKey(b);
}

namespace {

// The checks of StoreDraw, in its order, nothing written: the draw's values
// when it may be stored; otherwise none, with `res` ended (its outcome and
// message said).
std::optional<DrawValues> CheckToStore(const DetailDictionary& detail, const Options& options, DbRef ref,
                                       Result& res, const Report& report) {
  DbSQLite& db = mDB::Resolve(ref);
  QString why;
  auto values = ReadDetail(detail, options.amounts, &why, options.impossibili);
  if (!values) {
    // Named by the number and year it was looked for with, when they are numbers.
    const auto concorso = PlainWholeNumber(detail.value(QStringLiteral("concorso")));
    const auto anno = PlainWholeNumber(detail.value(QStringLiteral("anno")));
    const QString name = concorso && anno ? DrawName(*concorso, *anno)
                         : options.syncAnno > 0 ? DrawName(options.syncConcorso, options.syncAnno)
                                                : QString();
    report.Stop(Outcome::Refused,
                (name.isEmpty() ? QStringLiteral("Estrazione non salvata. ")
                                : QStringLiteral("Estrazione %1 non salvata. ").arg(name)) +
                    why);
    return std::nullopt;
  }
  const DrawValues& v = *values;
  res.values = v;
  const QString name = DrawName(v.concorso, v.anno);
  auto stop = [&report](Outcome outcome, const QString& message) {
    report.Stop(outcome, message);
    return std::nullopt;
  };

  // The newest stored draw: this draw must come after it, by year and number
  // and by date, since every derived value (ranking positions, delays, last
  // outputs, running totals) follows the order of the draws.
  auto newest = db.SQLSelect(QStringLiteral("select ES01_ANNO, ES01_CONCORSO, ES01_DATA\n"
                                            "from ES01_ESTRAZIONI\n"
                                            "order by ES01_ANNO desc, ES01_CONCORSO desc\n"
                                            "limit 1;"));
  auto same = newest ? db.SQLSelect(QStringLiteral("select 1 from ES01_ESTRAZIONI\n"
                                                   "where ES01_ANNO = ? and ES01_CONCORSO = ?;"),
                                    {QVariant::fromValue(v.anno), QVariant::fromValue(v.concorso)})
                     : std::nullopt;
  if (!newest || !same) {
    Log::Write(QStringLiteral("mDrawStoring.StoreDraw - %1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage));
    return stop(Outcome::Failed, Failure(db, QStringLiteral("Estrazione %1 non salvata").arg(name)));
  }
  if (same->RecordCount() > 0)
    return stop(Outcome::AlreadyStored,
                QStringLiteral("Estrazione %1 già presente in archivio: nessuna modifica.").arg(name));
  // (In a catch-up checked before it is stored, the draw before it is the one it follows.)
  if (options.dopo || newest->RecordCount() > 0) {
    const qint64 a = options.dopo ? options.dopo->anno : newest->Field(0, QStringLiteral("ES01_ANNO")).IntegerValue();
    const qint64 c =
        options.dopo ? options.dopo->concorso : newest->Field(0, QStringLiteral("ES01_CONCORSO")).IntegerValue();
    const QDate d = options.dopo ? options.dopo->data
                                 : QDate::fromString(newest->Field(0, QStringLiteral("ES01_DATA")).StringValue().left(10),
                                                     Qt::ISODate);
    // The draw it follows, as the refusals name it.
    const QString before = options.dopo ? QStringLiteral("l'estrazione che la precede") : QStringLiteral("l'ultima in archivio");
    // (A draw the archive holds, stored again, keeps its year and date as stored.)
    const bool comeSalvata = options.impossibili != nullptr;
    if (v.anno > a + 1 && !comeSalvata)
      return stop(Outcome::Refused, QStringLiteral("Estrazione %4 non salvata. Anno dell'estrazione non valido: %1 "
                                                   "(%3 è del %2).")
                                        .arg(v.anno)
                                        .arg(a)
                                        .arg(before, name));
    if (a > v.anno || (a == v.anno && c >= v.concorso))
      return stop(Outcome::Refused, QStringLiteral("Estrazione %1 precedente al%3 (%2): non salvata.")
                                        .arg(name, DrawName(c, a), before));
    if (d.isValid() && v.data <= d && !comeSalvata)
      return stop(Outcome::Refused,
                  QStringLiteral("Estrazione %1 non salvata. Data dell'estrazione non valida: %2 non è successiva "
                                 "al %3 del%5 (%4).")
                      .arg(name, mFunz::LongEuropeanDate(v.data, QStringLiteral("/")),
                           mFunz::LongEuropeanDate(d, QStringLiteral("/")), DrawName(c, a), before));
  } else if (v.anno > QDate::currentDate().year() + 1) {
    return stop(Outcome::Refused,
                QStringLiteral("Estrazione %1 non salvata. Anno dell'estrazione non valido: %2.").arg(name).arg(v.anno));
  }

  // Nor does a draw come from the future.
  if (options.oggi) {
    const QDate today = options.oggi->isValid() ? *options.oggi : QDate::currentDate();
    if (v.data > today)
      return stop(Outcome::Refused, QStringLiteral("Estrazione %1 non salvata: data del %2 successiva a oggi.")
                                        .arg(name, mFunz::LongEuropeanDate(v.data, QStringLiteral("/"))));
  }

  // Nor does it show the values of a draw already stored: the page is that
  // draw's, whatever it says of itself and however it is laid out.
  KnownDraws ownRead;
  KnownDraws& known = options.known ? *options.known : ownRead;
  if (!known.IsRead() && !known.Read(ref))
    return stop(Outcome::Failed, Failure(db, QStringLiteral("Estrazione %1 non salvata").arg(name)));
  // (A draw the archive holds, stored again, is kept as it is stored, even
  // with values an earlier build let it share with another.)
  if (options.impossibili) return values;
  if (const auto same = SameAsStored(known, v)) {
    res.archivio = Result::InArchivio{*same, StoredByAnUpdate(db, *same)};
    return stop(Outcome::Refused, QStringLiteral("Estrazione %1 non salvata: la pagina mostra %2 %3.")
                                      .arg(name, ValoriDi(same->genere), StoredDrawSaid(*same, res.archivio->daAggiornamento)));
  }

  // Nor those another page of the same catch-up gives its own draw: one of
  // the two pages is another draw's, and neither can be believed.
  if (const auto same = SameAsAnotherPage(options.pages, v)) {
    res.contradicted = true;
    return stop(Outcome::Refused, QStringLiteral("Estrazione %1 non salvata: la pagina mostra %2 della pagina "
                                                 "dell'estrazione %3.")
                                      .arg(name, GliStessi(same->genere), DrawName(same->draw.concorso, same->draw.anno)));
  }
  return values;
}

}  // namespace

Result CheckDraw(const DetailDictionary& detail, const Options& options, DbRef ref) {
  Result res;
  const Report report(res);
  if (CheckToStore(detail, options, ref, res, report)) res.outcome = Outcome::Accepted;
  return res;
}

Result StoreDraw(const DetailDictionary& detail, const Options& options, DbRef ref) {
  Result res;
  DbSQLite& db = mDB::Resolve(ref);
  const Report report(res);

  report.Note(QStringLiteral("Sincronizzo estrazione - INI..."));
  auto values = CheckToStore(detail, options, ref, res, report);
  if (!values) return res;
  // The stored totals count the stored categories (checked above as the
  // page shows them); a draw kept as stored keeps its own.
  if (!options.impossibili) ContaTotali(*values);
  const DrawValues& v = *values;
  const QString name = DrawName(v.concorso, v.anno);

  const std::optional<QDate> data = v.data;
  const qint64 syncAnno = options.syncAnno > 0 ? options.syncAnno : v.anno;
  const qint64 syncConcorso = options.syncAnno > 0 ? options.syncConcorso : v.concorso;

  const mDB::Montepremi premi = Premi(v);

  Transaction tx(mDB::Resolve(ref));
  bool ok = tx.Active();
  const auto& n = v.numbers;
  ok = ok && mDB::Insert_ES01(v.anno, v.concorso, data, n[0], n[1], n[2], n[3], n[4], n[5], v.jolly, v.superstar, ref);
  ok = ok && mDB::Insert_ES02(v.anno, v.concorso, data, premi, ref);
  ok = ok && mDB::Insert_ES03(v.anno, v.concorso, data, v.totalWinners, v.totalWon, v.youtube, ref);

  // Positions and delays as they stand before the draw is counted.
  res.stats = mDB::CalcolaStatistiche(n);
  std::optional<std::array<RankPositions, 6>> pos;
  std::optional<QVector<DelayRow>> delays;
  if (ok) {
    pos = LookupRankPositions(n, ref);
    delays = CompletedDelays(v.anno, v.concorso, n, ref);
    ok = pos && delays;
  }
  if (ok) {
    for (size_t i = 0; i < 6; ++i) {
      res.stats.RitPos[i] = (*pos)[i].ritardo;
      res.stats.FreqPos[i] = (*pos)[i].frequenza;
    }
    res.delays = *delays;
  }
  ok = ok && mDB::Insert_ES04(v.anno, v.concorso, data, res.stats, ref);

  // Running totals, then their sums and distances, all draws then the year.
  ok = ok && mDB::Update_ST01_Totali(res.stats, ref);
  ok = ok && mDB::Update_ST01_SOMME(ref);
  ok = ok && mDB::Update_ST02_Totali(v.anno, res.stats, ref);
  ok = ok && mDB::Update_ST02_SOMME(v.anno, ref);

  // Per-number rows over all years, then within the year.
  for (size_t i = 0; ok && i < 6; ++i) ok = mDB::Update_ST03_Uscita(n[i], v.anno, v.concorso, data, ref);
  for (size_t i = 0; ok && i < 6; ++i) ok = mDB::Update_ST04_Uscita(v.anno, n[i], v.concorso, data, ref);

  // Delay history, by number ascending.
  for (int i = 0; ok && i < res.delays.size(); ++i)
    ok = mDB::Insert_ST05(res.delays[i].number, res.delays[i].ritardo, ref);

  // A draw whose page did not show it whole waits for one that does.
  if (options.incompleta) ok = ok && SegnaIncompleta(v.anno, v.concorso, ref);

  // Last, the synchronisation row.
  ok = ok && mDB::Update_UP01(syncAnno, syncConcorso, ref);

  ok = ok && tx.Commit();
  if (!ok) {
    const QString err = QStringLiteral("%1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage.trimmed());
    // Rolled back before it is told: the row says whether the archive is as it was.
    tx.Rollback();
    const QString message = Failure(db, QStringLiteral("Estrazione %1 non salvata").arg(name));
    Log::Write(QStringLiteral("wSync.tmrSync5.Dett.Action - Error: ") + err);
    return report.Stop(Outcome::Failed, message);
  }

  res.outcome = Outcome::Stored;
  if (options.known) options.known->Add(v);
  report.Note(QStringLiteral("Sincronizzo estrazione - END."));
  return res;
}

namespace {

// The checks of UpdatePrizes, in its order, nothing written: the page's
// values, named as the stored draw (anno, concorso) and with its stored
// numbers, when they may be written; otherwise none, with `res` ended.
std::optional<DrawValues> CheckToRewrite(const DetailDictionary& detail, qint64 anno, qint64 concorso, DbRef ref,
                                         KnownDraws* known, const KnownDraws* pages, bool completa, Result& res,
                                         const Report& report) {
  DbSQLite& db = mDB::Resolve(ref);
  const QString name = DrawName(concorso, anno);
  auto stop = [&report](Outcome outcome, const QString& message) {
    report.Stop(outcome, message);
    return std::nullopt;
  };

  QString why;
  auto values = ReadDetail(detail, Amounts::AsPublished, &why);
  if (!values)
    return stop(Outcome::Refused, QStringLiteral("Premi dell'estrazione %1 non aggiornati. ").arg(name) + why);
  const DrawValues& v = *values;
  res.values = v;

  auto stored = db.SQLSelect(QStringLiteral("select ES01_DATA, ES01_NUM1, ES01_NUM2, ES01_NUM3, ES01_NUM4, ES01_NUM5,\n"
                                            "  ES01_NUM6, ES01_NUMJ, ES01_NUMSS\n"
                                            "from ES01_ESTRAZIONI\n"
                                            "where ES01_ANNO = ? and ES01_CONCORSO = ?;"),
                             {QVariant::fromValue(anno), QVariant::fromValue(concorso)});
  if (!stored) {
    Log::Write(QStringLiteral("mDrawStoring.UpdatePrizes - %1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage));
    return stop(Outcome::Failed, Failure(db, QStringLiteral("Premi dell'estrazione %1 non aggiornati").arg(name)));
  }
  if (stored->RecordCount() == 0)
    return stop(Outcome::Refused,
                QStringLiteral("Estrazione %1 non presente in archivio: premi non aggiornati.").arg(name));
  const QDate date = QDate::fromString(stored->Field(0, QStringLiteral("ES01_DATA")).StringValue().left(10), Qt::ISODate);
  if (v.anno != anno || v.data != date)
    return stop(Outcome::Refused,
                QStringLiteral("La pagina letta non è quella dell'estrazione %1 del %2: premi non aggiornati.")
                    .arg(name, mFunz::LongEuropeanDate(date, QStringLiteral("/"))));

  // The prizes are written under the draw's own numbers only: a page that
  // shows other numbers (another draw's, whatever it says of itself) keeps
  // the stored prizes, and so does one that shows another stored draw's
  // winners or summary.
  DrawValues own;
  for (int i = 0; i < 6; ++i) own.numbers[size_t(i)] = stored->Field(0, 1 + i).IntegerValue();
  std::sort(own.numbers.begin(), own.numbers.end());
  own.jolly = stored->Field(0, 7).IntegerValue();
  own.superstar = stored->Field(0, 8).IntegerValue();
  const bool sameNumbers = !NumeriDiversi(v, own);
  KnownDraws ownRead;
  KnownDraws& draws = known ? *known : ownRead;
  if (!draws.IsRead() && !draws.Read(ref))
    return stop(Outcome::Failed, Failure(db, QStringLiteral("Premi dell'estrazione %1 non aggiornati").arg(name)));
  DrawValues asStored = v;
  asStored.anno = anno;
  asStored.concorso = concorso;
  auto inArchive = [&](const StessiValori& same) {
    res.archivio = Result::InArchivio{same, StoredByAnUpdate(db, same)};
    return stop(Outcome::Refused, QStringLiteral("Premi dell'estrazione %1 non aggiornati: la pagina mostra %2 %3; "
                                                 "restano quelli in archivio.")
                                      .arg(name, ValoriDi(same.genere), StoredDrawSaid(same, res.archivio->daAggiornamento)));
  };
  if (!sameNumbers) {
    if (const auto same = draws.SameNumbers(asStored)) return inArchive({Genere::Numeri, *same});
    // Its own page now shows other numbers than were stored for it: the
    // stored ones may be what an earlier update read wrong.
    const StessiValori propri{Genere::Numeri, KnownDraws::Draw{anno, concorso}};
    res.archivio = Result::InArchivio{propri, StoredByAnUpdate(db, propri)};
    return stop(Outcome::Refused,
                QStringLiteral("Premi dell'estrazione %1 non aggiornati: la pagina mostra i numeri %2, ma in "
                               "archivio l'estrazione ha %3; restano i premi in archivio.")
                    .arg(name, NumbersSaid(v, own), NumbersSaid(own, v)));
  }
  if (const auto same = SameAsStored(draws, asStored, false)) return inArchive(*same);

  // The prizes stored, every column the write would change.
  QString sql = QStringLiteral("select p.ES02_MONTEPREMIO, p.ES02_JACKPOT, i.ES03_NUMTOTWIN, i.ES03_IMPTOTWIN, "
                               "i.ES03_YOUTUBE");
  for (const char* c : mDB::kCategorie)
    sql += QStringLiteral(", p.ES02_NUMWIN_%1, p.ES02_QUOTA_%1").arg(QLatin1String(c));
  sql += QStringLiteral("\nfrom ES02_MONTEPREMI p join ES03_INFO i on i.ES03_ANNO = p.ES02_ANNO and "
                        "i.ES03_CONCORSO = p.ES02_CONCORSO\nwhere p.ES02_ANNO = ? and p.ES02_CONCORSO = ?;");
  const auto prizes = db.SQLSelect(sql, {QVariant::fromValue(anno), QVariant::fromValue(concorso)});
  if (!prizes) {
    Log::Write(QStringLiteral("mDrawStoring.UpdatePrizes - %1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage));
    return stop(Outcome::Failed, Failure(db, QStringLiteral("Premi dell'estrazione %1 non aggiornati").arg(name)));
  }
  std::optional<DrawValues> inArchivio;
  if (prizes->RecordCount() == 1) {
    inArchivio = asStored;
    inArchivio->montepremi = prizes->Field(0, 0).DoubleValue();
    inArchivio->jackpot = prizes->Field(0, 1).DoubleValue();
    inArchivio->totalWinners = prizes->Field(0, 2).IntegerValue();
    inArchivio->totalWon = prizes->Field(0, 3).DoubleValue();
    inArchivio->youtube = prizes->Field(0, 4).StringValue();
    for (size_t c = 0; c < size_t(kCategoryCount); ++c) {
      inArchivio->winners[c] = prizes->Field(0, 5 + 2 * int(c)).IntegerValue();
      inArchivio->quotas[c] = prizes->Field(0, 6 + 2 * int(c)).DoubleValue();
    }
  }

  // A page that shows no prizes yet (minutes after its draw) has none to
  // give, whatever its jackpot and prize pool say: the stored ones stay.
  if (PremiNonPubblicati(v))
    return stop(Outcome::Refused, SenzaPremi(concorso, anno, inArchivio && !PremiNonPubblicati(*inArchivio)));

  // Nor are they written from a page whose values another page of the same
  // catch-up gives its own draw: the two pages contradict each other.
  if (const auto same = SameAsAnotherPage(pages, asStored)) {
    res.contradicted = true;
    return stop(Outcome::Refused, QStringLiteral("Premi dell'estrazione %1 non aggiornati: la pagina mostra %2 della "
                                                 "pagina dell'estrazione %3; restano quelli in archivio.")
                                      .arg(name, GliStessi(same->genere), DrawName(same->draw.concorso, same->draw.anno)));
  }
  // The draw as it will be stored: its own numbers, the page's prizes; what
  // the page shows empty where the archive has a value (a category with
  // winners, unless the page is complete; a prize pool, a jackpot) is not
  // out yet on the page, and stays as stored; the totals count the
  // categories so put together.
  asStored.numbers = own.numbers;
  asStored.jolly = own.jolly;
  asStored.superstar = own.superstar;
  if (inArchivio) {
    res.tenute = ValoriNonMostrati(asStored, *inArchivio, completa);
    TieniNonMostrati(asStored, *inArchivio, res.tenute);
  } else {
    ContaTotali(asStored);
  }
  res.values = asStored;

  // Whether the write changes what is stored: every column it writes, the
  // amounts to the cent as the archive keeps them, compared as every other
  // reading of a draw with itself is (Cambi).
  res.cambia = !inArchivio || !Cambi(asStored, *inArchivio, QString()).isEmpty();
  return asStored;
}

}  // namespace

Result CheckPrizes(const DetailDictionary& detail, qint64 anno, qint64 concorso, DbRef ref, KnownDraws* known,
                   const KnownDraws* pages, bool completa) {
  Result res;
  const Report report(res);
  if (CheckToRewrite(detail, anno, concorso, ref, known, pages, completa, res, report))
    res.outcome = Outcome::Accepted;
  return res;
}

Result UpdatePrizes(const DetailDictionary& detail, qint64 anno, qint64 concorso, DbRef ref, KnownDraws* known,
                    const KnownDraws* pages, bool completa) {
  Result res;
  DbSQLite& db = mDB::Resolve(ref);
  const Report report(res);
  const QString name = DrawName(concorso, anno);
  report.Note(QStringLiteral("Aggiorno ultima estrazione - INI..."));
  const auto values = CheckToRewrite(detail, anno, concorso, ref, known, pages, completa, res, report);
  if (!values) return res;
  const DrawValues& v = *values;

  const mDB::Montepremi premi = Premi(v);
  const std::optional<QDate> data = v.data;
  Transaction tx(mDB::Resolve(ref));
  bool ok = tx.Active();
  ok = ok && mDB::Update_ES02(anno, concorso, data, premi, ref);
  ok = ok && mDB::Update_ES03(anno, concorso, data, v.totalWinners, v.totalWon, v.youtube, ref);
  // (A page that shows the draw whole: it waits for no other.)
  if (completa) ok = ok && TogliIncompleta(anno, concorso, ref);
  ok = ok && tx.Commit();
  if (!ok) {
    const QString err = QStringLiteral("%1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage.trimmed());
    tx.Rollback();
    const QString message = Failure(db, QStringLiteral("Premi dell'estrazione %1 non aggiornati").arg(name));
    Log::Write(QStringLiteral("wSync.tmrSync3.UpdLastDett.Action - Error: ") + err);
    return report.Stop(Outcome::Failed, message);
  }
  res.outcome = Outcome::Stored;
  // What the catch-up checks against is what is stored: the new prizes.
  if (known) known->Replace(v);
  report.Note(QStringLiteral("Aggiorno ultima estrazione - END."));
  return res;
}

bool SegnaIncompleta(qint64 anno, qint64 concorso, DbRef ref) {
  DbSQLite& db = mDB::Resolve(ref);
  db.SQLExecute(QStringLiteral("create table if not exists main.UP03_INCOMPLETE (\n"
                               "  UP03_ANNO INTEGER NOT NULL,\n"
                               "  UP03_CONCORSO INTEGER NOT NULL,\n"
                               "  PRIMARY KEY (UP03_ANNO, UP03_CONCORSO)\n"
                               ");"));
  if (!db.Error)
    db.SQLExecute(QStringLiteral("insert or ignore into main.UP03_INCOMPLETE (UP03_ANNO, UP03_CONCORSO)\n"
                                 "values (?, ?);"),
                  {QVariant::fromValue(anno), QVariant::fromValue(concorso)});
  if (db.Error)
    Log::Write(QStringLiteral("mDrawStoring.SegnaIncompleta - %1 - %2").arg(db.ErrorCode).arg(db.ErrorMessage));
  return !db.Error;
}

bool TogliIncompleta(qint64 anno, qint64 concorso, DbRef ref) {
  DbSQLite& db = mDB::Resolve(ref);
  const auto esiste = mDB::HasTable(QStringLiteral("UP03_INCOMPLETE"), db);
  if (!esiste) return false;
  if (!*esiste) return true;
  db.SQLExecute(QStringLiteral("delete from main.UP03_INCOMPLETE where UP03_ANNO = ? and UP03_CONCORSO = ?;"),
                {QVariant::fromValue(anno), QVariant::fromValue(concorso)});
  // (Gone with the last draw it names.)
  return mDB::DropIfEmpty(QStringLiteral("UP03_INCOMPLETE"), db, QStringLiteral("mDrawStoring.TogliIncompleta"));
}

std::optional<QSet<std::pair<qint64, qint64>>> Incomplete(DbRef ref) {
  DbSQLite& db = mDB::Resolve(ref);
  const auto esiste = mDB::HasTable(QStringLiteral("UP03_INCOMPLETE"), db);
  if (!esiste) return std::nullopt;
  QSet<std::pair<qint64, qint64>> out;
  if (!*esiste) return out;
  const auto rs = db.SQLSelect(QStringLiteral("select UP03_ANNO, UP03_CONCORSO from main.UP03_INCOMPLETE;"));
  if (!rs || db.Error) return std::nullopt;
  for (int r = 0; r < rs->RecordCount(); ++r)
    out.insert({rs->Field(r, 0).IntegerValue(), rs->Field(r, 1).IntegerValue()});
  return out;
}

}  // namespace mDrawStoring
