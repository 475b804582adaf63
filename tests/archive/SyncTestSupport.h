#pragma once
// Archives for the download tests: built from the history file without its
// last draws (through the same storing the reference archive goes through),
// the reference archive of the whole history that the build ships, copies,
// and the working archive handle pointed at one of them.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>
#include <thread>

#include "ArchiveDetailFixture.h"
#include "HistoryFile.h"
#include "TestSupport.h"
#include "TrimmedHistory.h"

namespace synctest {

inline QString HistoryPath() { return testsupport::SourcePath("resources/superenalotto-history.csv"); }

// The reference archive of the whole history, as the build ships it.
inline QString ReferenceArchive() { return testsupport::BinaryPath("share/quintora/IniFiles/Quintora_ini.s3db"); }

// The draws of the history, oldest first.
inline const QVector<mHistory::Draw>& History() {
  static const QVector<mHistory::Draw> draws = [] {
    QString error;
    auto d = mHistory::ReadHistoryFile(HistoryPath(), &error);
    EXPECT_TRUE(d.has_value()) << error.toStdString();
    return d.value_or(QVector<mHistory::Draw>());
  }();
  return draws;
}

inline QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

// An archive built from the history without its last `missing` draws (copy
// it before writing to it). Kept in the build tree for the next test programs
// while it is newer than the reference archive, which the build makes again
// whenever the storing code or the history change.
inline QString ArchiveWithout(int missing) {
  static QMap<int, QString> built;
  if (built.contains(missing)) return built.value(missing);
  const QString cached = testsupport::BinaryPath(QStringLiteral("test-cache/archivio-senza-%1.s3db").arg(missing));
  const QFileInfo cache(cached), reference(ReferenceArchive());
  if (cache.exists() && reference.exists() && cache.lastModified() > reference.lastModified()) {
    built.insert(missing, cached);
    return cached;
  }
  const QString csv = Scratch().filePath(QStringLiteral("storico-senza-%1.csv").arg(missing));
  EXPECT_TRUE(testsupport::WriteTrimmedHistory(HistoryPath(), missing, csv));
  // Built under a name of this process, then renamed: test programs running
  // side by side never see a half-built file.
  QDir().mkpath(QFileInfo(cached).path());
  const QString partial = cached + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
  QFile::remove(partial);
  QString error;
  EXPECT_TRUE(mHistory::BuildReferenceArchive(csv, partial, &error)) << error.toStdString();
  // rename() swaps the file in one step, so a program that is copying the
  // cache made by another one meanwhile still reads a whole file.
  std::error_code renamed;
  std::filesystem::rename(partial.toStdString(), cached.toStdString(), renamed);
  if (renamed) {
    built.insert(missing, partial);
    return partial;
  }
  built.insert(missing, cached);
  return cached;
}

// A copy of the archive under a new name in the scratch folder.
inline QString Copy(const QString& from, const QString& name) {
  const QString to = Scratch().filePath(name);
  QFile::remove(to);
  EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString();
  QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  return to;
}

// Every table of the archive file but the skipped ones (see DumpArchive).
inline QString DumpFile(const QString& path, const QStringList& skip = {}) {
  DbSQLite db(path);
  EXPECT_TRUE(db.Connect()) << path.toStdString() << ": " << db.ErrorMessage.toStdString();
  const QString out = archivetest::DumpArchive(db, skip);
  db.Close();
  return out;
}

// The working archive handle mDB::DB on the file.
inline void UseArchive(const QString& path) {
  if (!mDB::DB) mDB::DB = std::make_unique<DbSQLite>();
  mDB::DB->Close();
  mDB::DB->DatabaseFile = path;
  mDB::DB->pathDb = path;
  EXPECT_TRUE(mDB::DB->Connect()) << path.toStdString() << ": " << mDB::DB->ErrorMessage.toStdString();
}

// The archive of the history's first `count` draws made from a copy of `base`
// (an archive of fewer of them) by storing the draws it lacks, as the
// reference archive is built.
inline QString ExtendTo(const QString& base, int count, const QString& name) {
  const QString path = Copy(base, name);
  DbSQLite db(path);
  EXPECT_TRUE(db.Connect());
  auto rs = db.SQLSelect(QStringLiteral("select count(*) from ES01_ESTRAZIONI"));
  const int have = rs ? int(rs->Field(0, 0).IntegerValue()) : 0;
  for (int i = have; i < count; ++i) {
    mDrawStoring::Options o;
    o.amounts = mDrawStoring::Amounts::InEuro;
    const auto r = mDrawStoring::StoreDraw(History().at(i).detail, o, db);
    EXPECT_TRUE(r.stored()) << r.message.toStdString();
  }
  db.Close();
  return path;
}

// Another program's write on the archive file, from a thread of its own: it
// holds the file from Hold() until the time ReleaseIn() sets, even while the
// test's thread is blocked.
class BusyFile {
 public:
  ~BusyFile() {
    ReleaseIn(0);
    if (thread_.joinable()) thread_.join();
  }
  // Returns once the write holds the file.
  void Hold(const QString& path) {
    clock_.start();
    thread_ = std::thread([this, path] {
      DbSQLite db(path);
      if (db.Connect() && db.BeginTransaction()) {
        holding_ = true;
        while (clock_.elapsed() < release_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        db.RollbackTransaction();
      }
      started_ = true;
    });
    while (!holding_ && !started_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void ReleaseIn(int ms) { release_ = clock_.isValid() ? clock_.elapsed() + ms : 0; }
  bool Holding() const { return holding_; }

 private:
  QElapsedTimer clock_;
  std::thread thread_;
  std::atomic<qint64> release_{std::numeric_limits<qint64>::max()};
  std::atomic<bool> holding_{false}, started_{false};
};

// The stored draws (anno, from) to (anno, to) as an earlier update stored
// them before their prizes were out: every category nobody won with no
// prize, the totals 0, their jackpot and prize pool as they are.
inline void SenzaPremi(DbSQLite& db, qint64 anno, qint64 from, qint64 to) {
  QStringList nessuno;
  for (const char* c : mDB::kCategorie)
    nessuno << QStringLiteral("ES02_NUMWIN_%1 = 0, ES02_QUOTA_%1 = 0").arg(QLatin1String(c));
  db.SQLExecute(QStringLiteral("update ES02_MONTEPREMI set %1 where ES02_ANNO = %2 and ES02_CONCORSO between %3 and %4;\n"
                               "update ES03_INFO set ES03_NUMTOTWIN = 0, ES03_IMPTOTWIN = 0 where ES03_ANNO = %2 and "
                               "ES03_CONCORSO between %3 and %4;")
                    .arg(nessuno.join(QStringLiteral(", ")))
                    .arg(anno)
                    .arg(from)
                    .arg(to));
  EXPECT_FALSE(db.Error) << db.ErrorMessage.toStdString();
}

// Tests reach the local site directly, whatever proxy the machine names.
inline void WithoutProxy() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
    qunsetenv(name);
}

}  // namespace synctest
