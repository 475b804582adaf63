#pragma once
// Shared by the tests of the pair, triple and delay-forecast windows: small
// archives built from chosen draws (or unreadable ones) and put in place of
// the program's archive, the draws of the history file, the builder page's
// state, and closing a window at once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "StatsArchiveFixture.h"
#include "DbSQLite.h"
#include "ModuleHandles.h"
#include "Numbers90.h"
#include "builder/contCreaSistema.h"
#include "data/archive/mDB.h"
#include "ui/main/wMain.h"
#include "Controlli.h"

namespace statsfreqtest {

// A draw of year 2020 with the given numbers (ascending), the index-th of its archive.
inline statsfixture::Draw MakeDraw(int index, std::vector<qint64> nums) {
  std::sort(nums.begin(), nums.end());
  statsfixture::Draw d;
  d.anno = 2020;
  d.concorso = index + 1;
  d.data = QDate(2020, 1, 1).addDays(index);
  for (size_t k = 0; k < 6; ++k) d.nums[k] = nums.at(k);
  return d;
}

// An archive file holding exactly the given draws (none: an archive without
// draws), with every statistic the store keeps for them; without its tables,
// a database file that the windows open but cannot read as an archive.
class FixtureArchive {
 public:
  explicit FixtureArchive(const std::vector<statsfixture::Draw>& draws, bool withTables = true) {
    DbSQLite db(path_);
    statsfixture::ArchiveBuilder builder;
    ok_ = db.CreateDatabaseFile() &&
          (!withTables || (builder.Create(db) && (draws.empty() || builder.StoreAll(db, draws))));
    db.Close();
  }
  bool Ok() const { return ok_; }
  QString Path() const { return path_; }

 private:
  QTemporaryDir dir_;
  QString path_ = dir_.filePath("Quintora.s3db");
  bool ok_ = false;
};

// Closes a window that deletes itself on closing, and deletes it at once.
inline void CloseNow(QWidget* w) {
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Puts a connection to another archive file in place of the program's archive
// handle while it lives.
class ArchiveSwap {
 public:
  explicit ArchiveSwap(const QString& file) : modulo_(Connessione(file, &connected_)) {}
  ~ArchiveSwap() { modulo_.db().Close(); }
  bool Connected() const { return connected_; }

 private:
  static std::unique_ptr<DbSQLite> Connessione(const QString& file, bool* connected) {
    auto db = std::make_unique<DbSQLite>(file);
    db->pathDb = file;
    *connected = db->Connect();
    return db;
  }
  bool connected_ = false;
  testsupport::ArchivioDelModulo modulo_;
};

// The draws of the shipped history file, oldest first.
inline const std::vector<statsfixture::Draw>& HistoryDraws() {
  static const std::vector<statsfixture::Draw> draws = [] {
    auto d = statsfixture::ReadHistoryCsv(QString(QUINTORA_SOURCE_DIR) + "/resources/superenalotto-history.csv");
    std::stable_sort(d.begin(), d.end(), [](const auto& a, const auto& b) {
      return a.data != b.data ? a.data < b.data : a.concorso < b.concorso;
    });
    for (auto& x : d) std::sort(x.nums.begin(), x.nums.end());
    return d;
  }();
  return draws;
}

inline contCreaSistema* Builder() { return wMain::Instance()->cntCreaSist(); }

// The builder's count of changes when it was last looked at (MarkBuilderUnchanged).
inline qint64& BuilderChangesSeen() {
  static qint64 seen = 0;
  return seen;
}
// From here on, BuilderChanged() tells whether the builder takes a change.
inline void MarkBuilderUnchanged() { BuilderChangesSeen() = Builder()->Stato().iModifiche; }
// Whether the builder has taken a change of its numbers or conditions (one
// that makes its next run rebuild every stage) since MarkBuilderUnchanged.
inline bool BuilderChanged() {
  return Builder()->Stato().iModifiche > BuilderChangesSeen() && Builder()->Stato().bSistemaDaRiElaborare;
}

// Every number free, counters rewritten, no change seen since.
inline void ResetBuilder() {
  contCreaSistema* b = Builder();
  for (qint64 n = 1; n <= 90; ++n) guitest::Controllo<Numbers90>(b, "oNumeri")->AbilitaNumero(n);
  b->AggiornaLabel();
  MarkBuilderUnchanged();
}

inline QSet<qint64> NumbersInState(qint64 state) {
  QSet<qint64> out;
  for (qint64 n = 1; n <= 90; ++n) {
    if (guitest::Controllo<Numbers90>(Builder(), "oNumeri")->Numeri[static_cast<size_t>(n)] == state) out.insert(n);
  }
  return out;
}

inline QSet<qint64> Range(qint64 from, qint64 to) {
  QSet<qint64> out;
  for (qint64 n = from; n <= to; ++n) out.insert(n);
  return out;
}

inline QStringList CounterTexts() {
  contCreaSistema* b = Builder();
  return {guitest::Controllo<QLabel>(b, "lblNumSel")->text(), guitest::Controllo<QLabel>(b, "lblNumDesel")->text(), guitest::Controllo<QLabel>(b, "lblNumDis")->text()};
}

}  // namespace statsfreqtest
