// Reading the history file and building the reference archive from it.
#include "HistoryFile.h"

#include "Motivi.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <algorithm>

#include "DbSQLite.h"
#include "Log.h"
#include "data/archive/mDB.h"

namespace mHistory {

namespace {

// File columns of the prize categories and the dictionary's category keys.
struct CategoryColumn {
  // With both prefixes a pair names two columns and two keys: {"5_1", "5p"} turns the file's
  // "quota_5_1" into the dictionary's "quota_5p".
  const char* file;  // suffix after "vincitori_" / "quota_" in the file
  const char* key;   // suffix after "vincitori_" / "quota_" in the dictionary
};
constexpr CategoryColumn kCategories[] = {
    {"2", "2"},          {"3", "3"},          {"4", "4"},          {"5", "5"},
    {"6", "6"},          {"5_1", "5p"},       {"0_stella", "0ss"}, {"1_stella", "1ss"},
    {"2_stella", "2ss"}, {"3_stella", "3ss"}, {"4_stella", "4ss"}, {"5_stella", "5ss"},
};

// These must stay lowercase, because header cells are lowercased before they are looked up.
const char* const kRequired[] = {"concorso", "data", "n1", "n2", "n3", "n4", "n5", "n6", "jolly", "superstar",
                                 "jackpot_in_palio"};

// An amount or count cell: plain decimal text, "0" when empty.
QString Cell(const QStringList& f, int idx) {
  // An index outside the row, -1 included, also gives "0" rather than failing.
  const QString t = idx >= 0 && idx < f.size() ? f.at(idx).trimmed() : QString();
  return t.isEmpty() ? QStringLiteral("0") : t;
}

}  // namespace

// Columns are found by header name, so their order in the file is free and extra columns are
// ignored. Fields are split at every comma with no quoting, so a value must not contain one.
std::optional<QVector<Draw>> ReadHistoryFile(const QString& path, QString* error) {
  auto fail = [error](const QString& m) -> std::optional<QVector<Draw>> {
    if (error) *error = m;
    return std::nullopt;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return fail(QStringLiteral("Impossibile leggere il file dello storico \"%1\": %2").arg(path, motivo::DelSistema(file.errorString())));
  QTextStream in(&file);
  const QStringList header = in.readLine().trimmed().split(u',');
  QHash<QString, int> col;
  // If a name appears twice, the later column replaces the earlier one.
  for (int i = 0; i < header.size(); ++i) col.insert(header.at(i).trimmed().toLower(), i);
  for (const char* name : kRequired)
    if (!col.contains(QString::fromLatin1(name)))
      return fail(QStringLiteral("Colonna \"%1\" mancante nel file dello storico.").arg(QString::fromLatin1(name)));
  for (const auto& c : kCategories)
    for (const char* p : {"vincitori_", "quota_"})
      if (!col.contains(QString::fromLatin1(p) + QString::fromLatin1(c.file)))
        return fail(QStringLiteral("Colonna \"%1%2\" mancante nel file dello storico.")
                        .arg(QString::fromLatin1(p), QString::fromLatin1(c.file)));
  // The checks above rule out -1 for the required names, and the field count check below keeps
  // each index inside its row; together they let f.at() be used without a bounds test.
  auto at = [&col](const char* name) { return col.value(QString::fromLatin1(name), -1); };

  QVector<Draw> draws;
  int lineNo = 1;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    // Blank lines are skipped but still counted, so the number in a message matches what an editor
    // shows.
    ++lineNo;
    if (line.trimmed().isEmpty()) continue;
    const QStringList f = line.split(u',');
    if (f.size() != header.size())
      return fail(QStringLiteral("Riga %1 del file dello storico: %2 invece di %3.")
                      .arg(lineNo)
                      .arg(f.size() == 1 ? QStringLiteral("1 campo") : QString::number(f.size()) + " campi")
                      .arg(header.size()));
    Draw d;
    d.line = lineNo;
    auto& m = d.detail;
    const QString data = f.at(at("data")).trimmed();
    m.insert(QStringLiteral("data"), data);
    // The year is the first four characters of the ISO date: "2026-05-14" gives "2026".
    m.insert(QStringLiteral("anno"), data.left(4));
    // The draw number, the six numbers and the Jolly are copied without Cell, so an empty one
    // stays empty, while an empty SuperStar becomes "0".
    m.insert(QStringLiteral("concorso"), f.at(at("concorso")).trimmed());
    for (int i = 1; i <= 6; ++i)
      m.insert(QStringLiteral("num_%1").arg(i), f.at(col.value(QStringLiteral("n%1").arg(i))).trimmed());
    m.insert(QStringLiteral("num_j"), f.at(at("jolly")).trimmed());
    m.insert(QStringLiteral("num_ss"), Cell(f, at("superstar")));
    m.insert(QStringLiteral("yt"), QString());
    m.insert(QStringLiteral("montepremi"), QStringLiteral("0"));
    m.insert(QStringLiteral("jackpot"), Cell(f, at("jackpot_in_palio")));
    // Each category adds its winners to the count and winners times prize to the amount: 12
    // winners at 5.50 add 12 and 66.
    qint64 totalWinners = 0;
    double totalWon = 0;
    for (const auto& c : kCategories) {
      const QString w = Cell(f, col.value(QStringLiteral("vincitori_") + QString::fromLatin1(c.file)));
      const QString q = Cell(f, col.value(QStringLiteral("quota_") + QString::fromLatin1(c.file)));
      m.insert(QStringLiteral("vincitori_") + QString::fromLatin1(c.key), w);
      m.insert(QStringLiteral("quota_") + QString::fromLatin1(c.key), q);
      const qint64 wn = mDrawStoring::IntegerValue(w);
      totalWinners += wn;
      totalWon += static_cast<double>(wn) * mDrawStoring::NumericValue(q);
    }
    m.insert(QStringLiteral("numerototalevincite"), QString::number(totalWinners));
    // The fixed format keeps large sums out of exponent notation, which the default would use from
    // a million up.
    m.insert(QStringLiteral("importototalevincite"), QString::number(totalWon, 'f', 2));
    draws.push_back(std::move(d));
  }
  // Date order (ISO dates sort as text); equal dates keep the file's order.
  std::stable_sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) {
    return a.detail.value(QStringLiteral("data")) < b.detail.value(QStringLiteral("data"));
  });
  return draws;
}

bool BuildReferenceArchive(const QString& csvPath, const QString& outPath, QString* error, int* stored) {
  auto fail = [&](const QString& m) {
    if (error) *error = m;
    QFile::remove(outPath);
    return false;
  };
  if (stored) *stored = 0;
  QString why;
  // The whole file is parsed before the database is created, so a malformed line stops the build
  // early.
  const auto draws = ReadHistoryFile(csvPath, &why);
  if (!draws) {
    if (error) *error = why;
    return false;
  }
  if (QFileInfo::exists(outPath))
    return fail(QStringLiteral("Il file \"%1\" esiste già.").arg(outPath));

  // Declared outside the block so that the result outlives the database objects: the last fail()
  // removes the file only after they are gone, as an open file can block deletion on Windows.
  bool ok = false;
  {
    DbSQLite db(outPath);
    if (!db.CreateDatabaseFile())
      return fail(QStringLiteral("Impossibile creare \"%1\": %2").arg(outPath, db.ErrorMessage));
    if (!mDB::CreateArchive(db)) {
      db.Close();
      return fail(QStringLiteral("Impossibile creare lo schema dell'archivio in \"%1\".").arg(outPath));
    }
    // A file built in one go: a failure removes it, so no journal on disk is needed.
    db.SQLExecute(QStringLiteral("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;"));

    Transaction all(db);
    ok = all.Active();
    int count = 0;
    // The draws stored so far, read once: each row is checked against them.
    mDrawStoring::KnownDraws known;
    for (const auto& d : *draws) {
      if (!ok) break;
      mDrawStoring::Options opt;
      opt.amounts = mDrawStoring::Amounts::InEuro;
      opt.oggi = std::nullopt;  // the file's dates, whatever the machine's clock says
      opt.known = &known;
      const auto r = mDrawStoring::StoreDraw(d.detail, opt, db);
      // A single draw that is not stored ends the whole build. The message uses d.line because
      // sorting has separated the loop's order from the file's.
      if (!r.stored()) {
        why = QStringLiteral("Riga %1 del file dello storico: %2").arg(d.line).arg(r.message);
        ok = false;
        break;
      }
      ++count;
    }
    // Commit is tried only when every draw was stored.
    ok = ok && all.Commit();
    // A row's own message is kept; the database error serves when starting or committing the
    // transaction failed.
    if (!ok && why.isEmpty()) why = QStringLiteral("Errore del database: %1").arg(db.ErrorMessage);
    if (ok) {
      db.SQLExecute(QStringLiteral("PRAGMA journal_mode = DELETE;"));
      // Set only after the commit, so a failed build leaves the caller's count at 0.
      if (stored) *stored = count;
    }
    db.Close();
  }
  if (!ok) return fail(why);
  return true;
}

}  // namespace mHistory
