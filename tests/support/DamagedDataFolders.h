#pragma once
// Data folders damaged the ways a player's can be, for the tests of the
// start-up: each case spoils a data folder made by a first start (holding a
// saved system of seven columns) and says what the start-up must keep, what
// it tells the player and what it leaves readable. Shared by the start-up's
// own tests and by those of the main window's start.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "DbSQLite.h"
#include "STARTUP.h"
#include "TestSupport.h"
#include "data/user/userDB.h"

namespace damagedfolders {

inline const QString kArchiveNotOpen = "Impossibile aprire l'archivio delle estrazioni.";
inline const QString kUserNotOpen = "Impossibile aprire il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa.";
inline const QString kRestored = "L'archivio delle estrazioni era danneggiato ed è stato sostituito con la copia di riferimento.";
inline const QString kNotRestored = "L'archivio delle estrazioni è danneggiato e non è stato possibile ripristinarlo.";
inline const QString kIncomplete = "L'archivio delle estrazioni era incompleto ed è stato sostituito con la copia di riferimento.";
inline const QString kFolder =
    "Al posto dell'archivio delle estrazioni c'era una cartella: l'archivio è stato ripristinato con la copia di "
    "riferimento.";
inline const QString kReadOnly =
    "L'archivio delle estrazioni si può solo leggere: lo storico dei ritardi non è stato completato.";
inline const QString kRemade = "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa era vuoto ed è stato ricreato.";
inline const QString kNotMade = "Impossibile creare il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa.";
inline const QString kForeign =
    "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa conteneva dati di un altro programma: "
    "è stato messo da parte e ne è stato creato uno nuovo.";
inline const QString kUserDamaged = "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è danneggiato.";
inline const QString kUserFolder =
    "Al posto del file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa c'era una cartella: ne è stato "
    "creato uno nuovo, vuoto.";
inline const QString kUserColumnsMissing =
    "Nel file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa mancava la tabella delle colonne dei "
    "sistemi.";
inline const QString kUserHeld = "Il file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa è usato da un altro programma.";
inline const QString kUserNumbersMissing =
    "Nel file dei sistemi salvati, degli algoritmi e delle impostazioni di stampa manca una colonna della tabella delle "
    "colonne dei sistemi.";

// The files a first start leaves in the application-data folder `appData`
// (the build's shipped ones copied into its data folder); returns that data
// folder ("/" at the end).
inline QString FirstStart(const QString& appData) {
  STARTUP first;
  first.overrideContIni = testsupport::BinaryPath("share/quintora/IniFiles/");
  first.overrideAppData = appData;
  first.CreaCartelleProgramma();
  return first.pathAppIni();
}

inline QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under a folder, by its path inside it, with its bytes.
inline std::map<QString, QByteArray> FolderContent(const QString& folder) {
  std::map<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out[QDir(folder).relativeFilePath(path)] = Bytes(path);
  }
  return out;
}

// Overwrites one page of a database file (numbered from 1) with bytes.
inline void OverwritePage(const QString& path, qint64 page, char byte, int pageSize = 4096) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek((page - 1) * pageSize));
  f.write(QByteArray(pageSize, byte));
}

// The names of the folder's entries kept aside under a dated name.
inline QStringList KeptAside(const QString& folder, const QString& pattern) {
  return QDir(folder).entryList({pattern}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

inline void Exec(DbSQLite& db, const QString& sql) {
  db.SQLExecute(sql);
  ASSERT_FALSE(db.Error) << sql.toStdString() << ": " << db.ErrorMessage.toStdString();
}

// A saved system of seven columns.
inline bool SaveSystem(const QString& name, DbRef db = {}) {
  SS01_SISTEMI s;
  s.SS01_NOME = name;
  s.SS01_NUMERI = "1-2-3-4-5-6-7";
  s.SS01_TOT_NUMERI = 7;
  s.SS01_TOT_COLONNE = 7;
  std::vector<ClsColonna> columns;
  for (int i = 1; i <= 7; ++i) {
    ClsColonna c;
    c.ID = i;
    c.Num1 = 1, c.Num2 = 2, c.Num3 = 3, c.Num4 = 4, c.Num5 = 5, c.Num6 = 6 + i;
    columns.push_back(c);
  }
  return userDB::SalvaSistema(s, columns, db).ok;
}

// A data folder after a first start, with a saved system of seven columns,
// then changed as each case says; started as the program starts. What the
// start-up could not use is kept byte for byte, in its place or aside; the
// player is told what happened, once (or at every start while it lasts); the
// archive reads its draws and the user database its systems afterwards.
struct DamagedCase {
  const char* name;
  std::function<void(const QString& folder)> spoil;  // on the closed files
  const char* kept;          // the file or folder whose bytes must survive
  const char* asidePattern;  // where it is kept aside, or nullptr when in its place
  QStringList messages;      // at the start
  QStringList messagesNext;  // at the start after it
  bool referenceDraws;       // the archive then holds the reference copy's draws (else its own)
  qint64 systems;            // saved systems then readable
  bool userDamaged;
  bool readOnly;             // the archive file without write permission
  bool userOpen = true;      // the user database is open afterwards
  bool saves = true;         // a system can be saved afterwards (when not damaged)
};

inline void DropIndexes(DbSQLite& db) {
  auto rs = db.SQLSelect("select name from sqlite_master where type = 'index' and sql is not null");
  for (int r = 0; rs && r < rs->RecordCount(); ++r) Exec(db, "drop index " + rs->Field(r, 0).StringValue());
}

inline const std::vector<DamagedCase>& DamagedCases() {
  static const std::vector<DamagedCase> cases = {
      {"another program's file in place of the user database",
       [](const QString& f) {
         ASSERT_TRUE(QFile::remove(f + "UserData.s3db"));
         DbSQLite db(f + "UserData.s3db");
         ASSERT_TRUE(db.CreateDatabaseFile());
         Exec(db, "create table appunti (testo text); insert into appunti values ('uno'), ('due');");
       },
       "UserData.s3db", "UserData-non-riconosciuto-*", {kForeign}, {}, false, 0, false, false},
      {"an archive without its draws table",
       [](const QString& f) {
         DbSQLite db(f + "Quintora.s3db");
         ASSERT_TRUE(db.Connect());
         Exec(db, "drop table ES01_ESTRAZIONI;");
       },
       "Quintora.s3db", "Quintora-danneggiato-*", {kIncomplete}, {}, true, 1, false, false},
      {"an archive without its per-number table",
       [](const QString& f) {
         DbSQLite db(f + "Quintora.s3db");
         ASSERT_TRUE(db.Connect());
         Exec(db, "drop table ST03_NUMBERS;");
       },
       "Quintora.s3db", "Quintora-danneggiato-*", {kIncomplete}, {}, true, 1, false, false},
      // A column the program reads gone from a table it keeps: the forecast
      // window could not compute, start after start.
      {"an archive with a column renamed",
       [](const QString& f) {
         DbSQLite db(f + "Quintora.s3db");
         ASSERT_TRUE(db.Connect());
         Exec(db, "alter table ST03_NUMBERS rename column ST03_COUNT to ST03_CONTEGGIO;");
       },
       "Quintora.s3db", "Quintora-danneggiato-*", {kIncomplete}, {}, true, 1, false, false},
      {"a damaged page in the saved columns",
       [](const QString& f) {
         qint64 root = 0;
         {
           DbSQLite db(f + "UserData.s3db");
           ASSERT_TRUE(db.Connect());
           auto rs = db.SQLSelect("select rootpage from sqlite_master where name = 'SS02_COLONNE'");
           ASSERT_TRUE(rs.has_value());
           root = rs->Field(0, 0).IntegerValue();
           auto size = db.SQLSelect("pragma page_size");
           ASSERT_EQ(size->Field(0, 0).IntegerValue(), 4096);
         }
         OverwritePage(f + "UserData.s3db", root, '\x5a');
       },
       "UserData.s3db", nullptr, {kUserDamaged}, {kUserDamaged}, false, 1, true, false},
      // A file that is no database (its header gone): left as it is, the
      // player told to put back a copy, at every start while it lasts.
      {"a user database that is no database",
       [](const QString& f) { OverwritePage(f + "UserData.s3db", 1, '\0', 100); },
       "UserData.s3db", nullptr, {kUserNotOpen}, {kUserNotOpen}, false, 0, true, false, false},
      {"a folder in place of the user database",
       [](const QString& f) {
         ASSERT_TRUE(QFile::remove(f + "UserData.s3db"));
         ASSERT_TRUE(QDir().mkpath(f + "UserData.s3db/dentro"));
         QFile note(f + "UserData.s3db/dentro/nota.txt");
         ASSERT_TRUE(note.open(QIODevice::WriteOnly));
         note.write("da non perdere");
       },
       "UserData.s3db", "UserData-cartella-*", {kUserFolder}, {}, false, 0, false, false},
      // The table of the saved columns gone: made again, empty, and told.
      {"a user database without its columns table",
       [](const QString& f) {
         DbSQLite db(f + "UserData.s3db");
         ASSERT_TRUE(db.Connect());
         Exec(db, "drop table SS02_COLONNE;");
       },
       nullptr, nullptr, {kUserColumnsMissing}, {}, false, 1, false, false},
      // The columns' sixth number gone: no 0 stands in for it; the table
      // stays as it was, told at every start while it lasts.
      {"a user database whose columns lack their sixth number",
       [](const QString& f) {
         DbSQLite db(f + "UserData.s3db");
         ASSERT_TRUE(db.Connect());
         Exec(db, "alter table SS02_COLONNE drop column SS02_NUM6;");
       },
       "UserData.s3db", nullptr, {kUserNumbersMissing}, {kUserNumbersMissing}, false, 1, false, false, true, false},
      {"a saved-systems table lacking columns the program writes",
       [](const QString& f) {
         DbSQLite db(f + "UserData.s3db");
         ASSERT_TRUE(db.Connect());
         Exec(db, "alter table SS01_SISTEMI drop column SS01_GEMELLI_MAX;"
                  "update IM00_SETTINGS set IM00_VERSION = '2.48';");
       },
       nullptr, nullptr, {}, {}, false, 1, false, false},
      {"a read-only archive written before the delay history's rule",
       [](const QString& f) {
         DbSQLite db(f + "Quintora.s3db");
         ASSERT_TRUE(db.Connect());
         Exec(db, "delete from ST05_NUM_RITARDI where ST05_ID in "
                  "(select min(ST05_ID) from ST05_NUM_RITARDI group by ST05_NUMBER)");
         db.Close();
         QFile::setPermissions(f + "Quintora.s3db", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
       },
       "Quintora.s3db", nullptr, {kReadOnly}, {kReadOnly}, false, 1, false, true},
      {"a folder in place of the archive",
       [](const QString& f) {
         ASSERT_TRUE(QFile::remove(f + "Quintora.s3db"));
         ASSERT_TRUE(QDir().mkpath(f + "Quintora.s3db/dentro"));
         QFile note(f + "Quintora.s3db/dentro/nota.txt");
         ASSERT_TRUE(note.open(QIODevice::WriteOnly));
         note.write("da non perdere");
       },
       "Quintora.s3db", "Quintora-cartella-*", {kFolder}, {}, true, 1, false, false},
      // Only what the program names is asked of a file: an archive without
      // its indexes and with a table of its own, a user database with a table
      // of its own beside the program's, are used as they are.
      {"an archive stripped to its tables, with one of its own",
       [](const QString& f) {
         DbSQLite db(f + "Quintora.s3db");
         ASSERT_TRUE(db.Connect());
         DropIndexes(db);
         Exec(db, "create table mia (x); vacuum;");
       },
       "Quintora.s3db", nullptr, {}, {}, false, 1, false, false},
      {"a user database with a table of its own",
       [](const QString& f) {
         DbSQLite db(f + "UserData.s3db");
         ASSERT_TRUE(db.Connect());
         DropIndexes(db);
         Exec(db, "create table appunti (testo text); insert into appunti values ('uno'), ('due');");
       },
       "UserData.s3db", nullptr, {}, {}, false, 1, false, false},
  };
  return cases;
}

}  // namespace damagedfolders
