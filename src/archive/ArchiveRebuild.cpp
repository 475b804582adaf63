// Putting stored draws right, every other draw kept: the archive built whole
// beside the working one, then put in its place with one rename.
#include "ArchiveRebuild.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>

#include "DrawStoring.h"
#include "Log.h"
#include "Motivi.h"
#include "Sql.h"

namespace mArchiveRebuild {

namespace {

// The tables a rebuild writes anew: the draws, their statistics and the
// synchronisation row. Every other table is the working archive's as it was.
const QStringList& TabelleRicostruite() {
  static const QStringList tables{
      QStringLiteral("ES01_ESTRAZIONI"),  QStringLiteral("ES02_MONTEPREMI"),   QStringLiteral("ES03_INFO"),
      QStringLiteral("ES04_STATS"),       QStringLiteral("ST01_TOTAL_STATS"),  QStringLiteral("ST02_YEAR_STATS"),
      QStringLiteral("ST03_NUMBERS"),     QStringLiteral("ST04_YEAR_NUMBERS"), QStringLiteral("ST05_NUM_RITARDI"),
      QStringLiteral("UP01_SYNC")};
  return tables;
}

// The shipped reference copy beside the working archive.
const QString kRiferimento = QStringLiteral("Quintora_ini.s3db");
// The name the reference copy is attached under while its rows are copied.
const QString kAlias = QStringLiteral("q_riferimento");

// ---- files ---------------------------------------------------------------------

// Which file a path names now: a file replaced by another under the same
// name is another file.
struct Identita {
  dev_t dev = 0;
  ino_t ino = 0;
  bool valida = false;
  bool operator==(const Identita& o) const { return valida && o.valida && dev == o.dev && ino == o.ino; }
};

Identita IdentitaDi(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, true};
}

// A file's data, or a folder's entries, on the disk.
bool SulDisco(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A file system that cannot sync a folder says so with EINVAL: nothing to wait for.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

// The files SQLite keeps beside a database. Beside the new archive, one of
// the old file's would be played back into it at its next opening.
void TogliCompagni(const QString& file) {
  for (const char* suffisso : {"-journal", "-wal", "-shm"}) QFile::remove(file + QLatin1String(suffisso));
}

// How many open files of this process are `file`, beside the one the
// rebuild's own connection holds and the one kept for looking at other
// programs' locks: the handles of the program that would go on with the old
// file after the swap. 0 where it cannot be told.
int AltreAperture(const QString& file) {
#ifdef Q_OS_LINUX
  const QString target = QFileInfo(file).canonicalFilePath();
  if (target.isEmpty()) return 0;
  int n = 0;
  QDirIterator fds(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
  while (fds.hasNext()) {
    fds.next();
    bool numero = false;
    const int fd = fds.fileName().toInt(&numero);
    if (numero && DbSQLite::DescrittoreDiSguardo(fd)) continue;
    if (fds.fileInfo().symLinkTarget() == target) ++n;
  }
  return std::max(0, n - 1);
#else
  Q_UNUSED(file);
  return 0;
#endif
}

// A name of the file's own, quoted for SQL.
QString Nome(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// ---- messages --------------------------------------------------------------------

bool Fermato(const Request& r) { return r.stop && r.stop->load(); }

QString NonFatto(const Request& r) {
  if (r.valoriDelRiferimento)
    return QStringLiteral("Archivio non riportato ai valori della copia di riferimento dall'estrazione %1")
        .arg(mDrawStoring::DrawName(r.concorso, r.anno));
  if (!r.correzioni.isEmpty())
    return QStringLiteral("Estrazione %1 in archivio non corretta")
        .arg(mDrawStoring::DrawName(r.correzioni.first().concorso, r.correzioni.first().anno));
  return QStringLiteral("Archivio non ricostruito dall'estrazione %1").arg(mDrawStoring::DrawName(r.concorso, r.anno));
}

// "<not done>: <why> (archivio non modificato).", and what to do about a
// disk without room.
QString ConMotivo(const Request& r, const QString& why) {
  return NonFatto(r) + QStringLiteral(": ") + why + QStringLiteral(" (archivio non modificato).") +
         motivo::RimedioSpazio(why);
}

QString MessaggioFermato(const Request& r) { return ConMotivo(r, QStringLiteral("ricostruzione fermata")); }

// Why an operation on a connection failed: the stop, another program's lock
// (in the one text that says it), or the database's error said in Italian.
QString MotivoDi(const Request& r, DbSQLite& db) {
  if (Fermato(r)) return MessaggioFermato(r);
  if (mDB::Occupato(&db))
    return NonFatto(r) + QStringLiteral(" perché ") + mDB::MotivoOccupato() + QStringLiteral(".");
  QString why = motivo::Database(db.ErrorCode, db.ErrorMessage);
  if (why.isEmpty()) why = QStringLiteral("errore del database");
  return ConMotivo(r, why);
}

void Passo(const Request& r, Step step, int n = 0) {
  if (r.progress) r.progress(step, n);
}

// ---- the draws as the archive keeps them -------------------------------------------

// The categories a draw's dictionary gives (the last two have no key).
constexpr size_t kCategorieLette = mDrawStoring::kCategoryCount - 2;

struct Estrazione {
  Draw draw;
  QString data;                    // as stored, its first ten characters
  std::array<qint64, 6> numeri{};  // ascending
  qint64 jolly = 0;
  qint64 superstar = 0;
  // Prize pool, jackpot, total won, then the prize of each category a
  // dictionary gives; total winners, then the winners of each category.
  std::array<double, 3 + kCategorieLette> importi{};
  std::array<qint64, 1 + kCategorieLette> vincitori{};
  QString youtube;
  // Stored again as the archive holds it (false: a draw the rebuild puts
  // right, with a page's or the reference copy's values).
  bool conservata = true;

  // The same prizes, prize pool, jackpot, totals and video reference.
  bool StessiPremi(const Estrazione& o) const {
    return importi == o.importi && vincitori == o.vincitori && youtube == o.youtube;
  }

  // The draw as a detail dictionary in euros, for StoreDraw. Amounts are
  // written as the shortest plain decimal text that reads back as the same
  // number (no exponent), so that storing them again stores what was stored.
  mDrawStoring::DetailDictionary Dizionario() const {
    auto importo = [](double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); };
    mDrawStoring::DetailDictionary d;
    d.insert(QStringLiteral("data"), data);
    d.insert(QStringLiteral("anno"), QString::number(draw.anno));
    d.insert(QStringLiteral("concorso"), QString::number(draw.concorso));
    for (int i = 0; i < 6; ++i) d.insert(QStringLiteral("num_%1").arg(i + 1), QString::number(numeri[size_t(i)]));
    d.insert(QStringLiteral("num_j"), QString::number(jolly));
    d.insert(QStringLiteral("num_ss"), QString::number(superstar));
    d.insert(QStringLiteral("montepremi"), importo(importi[0]));
    d.insert(QStringLiteral("jackpot"), importo(importi[1]));
    d.insert(QStringLiteral("importototalevincite"), importo(importi[2]));
    d.insert(QStringLiteral("numerototalevincite"), QString::number(vincitori[0]));
    d.insert(QStringLiteral("yt"), youtube);
    for (size_t c = 0; c < kCategorieLette; ++c) {
      const QString k = QString::fromLatin1(mDrawStoring::kCategoryKeys[c]);
      d.insert(QStringLiteral("vincitori_") + k, QString::number(vincitori[1 + c]));
      d.insert(QStringLiteral("quota_") + k, importo(importi[3 + c]));
    }
    return d;
  }
};

// The stored draws before (anno, concorso), from (daAnno, daConcorso) on,
// oldest first, each with the values StoreDraw takes: its row, its prizes and
// its totals as last written (none: zeros).
// `condizione`, when given, chooses among them (SQL on the aliases e, p and i).
std::optional<QVector<Estrazione>> LeggiEstrazioni(DbSQLite& db, qint64 anno, qint64 concorso, qint64 daAnno = 0,
                                                   qint64 daConcorso = 0, const QString& condizione = {}) {
  QString sql = QStringLiteral(
      "select e.ES01_ANNO, e.ES01_CONCORSO, e.ES01_DATA, e.ES01_NUM1, e.ES01_NUM2, e.ES01_NUM3, e.ES01_NUM4,\n"
      "  e.ES01_NUM5, e.ES01_NUM6, e.ES01_NUMJ, e.ES01_NUMSS, i.ES03_YOUTUBE,\n"
      "  p.ES02_MONTEPREMIO, p.ES02_JACKPOT, i.ES03_IMPTOTWIN");
  for (size_t c = 0; c < kCategorieLette; ++c) sql += QStringLiteral(", p.ES02_QUOTA_") + QLatin1String(mDB::kCategorie[c]);
  sql += QStringLiteral(", i.ES03_NUMTOTWIN");
  for (size_t c = 0; c < kCategorieLette; ++c) sql += QStringLiteral(", p.ES02_NUMWIN_") + QLatin1String(mDB::kCategorie[c]);
  sql += QStringLiteral(
      "\nfrom main.ES01_ESTRAZIONI e\n"
      "left join main.ES02_MONTEPREMI p on p.ES02_ANNO = e.ES01_ANNO and p.ES02_CONCORSO = e.ES01_CONCORSO\n"
      "left join main.ES03_INFO i on i.ES03_ANNO = e.ES01_ANNO and i.ES03_CONCORSO = e.ES01_CONCORSO\n"
      "where (e.ES01_ANNO, e.ES01_CONCORSO) < (?, ?) and (e.ES01_ANNO, e.ES01_CONCORSO) >= (?, ?)\n");
  if (!condizione.isEmpty()) sql += QStringLiteral("  and (") + condizione + QStringLiteral(")\n");
  sql += QStringLiteral("order by e.ES01_ANNO, e.ES01_CONCORSO;");
  DbSQLite::Statement st(db, sql);
  if (!st.Bind(1, anno) || !st.Bind(2, concorso) || !st.Bind(3, daAnno) || !st.Bind(4, daConcorso)) return std::nullopt;
  constexpr int kImporti = 12, kVincitori = kImporti + 3 + int(kCategorieLette);
  QVector<Estrazione> out;
  while (st.Next()) {
    Estrazione e;
    e.draw.anno = st.Integer(0);
    e.draw.concorso = st.Integer(1);
    e.data = st.Value(2).toString().left(10);
    e.draw.data = QDate::fromString(e.data, Qt::ISODate);
    for (int i = 0; i < 6; ++i) e.numeri[size_t(i)] = st.Integer(3 + i);
    std::sort(e.numeri.begin(), e.numeri.end());
    e.jolly = st.Integer(9);
    e.superstar = st.Integer(10);
    e.youtube = st.Value(11).toString();
    for (size_t k = 0; k < e.importi.size(); ++k) e.importi[k] = st.Value(kImporti + int(k)).toDouble();
    for (size_t k = 0; k < e.vincitori.size(); ++k) e.vincitori[k] = st.Integer(kVincitori + int(k));
    out.push_back(std::move(e));
  }
  if (db.Error) return std::nullopt;
  return out;
}

// A draw's six numbers, Jolly and SuperStar, as the one test of other
// numbers takes them.
mDrawStoring::DrawValues SoloNumeri(const Estrazione& e) {
  mDrawStoring::DrawValues v;
  v.numbers = e.numeri;
  v.jolly = e.jolly;
  v.superstar = e.superstar;
  return v;
}

// The same draw with the same numbers, Jolly, SuperStar and date.
bool StessaEstrazione(const Estrazione& a, const Estrazione& b) {
  return a.draw.anno == b.draw.anno && a.draw.concorso == b.draw.concorso && a.draw.data == b.draw.data &&
         a.draw.data.isValid() && !mDrawStoring::NumeriDiversi(SoloNumeri(a), SoloNumeri(b));
}

// ---- the reference copy --------------------------------------------------------------

struct Riferimento {
  QString file;
  // Read whole: its draws, and whether its rows can be taken as they are.
  bool letto = false;
  bool usabile = false;
  QVector<Estrazione> estrazioni;
  // What is left of the waits' budget after its reading (-1: no budget).
  int budgetMs = -1;
};

// The reference copy beside the archive, read on a connection of its own
// that never writes. Not read (letto false) when it is missing, is the
// archive itself, or cannot be read; not usable when it lacks a table or a
// column, or rows of its delay history.
Riferimento LeggiRiferimento(const Request& req, int budgetMs) {
  Riferimento rif;
  rif.budgetMs = budgetMs;
  const QFileInfo archivio(req.archive);
  rif.file = archivio.dir().filePath(kRiferimento);
  const QFileInfo info(rif.file);
  if (!info.isFile() || info == archivio) return rif;
  DbSQLite db(rif.file);
  db.Silenzioso = true;
  db.SetBusyTimeout(req.attesaMs);
  db.SetBusyBudget(budgetMs);
  db.SetStopFlag(req.stop);
  std::optional<mDB::Mancanze> mancanze;
  std::optional<QVector<Estrazione>> estrazioni;
  std::optional<bool> storico;
  if (db.ConnectForWorker(true)) {
    mancanze = mDB::MancanzeArchivio(db);
    if (mancanze) estrazioni = LeggiEstrazioni(db, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max());
    if (estrazioni) storico = mDrawStoring::DelayHistoryComplete(db);
  }
  rif.budgetMs = db.BusyBudgetLeft();
  if (!estrazioni) {
    Log::Write(QStringLiteral("mArchiveRebuild - copia di riferimento non letta: ") + rif.file + " - " +
               Sql::ErrorLine(db));
    return rif;
  }
  rif.letto = true;
  rif.estrazioni = std::move(*estrazioni);
  rif.usabile = mancanze->Nessuna() && storico.value_or(false);
  return rif;
}

// ---- columns the schema does not name --------------------------------------------------

// A rebuilt table's columns that the schema does not name, kept aside by the
// table's key while the table is written anew.
struct ColonneProprie {
  QString tabella;
  QStringList chiave;
  QStringList colonne;
  QString aParte;  // the temporary table that keeps them
};

std::optional<QVector<ColonneProprie>> ColonneFuoriSchema(DbSQLite& db) {
  QVector<ColonneProprie> out;
  for (const mDB::TabellaArchivio& t : mDB::SchemaArchivio()) {
    if (!TabelleRicostruite().contains(t.nome)) continue;
    const auto rs = db.SQLSelect(QStringLiteral("select name, pk from pragma_table_info(?, 'main') order by pk, cid;"),
                                 {t.nome});
    if (!rs) return std::nullopt;
    ColonneProprie c{t.nome, {}, {}, {}};
    for (int r = 0; r < rs->RecordCount(); ++r) {
      const QString name = rs->Field(r, 0).StringValue();
      if (rs->Field(r, 1).IntegerValue() > 0) c.chiave << name;
      if (!t.colonne.contains(name.toUpper())) c.colonne << name;
    }
    if (c.colonne.isEmpty()) continue;
    if (c.chiave.isEmpty()) c.chiave << QStringLiteral("rowid");
    c.aParte = QStringLiteral("q_colonne_%1").arg(out.size());
    out << c;
  }
  return out;
}

bool MettiDaParte(DbSQLite& db, const ColonneProprie& c) {
  QStringList scelte;
  for (int k = 0; k < c.chiave.size(); ++k) scelte << Nome(c.chiave[k]) + QStringLiteral(" as q_k%1").arg(k);
  for (const QString& col : c.colonne) scelte << Nome(col);
  db.SQLExecute(QStringLiteral("drop table if exists temp.%1;").arg(c.aParte));
  if (!db.Error)
    db.SQLExecute(QStringLiteral("create temp table %1 as select %2 from main.%3;")
                      .arg(c.aParte, scelte.join(QStringLiteral(", ")), Nome(c.tabella)));
  return !db.Error;
}

bool Rimetti(DbSQLite& db, const ColonneProprie& c) {
  QStringList stessa, colonne;
  for (int k = 0; k < c.chiave.size(); ++k)
    stessa << QStringLiteral("s.q_k%1 = %2.%3").arg(k).arg(Nome(c.tabella), Nome(c.chiave[k]));
  for (const QString& col : c.colonne) colonne << QStringLiteral("s.") + Nome(col);
  const QString dove = QStringLiteral("from temp.%1 s where %2").arg(c.aParte, stessa.join(QStringLiteral(" and ")));
  QStringList nomi;
  for (const QString& col : c.colonne) nomi << Nome(col);
  db.SQLExecute(QStringLiteral("update main.%1 set (%2) = (select %3 %4) where exists (select 1 %4);")
                    .arg(Nome(c.tabella), nomi.join(QStringLiteral(", ")), colonne.join(QStringLiteral(", ")), dove));
  if (!db.Error) db.SQLExecute(QStringLiteral("drop table temp.%1;").arg(c.aParte));
  return !db.Error;
}

}  // namespace

// ---- the prepared archive -------------------------------------------------------------

struct Prepared::State {
  Request req;
  QString temp;
  // The connection to the working archive: it read the snapshot, and takes
  // the lock for the swap, so that what changed in between is seen.
  std::unique_ptr<DbSQLite> lavoro;
  qint64 versioneDati = 0;  // PRAGMA data_version at the snapshot
  Identita archivio;        // the working archive's file at the snapshot
  Identita nuovo;           // the temporary file, from its creation on
  bool messo = false;       // renamed into the working archive's place
  Outcome outcome;
};

Prepared::Prepared() = default;
Prepared::~Prepared() { Discard(); }
Prepared::Prepared(Prepared&&) noexcept = default;
Prepared& Prepared::operator=(Prepared&& o) noexcept {
  if (this != &o) {
    Discard();
    s_ = std::move(o.s_);
  }
  return *this;
}

bool Prepared::Ready() const { return s_ && s_->outcome.ok && s_->lavoro && !s_->messo; }

const Outcome& Prepared::outcome() const {
  static const Outcome none;
  return s_ ? s_->outcome : none;
}

void Prepared::Discard() {
  if (!s_) return;
  if (s_->lavoro) {
    s_->lavoro->Close();
    s_->lavoro.reset();
  }
  // Only the file this rebuild made: a later rebuild's under the same name stays.
  if (!s_->messo && s_->nuovo.valida && IdentitaDi(s_->temp) == s_->nuovo) {
    QFile::remove(s_->temp);
    TogliCompagni(s_->temp);
  }
  s_->nuovo = {};
}

QString TemporaryFile(const QString& archive) { return archive + QStringLiteral(".ricostruzione"); }

bool TogliAvanzi(const QString& archive) {
  if (archive.isEmpty()) return false;
  const QString temp = TemporaryFile(archive);
  const QFileInfo info(temp);
  bool tolto = false;
  if (info.exists() || info.isSymLink()) {
    if (info.isDir() || !QFile::remove(temp)) {
      Log::Write(QStringLiteral("mArchiveRebuild.TogliAvanzi - non si può togliere il file di una ricostruzione "
                                "interrotta: ") +
                 temp);
      return false;
    }
    tolto = true;
  }
  for (const char* suffisso : {"-journal", "-wal", "-shm"}) {
    const QString compagno = temp + QLatin1String(suffisso);
    if (QFileInfo(compagno).isFile() && QFile::remove(compagno)) tolto = true;
  }
  if (tolto) Log::Write(QStringLiteral("mArchiveRebuild.TogliAvanzi - tolto il file di una ricostruzione interrotta: ") + temp);
  return tolto;
}

namespace {

// The reference copy beside the archive the handle names, or empty when
// there is none (or it is the archive itself).
QString RiferimentoAccanto(const DbSQLite& archive) {
  if (archive.DatabaseFile.isEmpty()) return {};
  const QFileInfo lavoro(archive.DatabaseFile);
  const QString file = lavoro.dir().filePath(kRiferimento);
  const QFileInfo info(file);
  if (!info.isFile() || info == lavoro) return {};
  return file;
}

// The reference copy's draws from (daAnno, daConcorso) on and before (anno,
// concorso), read on a connection of its own that never writes; none when it
// cannot be read (logged).
std::optional<QVector<Estrazione>> EstrazioniDelRiferimento(const QString& file, qint64 anno, qint64 concorso,
                                                            qint64 daAnno = 0, qint64 daConcorso = 0,
                                                            QString* perche = nullptr) {
  DbSQLite db(file);
  db.Silenzioso = true;
  std::optional<QVector<Estrazione>> out;
  const bool aperta = db.ConnectForWorker(true);
  if (aperta) out = LeggiEstrazioni(db, anno, concorso, daAnno, daConcorso);
  if (!out) {
    Log::Write(QStringLiteral("mArchiveRebuild - copia di riferimento non letta: ") + file + " - " + Sql::ErrorLine(db));
    if (perche) {
      *perche = aperta ? motivo::Database(db.ErrorCode, db.ErrorMessage) : motivo::DatabaseNonAperto(db);
      if (perche->isEmpty()) *perche = QStringLiteral("errore del database");
    }
  }
  return out;
}

// A draw as the archive keeps it, from the values of a page.
Estrazione DaValori(const mDrawStoring::DrawValues& v) {
  Estrazione e;
  e.draw = {v.anno, v.concorso, v.data};
  e.data = v.data.toString(Qt::ISODate);
  e.numeri = v.numbers;
  e.jolly = v.jolly;
  e.superstar = v.superstar;
  e.importi[0] = v.montepremi;
  e.importi[1] = v.jackpot;
  e.importi[2] = v.totalWon;
  e.vincitori[0] = v.totalWinners;
  for (size_t c = 0; c < kCategorieLette; ++c) {
    e.importi[3 + c] = v.quotas[c];
    e.vincitori[1 + c] = v.winners[c];
  }
  e.youtube = v.youtube;
  return e;
}

// A draw's values as the archive keeps them.
mDrawStoring::DrawValues Valori(const Estrazione& e) {
  mDrawStoring::DrawValues v;
  v.anno = e.draw.anno;
  v.concorso = e.draw.concorso;
  v.data = e.draw.data;
  v.numbers = e.numeri;
  v.jolly = e.jolly;
  v.superstar = e.superstar;
  v.montepremi = e.importi[0];
  v.jackpot = e.importi[1];
  v.totalWon = e.importi[2];
  v.totalWinners = e.vincitori[0];
  for (size_t c = 0; c < kCategorieLette; ++c) {
    v.quotas[c] = e.importi[3 + c];
    v.winners[c] = e.vincitori[1 + c];
  }
  v.youtube = e.youtube;
  return v;
}

}  // namespace

std::optional<QVector<mDrawStoring::DrawValues>> UltimeInArchivio(DbSQLite& archive, int count, qint64 finoAnno,
                                                                  qint64 finoConcorso) {
  QVector<mDrawStoring::DrawValues> out;
  if (count <= 0) return out;
  const auto first = archive.SQLSelect(QStringLiteral("select ES01_ANNO, ES01_CONCORSO from main.ES01_ESTRAZIONI\n"
                                                      "where (ES01_ANNO, ES01_CONCORSO) <= (?, ?)\n"
                                                      "order by ES01_ANNO desc, ES01_CONCORSO desc limit 1 offset ?;"),
                                       {QVariant::fromValue(finoAnno), QVariant::fromValue(finoConcorso),
                                        QVariant::fromValue(qint64(count - 1))});
  if (!first) return std::nullopt;
  qint64 anno = 0, concorso = 0;
  if (first->RecordCount() > 0) {
    anno = first->Field(0, 0).IntegerValue();
    concorso = first->Field(0, 1).IntegerValue();
  }
  const auto draws = LeggiEstrazioni(archive, finoAnno, finoConcorso + 1, anno, concorso);
  if (!draws) return std::nullopt;
  for (const Estrazione& e : *draws) out << Valori(e);
  return out;
}

std::optional<QVector<Impossibile>> ConValoriImpossibili(DbSQLite& archive, qint64 finoAnno, qint64 finoConcorso) {
  // Every stored draw, as the archive reads it, judged by the one rule
  // (mDrawStoring::ValoriImpossibili, mDrawStoring::PremiNonAncoraPubblicati);
  // and those whose page was not whole.
  const auto incomplete = mDrawStoring::Incomplete(archive);
  if (!incomplete) return std::nullopt;
  const auto draws = LeggiEstrazioni(archive, finoAnno, finoConcorso + 1);
  if (!draws) return std::nullopt;
  QVector<Impossibile> out;
  for (const Estrazione& e : *draws) {
    const mDrawStoring::DrawValues v = Valori(e);
    Impossibile d{v, mDrawStoring::ValoriImpossibili(v), mDrawStoring::PremiNonAncoraPubblicati(v),
                  incomplete->contains({v.anno, v.concorso})};
    if (!d.cosa.isEmpty() || !d.nonPubblicati.isEmpty() || d.incompleta) out << d;
  }
  return out;
}

std::optional<Riletture> DaRileggere(DbSQLite& archive, const QVector<Impossibile>& tutte, int quanti, qint64 giro) {
  Riletture out;
  out.giro = giro;
  const auto esiste = mDB::HasTable(QStringLiteral("UP02_RILETTURE"), archive);
  if (!esiste) return std::nullopt;
  if (tutte.size() <= quanti && !*esiste) {
    out.scelte = tutte;
    return out;
  }
  Transaction tx(archive, QStringLiteral("mArchiveRebuild.DaRileggere - "));
  if (!tx.Active()) return std::nullopt;
  archive.SQLExecute(QStringLiteral("create table if not exists main.UP02_RILETTURE (\n"
                                    "  UP02_ANNO INTEGER NOT NULL,\n"
                                    "  UP02_CONCORSO INTEGER NOT NULL,\n"
                                    "  UP02_GIRO INTEGER NOT NULL,\n"
                                    "  PRIMARY KEY (UP02_ANNO, UP02_CONCORSO)\n"
                                    ");"));
  const auto rs =
      archive.SQLSelect(QStringLiteral("select UP02_ANNO, UP02_CONCORSO, UP02_GIRO from main.UP02_RILETTURE;"));
  if (archive.Error || !rs) return std::nullopt;
  QHash<QPair<qint64, qint64>, qint64> scelta;
  qint64 ultimo = 0;
  for (int r = 0; r < rs->RecordCount(); ++r) {
    const qint64 g = rs->Field(r, 2).IntegerValue();
    scelta.insert({rs->Field(r, 0).IntegerValue(), rs->Field(r, 1).IntegerValue()}, g);
    ultimo = std::max(ultimo, g);
  }
  // Remembered: nothing of the draws no longer waiting.
  QSet<QPair<qint64, qint64>> attese;
  for (const Impossibile& d : tutte) attese.insert({d.valori.anno, d.valori.concorso});
  for (auto it = scelta.cbegin(); it != scelta.cend() && !archive.Error; ++it)
    if (!attese.contains(it.key()))
      archive.SQLExecute(QStringLiteral("delete from main.UP02_RILETTURE where UP02_ANNO = ? and UP02_CONCORSO = ?;"),
                         {QVariant::fromValue(it.key().first), QVariant::fromValue(it.key().second)});
  if (tutte.size() <= quanti) {
    // All of them are read: no turns to remember beyond those of the draws
    // still waiting, and no table once none is.
    if (!mDB::DropIfEmpty(QStringLiteral("UP02_RILETTURE"), archive, QStringLiteral("mArchiveRebuild.DaRileggere")) ||
        !tx.Commit())
      return std::nullopt;
    out.scelte = tutte;
    return out;
  }
  if (out.giro <= 0) out.giro = ultimo + 1;
  // Chosen by this update already first, then never chosen, then the least
  // lately; the newest first among alike.
  auto chiave = [&](const Impossibile& d) {
    const auto it = scelta.constFind({d.valori.anno, d.valori.concorso});
    const qint64 g = it == scelta.constEnd() ? 0 : *it;
    return std::tuple(g == out.giro ? -1 : g, -d.valori.anno, -d.valori.concorso);
  };
  QVector<Impossibile> ordine = tutte;
  std::stable_sort(ordine.begin(), ordine.end(),
                   [&](const Impossibile& a, const Impossibile& b) { return chiave(a) < chiave(b); });
  ordine.resize(quanti);
  // Remembered: this update's choice.
  for (const Impossibile& d : ordine) {
    if (archive.Error) break;
    archive.SQLExecute(QStringLiteral("insert or replace into main.UP02_RILETTURE (UP02_ANNO, UP02_CONCORSO, UP02_GIRO) "
                                      "values (?, ?, ?);"),
                       {QVariant::fromValue(d.valori.anno), QVariant::fromValue(d.valori.concorso),
                        QVariant::fromValue(out.giro)});
  }
  if (archive.Error || !tx.Commit()) return std::nullopt;
  std::sort(ordine.begin(), ordine.end(), [](const Impossibile& a, const Impossibile& b) {
    return std::pair(a.valori.anno, a.valori.concorso) < std::pair(b.valori.anno, b.valori.concorso);
  });
  out.scelte = ordine;
  out.altre = int(tutte.size() - ordine.size());
  return out;
}

std::optional<mDrawStoring::DrawValues> InArchivio(DbSQLite& archive, qint64 anno, qint64 concorso) {
  const auto draws = LeggiEstrazioni(archive, anno, concorso + 1, anno, concorso);
  if (!draws || draws->isEmpty()) return std::nullopt;
  return Valori(draws->first());
}

ConfrontoRiferimento ConfrontaConRiferimento(DbSQLite& archive) {
  ConfrontoRiferimento out;
  const QString file = RiferimentoAccanto(archive);
  if (file.isEmpty()) {
    out.letto = true;
    return out;
  }
  constexpr qint64 kFine = std::numeric_limits<qint64>::max();
  QString perche;
  const auto rif = EstrazioniDelRiferimento(file, kFine, kFine, 0, 0, &perche);
  if (!rif) {
    // A copy that cannot vouch for its draws: said, and nothing is compared.
    out.letto = true;
    out.copiaNonLetta = perche;
    out.copia = file;
    return out;
  }
  if (rif->isEmpty()) {
    out.letto = true;
    return out;
  }
  // The archive's draws up to the copy's last.
  const Draw& ultimaRif = rif->last().draw;
  const auto tenute = LeggiEstrazioni(archive, ultimaRif.anno, ultimaRif.concorso + 1);
  if (!tenute) {
    Log::Write(QStringLiteral("mArchiveRebuild.ConfrontaConRiferimento - ") + Sql::ErrorLine(archive));
    return out;
  }
  out.letto = true;
  if (tenute->isEmpty()) return out;
  // Up to the last draw of both: the copy's draws after the archive's last
  // are not missing from it, only not downloaded yet (a put-back adds them).
  const auto chiave = [](const Estrazione& e) { return std::make_pair(e.draw.anno, e.draw.concorso); };
  const auto fine = std::min(chiave(tenute->last()), chiave(rif->last()));
  // Every draw that differs: the first starts the put-back, which changes
  // every later one too; each is said.
  // (The later ones as whole rows: what the put-back did to each.)
  auto differenza = [&out](const Draw& draw, const QString& riga, const QString& fatto) {
    if (!out.differenza) out.differenza = Differenza{draw, riga};
    else out.altre << Differenza{draw, riga + QStringLiteral(": ") + fatto + u'.'};
  };
  for (int i = 0, j = 0; i < tenute->size() || j < rif->size();) {
    const auto a = i < tenute->size() ? chiave((*tenute)[i]) : std::make_pair(kFine, kFine);
    const auto r = j < rif->size() ? chiave((*rif)[j]) : std::make_pair(kFine, kFine);
    const auto prima = std::min(a, r);
    if (prima > fine) break;
    const QString nome = mDrawStoring::DrawName(prima.second, prima.first);
    if (a == r) {
      // Value by value, from what the archive holds to the copy's (its
      // prize pool of 0 is no value).
      const Estrazione& copia = (*rif)[j];
      const QStringList cambi =
          mDrawStoring::Cambi(Valori(copia), Valori((*tenute)[i]), QStringLiteral("in archivio"), copia.importi[0] != 0);
      if (!cambi.isEmpty())
        differenza((*tenute)[i].draw, QStringLiteral("Estrazione %1 in archivio diversa da quella della copia di "
                                                     "riferimento del programma, che ha %2")
                                          .arg(nome, mDrawStoring::Elenco(cambi)),
                   QStringLiteral("riportata ai valori della copia"));
      ++i;
      ++j;
    } else if (a < r) {
      differenza((*tenute)[i].draw, QStringLiteral("Estrazione %1 in archivio assente dalla copia di riferimento del "
                                                   "programma")
                                        .arg(nome),
                 QStringLiteral("tolta dall'archivio"));
      ++i;
    } else {
      differenza((*rif)[j].draw, QStringLiteral("Estrazione %1 della copia di riferimento del programma mancante in "
                                                "archivio")
                                     .arg(nome),
                 QStringLiteral("aggiunta dalla copia"));
      ++j;
    }
  }
  // The copy's draws after the archive's last, which a put-back adds.
  if (out.differenza)
    for (const Estrazione& e : *rif)
      if (chiave(e) > chiave(tenute->last())) {
        if (out.aggiunte++ == 0) out.primaAggiunta = e.draw;
        out.ultimaAggiunta = e.draw;
      }
  return out;
}

QString DifferenzeDalRiferimento(const mDrawStoring::DrawValues& v, const mDrawStoring::DrawValues& copia) {
  // Value by value from what to what (the copy's prize pool of 0 is none),
  // the first few, for a row that can be read: a page of another draw
  // differs in nearly every value.
  return mDrawStoring::ElencoBreve(mDrawStoring::Cambi(v, copia, QStringLiteral("nella copia"), copia.montepremi != 0),
                                   4);
}

QString DiversoDalRiferimento(DbSQLite& archive, const mDrawStoring::DrawValues& v) {
  const QString file = RiferimentoAccanto(archive);
  if (file.isEmpty()) return {};
  const auto rif = EstrazioniDelRiferimento(file, v.anno, v.concorso + 1, v.anno, v.concorso);
  if (!rif || rif->isEmpty()) return {};
  return DifferenzeDalRiferimento(v, Valori(rif->first()));
}

QVector<DelRiferimento> NelRiferimento(DbSQLite& archive, qint64 daAnno, qint64 daConcorso) {
  QVector<DelRiferimento> out;
  const QString file = RiferimentoAccanto(archive);
  if (file.isEmpty()) return out;
  constexpr qint64 kFine = std::numeric_limits<qint64>::max();
  const auto rif = EstrazioniDelRiferimento(file, kFine, kFine, daAnno, daConcorso);
  if (!rif) return out;
  for (const Estrazione& e : *rif) out << DelRiferimento{Valori(e), e.Dizionario()};
  return out;
}

namespace {

// The transaction that writes the kept draws and their statistics into the
// copy `db`, from the reference copy's rows (attached as kAlias) when
// `daRiferimento`, then StoreDraw. False with `messaggio` set when it failed
// (rolled back).
bool Ricostruisci(DbSQLite& db, const Request& req, const QVector<Estrazione>& tenute, const Riferimento& rif,
                  bool daRiferimento, const QVector<ColonneProprie>& proprie, Outcome& out, QString* messaggio) {
  auto fallita = [&](const QString& m) {
    *messaggio = m;
    return false;
  };
  Transaction tx(db);
  if (!tx.Active()) return fallita(MotivoDi(req, db));

  for (const ColonneProprie& c : proprie)
    if (!MettiDaParte(db, c)) return fallita(MotivoDi(req, db));
  for (const QString& t : TabelleRicostruite()) {
    db.SQLExecute(QStringLiteral("delete from main.%1;").arg(t));
    if (db.Error) return fallita(MotivoDi(req, db));
  }
  // The keys the database assigns start again as in a new archive.
  db.SQLExecute(QStringLiteral("update main.sqlite_sequence set seq = 0 where name in ('ST05_NUM_RITARDI', "
                               "'UP01_SYNC');"));
  if (db.Error) return fallita(MotivoDi(req, db));

  int primaDaSalvare = 0;
  if (daRiferimento) {
    // The reference copy's rows are what a new archive of its draws holds.
    for (const mDB::TabellaArchivio& t : mDB::SchemaArchivio()) {
      if (!TabelleRicostruite().contains(t.nome)) continue;
      const QString colonne = t.colonne.join(QStringLiteral(", "));
      db.SQLExecute(QStringLiteral("insert into main.%1 (%2) select %2 from %3.%1 order by rowid;")
                        .arg(t.nome, colonne, kAlias));
      if (db.Error) return fallita(MotivoDi(req, db));
    }
    primaDaSalvare = int(rif.estrazioni.size());
    // The prizes a refresh wrote since, through the same writes as the refresh.
    for (int i = 0; i < primaDaSalvare; ++i) {
      const Estrazione& e = tenute[i];
      if (e.StessiPremi(rif.estrazioni[i])) continue;
      QString why;
      // (As stored: a value no draw of its time can have is kept, not refused.)
      QStringList impossibili;
      const auto v = mDrawStoring::ReadDetail(e.Dizionario(), mDrawStoring::Amounts::InEuro, &why, &impossibili);
      if (!v)
        return fallita(ConMotivo(req, QStringLiteral("l'estrazione %1 in archivio non si legge: %2")
                                          .arg(mDrawStoring::DrawName(e.draw.concorso, e.draw.anno), why)));
      mDB::Montepremi premi;
      premi.Montepremio = v->montepremi;
      premi.Jackpot = v->jackpot;
      std::copy(v->winners.begin(), v->winners.end(), premi.NumWin.begin());
      std::copy(v->quotas.begin(), v->quotas.end(), premi.Quota.begin());
      if (!mDB::Update_ES02(v->anno, v->concorso, v->data, premi, &db) ||
          !mDB::Update_ES03(v->anno, v->concorso, v->data, v->totalWinners, v->totalWon, v->youtube, &db))
        return fallita(MotivoDi(req, db));
    }
  }

  // The other draws, one by one, as a build from the history file stores
  // them. A draw put right is checked as a page's values are; a draw kept is
  // stored as the archive holds it: a value an earlier build stored that no
  // draw of its time can have stays as it is (the download reads that
  // draw's page again until it puts it right), unless it is one of a draw
  // this rebuild puts right (then the archive cannot tell the two apart).
  mDrawStoring::KnownDraws known, giuste;
  for (int i = 0; i < primaDaSalvare; ++i)
    if (!tenute[i].conservata) giuste.Add(Valori(tenute[i]));
  QStringList impossibili;
  mDrawStoring::Options o;
  o.amounts = mDrawStoring::Amounts::InEuro;
  o.oggi = std::nullopt;
  o.known = &known;
  out.stored = 0;
  for (int i = primaDaSalvare; i < tenute.size(); ++i) {
    if (Fermato(req)) return fallita(MessaggioFermato(req));
    const Estrazione& e = tenute[i];
    o.impossibili = e.conservata ? &impossibili : nullptr;
    if (e.conservata)
      if (const auto same = mDrawStoring::StessiValoriDi(giuste, Valori(e)))
        return fallita(ConMotivo(req, QStringLiteral("l'estrazione %1 in archivio non si salva di nuovo (ha %2 "
                                                     "dell'estrazione %3, corretta ora)")
                                          .arg(mDrawStoring::DrawName(e.draw.concorso, e.draw.anno),
                                               mDrawStoring::ValoriDi(same->genere),
                                               mDrawStoring::DrawName(same->draw.concorso, same->draw.anno))));
    const auto r = mDrawStoring::StoreDraw(e.Dizionario(), o, &db);
    if (!e.conservata && r.stored()) giuste.Add(r.values);
    if (!r.stored()) {
      if (r.outcome == mDrawStoring::Outcome::Failed) return fallita(MotivoDi(req, db));
      QString why = r.message;
      if (why.endsWith(u'.')) why.chop(1);
      return fallita(ConMotivo(req, QStringLiteral("l'estrazione %1 in archivio non si salva di nuovo (%2)")
                                        .arg(mDrawStoring::DrawName(tenute[i].draw.concorso, tenute[i].draw.anno), why)));
    }
    Passo(req, Step::Stored, ++out.stored);
  }

  // The synchronisation row on the last kept draw (the reference copy's own
  // when no draw followed it).
  if (!tenute.isEmpty()) {
    const Draw& last = tenute.last().draw;
    const auto up = db.SQLSelect(QStringLiteral("select UP01_LAST_ANNO, UP01_LAST_CONCORSO from main.UP01_SYNC\n"
                                                "order by UP01_LAST_ANNO desc, UP01_LAST_CONCORSO desc limit 1;"));
    if (!up) return fallita(MotivoDi(req, db));
    const bool giusta = up->RecordCount() > 0 && up->Field(0, 0).IntegerValue() == last.anno &&
                        up->Field(0, 1).IntegerValue() == last.concorso;
    if (!giusta && !mDB::Update_UP01(last.anno, last.concorso, &db)) return fallita(MotivoDi(req, db));
  }

  for (const ColonneProprie& c : proprie)
    if (!Rimetti(db, c)) return fallita(MotivoDi(req, db));
  if (Fermato(req)) return fallita(MessaggioFermato(req));
  if (!tx.Commit()) return fallita(MotivoDi(req, db));
  return true;
}

// Copies the whole database of `da` into `a`, page by page, in the read
// transaction `da` has open: the stop is looked at between pages.
bool Copia(DbSQLite& da, DbSQLite& a, const Request& req, QString* messaggio) {
  sqlite3_backup* b = sqlite3_backup_init(a.Handle(), "main", da.Handle(), "main");
  if (!b) {
    const int rc = sqlite3_errcode(a.Handle());
    *messaggio = ConMotivo(req, motivo::Database(rc, QString::fromUtf8(sqlite3_errmsg(a.Handle()))));
    return false;
  }
  int rc = SQLITE_OK;
  while (rc == SQLITE_OK && !Fermato(req)) rc = sqlite3_backup_step(b, 256);
  const int fine = sqlite3_backup_finish(b);
  if (Fermato(req)) {
    *messaggio = MessaggioFermato(req);
    return false;
  }
  if (rc == SQLITE_DONE) rc = fine;
  if (rc == SQLITE_OK) return true;
  const bool tenuto = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
  *messaggio = tenuto ? NonFatto(req) + QStringLiteral(" perché ") + mDB::MotivoOccupato() + QStringLiteral(".")
                      : ConMotivo(req, motivo::Database(rc, QString::fromUtf8(sqlite3_errstr(rc))));
  return false;
}

}  // namespace

Prepared Prepare(const Request& req) {
  Prepared p;
  p.s_ = std::make_unique<Prepared::State>();
  Prepared::State& s = *p.s_;
  s.req = req;
  s.temp = TemporaryFile(req.archive);
  auto fallita = [&](const QString& m) {
    s.outcome = {};
    s.outcome.message = m;
    Log::Write(QStringLiteral("mArchiveRebuild.Prepare - ") + m);
    p.Discard();
    return std::move(p);
  };
  Log::Write(QStringLiteral("mArchiveRebuild.Prepare - INI: ") + req.archive + QStringLiteral(" di nuovo dall'estrazione ") +
             mDrawStoring::DrawName(req.concorso, req.anno));

  // What a rebuild killed before left (never an archive: nothing opens it).
  if (QFileInfo::exists(s.temp) || QFileInfo(s.temp).isSymLink()) {
    if (QFileInfo(s.temp).isDir() || !QFile::remove(s.temp))
      return fallita(ConMotivo(req, QStringLiteral("non si può togliere %1, lasciato da una ricostruzione "
                                                   "precedente")
                                        .arg(QDir::toNativeSeparators(s.temp))));
    Log::Write(QStringLiteral("mArchiveRebuild.Prepare - tolto il file di una ricostruzione interrotta: ") + s.temp);
  }
  TogliCompagni(s.temp);

  // Nothing is built that could not take the archive's place.
  if (QFileInfo::exists(req.archive)) {
    switch (DbSQLite::PermessoDiScrittura(req.archive)) {
      case DbSQLite::Permesso::FileSoloLettura:
        return fallita(ConMotivo(req, QStringLiteral("il file dell'archivio si può solo leggere")));
      case DbSQLite::Permesso::CartellaSoloLettura:
        return fallita(ConMotivo(req, motivo::File(QFileDevice::PermissionsError, s.temp)));
      case DbSQLite::Permesso::Scrittura:
        break;
    }
  }
  if (Fermato(req)) return fallita(MessaggioFermato(req));

  s.lavoro = mDB::ConnessioneDelLavoro(req.archive, req.attesaMs, req.stop, req.budgetMs);
  DbSQLite& lavoro = *s.lavoro;
  if (!lavoro.IsConnected()) {
    if (Fermato(req) || mDB::Occupato(&lavoro)) return fallita(MotivoDi(req, lavoro));
    return fallita(ConMotivo(req, motivo::DatabaseNonAperto(lavoro)));
  }

  DbSQLite nuovo(s.temp);
  nuovo.Silenzioso = true;
  nuovo.SetBusyTimeout(req.attesaMs);
  nuovo.SetStopFlag(req.stop);
  if (!nuovo.CreateDatabaseFile()) return fallita(ConMotivo(req, motivo::DatabaseNonAperto(nuovo)));
  s.nuovo = IdentitaDi(s.temp);
  // Written in one go and thrown away on any failure: no journal on the
  // disk, no wait for it; the whole file goes to the disk once complete.
  nuovo.SQLExecute(QStringLiteral("pragma synchronous = off; pragma journal_mode = memory;"));
  if (nuovo.Error) return fallita(MotivoDi(req, nuovo));

  // The snapshot: the whole working archive copied under one read lock, and
  // the version of its data then, to tell at the swap whether it changed.
  lavoro.SQLExecute(QStringLiteral("begin;"));
  std::optional<RecordSet> versione;
  if (!lavoro.Error && lavoro.SQLSelect(QStringLiteral("select count(*) from sqlite_master;")))
    versione = lavoro.SQLSelect(QStringLiteral("pragma data_version;"));
  if (!versione || versione->RecordCount() == 0) {
    const QString m = MotivoDi(req, lavoro);
    lavoro.SQLExecute(QStringLiteral("rollback;"));
    return fallita(m);
  }
  s.versioneDati = versione->Field(0, 0).IntegerValue();
  s.archivio = IdentitaDi(req.archive);
  QString messaggio;
  const bool copiato = Copia(lavoro, nuovo, req, &messaggio);
  lavoro.SQLExecute(QStringLiteral("rollback;"));
  if (!copiato) return fallita(messaggio);
  // Opened again on the copy, as the archive it is to become: with the
  // journal SQLite deletes at every commit (an archive in write-ahead mode
  // goes back to it; the copy took its mode), then rebuilt as above, with a
  // cache that holds the whole file (some megabytes), which every draw
  // stored reads again. The archive's own triggers, if it has any, do not
  // fire while it is rebuilt.
  nuovo.Close();
  if (nuovo.Connect())
    nuovo.SQLExecute(QStringLiteral("pragma journal_mode = delete; pragma synchronous = off; "
                                    "pragma journal_mode = memory; pragma cache_size = -65536;"));
  if (!nuovo.IsConnected() || nuovo.Error) return fallita(MotivoDi(req, nuovo));
  sqlite3_db_config(nuovo.Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  Passo(req, Step::Copied);

  // The copy is the working archive: what it lacks, the archive lacks.
  const auto mancanze = mDB::MancanzeArchivio(nuovo);
  if (!mancanze) return fallita(MotivoDi(req, nuovo));
  if (!mancanze->Nessuna()) {
    QStringList cosa = mancanze->tabelle;
    cosa << mancanze->colonne;
    return fallita(ConMotivo(req, QStringLiteral("all'archivio mancano %1").arg(cosa.join(QStringLiteral(", ")))));
  }
  // The draws kept as they are (those before the first stored again), and
  // the draws from it on, as stored.
  constexpr qint64 kFine = std::numeric_limits<qint64>::max();
  auto tenute = LeggiEstrazioni(nuovo, req.anno, req.concorso);
  const auto dopo = tenute ? LeggiEstrazioni(nuovo, kFine, kFine, req.anno, req.concorso) : std::nullopt;
  const auto proprie = dopo ? ColonneFuoriSchema(nuovo) : std::nullopt;
  if (!proprie) return fallita(MotivoDi(req, nuovo));
  if (dopo->isEmpty() && !req.valoriDelRiferimento)
    return fallita(ConMotivo(req, QStringLiteral("in archivio non ci sono né l'estrazione %1 né estrazioni successive")
                                      .arg(mDrawStoring::DrawName(req.concorso, req.anno))));
  // Each draw to put right is one the archive holds from (anno, concorso) on.
  QHash<QPair<qint64, qint64>, Estrazione> giuste;
  for (const mDrawStoring::DrawValues& v : req.correzioni) {
    const bool tenuta = std::any_of(dopo->cbegin(), dopo->cend(), [&v](const Estrazione& e) {
      return e.draw.anno == v.anno && e.draw.concorso == v.concorso;
    });
    if (!tenuta)
      return fallita(ConMotivo(req, QStringLiteral("l'estrazione %1 da correggere non è in archivio dall'estrazione %2 in "
                                                   "poi")
                                        .arg(mDrawStoring::DrawName(v.concorso, v.anno),
                                             mDrawStoring::DrawName(req.concorso, req.anno))));
    giuste.insert({v.anno, v.concorso}, DaValori(v));
  }

  // The reference copy: its draws are never changed, and its rows serve when
  // its draws are the first ones, as they are in the archive.
  const Riferimento rif = LeggiRiferimento(req, lavoro.BusyBudgetLeft());
  if (Fermato(req)) return fallita(MessaggioFermato(req));
  const auto chiave = [](const Estrazione& e) { return std::make_pair(e.draw.anno, e.draw.concorso); };
  // The draw after which the later ones are stored again as they are.
  std::pair<qint64, qint64> ultimaGiusta{0, 0};
  if (req.valoriDelRiferimento) {
    // Its draws from the one asked on take the place of the archive's.
    if (!rif.letto)
      return fallita(ConMotivo(req, QStringLiteral("la copia di riferimento del programma %1 non si legge")
                                        .arg(QDir::toNativeSeparators(rif.file))));
    // A prize pool the archive has where the copy has none (its 0) is kept.
    QHash<QPair<qint64, qint64>, double> montepremi;
    for (const Estrazione& e : *dopo)
      if (e.importi[0] != 0) montepremi.insert({e.draw.anno, e.draw.concorso}, e.importi[0]);
    for (Estrazione e : rif.estrazioni) {
      if (chiave(e) < std::make_pair(req.anno, req.concorso)) continue;
      if (e.importi[0] == 0) e.importi[0] = montepremi.value({e.draw.anno, e.draw.concorso}, 0.0);
      e.conservata = false;
      tenute->push_back(e);
    }
    if (!rif.estrazioni.isEmpty()) ultimaGiusta = chiave(rif.estrazioni.last());
    // The draws the archive holds after the copy's last, as they are.
    for (const Estrazione& e : *dopo)
      if (chiave(e) > ultimaGiusta) tenute->push_back(e);
  } else {
    if (rif.letto && !rif.estrazioni.isEmpty()) {
      const Draw& ultima = rif.estrazioni.last().draw;
      for (const mDrawStoring::DrawValues& v : req.correzioni)
        if (std::make_pair(ultima.anno, ultima.concorso) >= std::make_pair(v.anno, v.concorso))
          return fallita(QStringLiteral("Estrazione %1 non corretta: la copia di riferimento del programma, che arriva "
                                        "all'estrazione %2, la contiene, e le sue estrazioni non si cambiano (archivio "
                                        "non modificato).")
                             .arg(mDrawStoring::DrawName(v.concorso, v.anno),
                                  mDrawStoring::DrawName(ultima.concorso, ultima.anno)));
    }
    for (const Estrazione& e : *dopo) {
      const auto giusta = giuste.constFind({e.draw.anno, e.draw.concorso});
      if (giusta == giuste.constEnd()) {
        tenute->push_back(e);
        continue;
      }
      Estrazione corretta = *giusta;
      corretta.conservata = false;
      tenute->push_back(corretta);
      ultimaGiusta = std::max(ultimaGiusta, chiave(e));
    }
  }
  bool daRiferimento = rif.usabile && rif.estrazioni.size() <= tenute->size();
  for (int i = 0; daRiferimento && i < rif.estrazioni.size(); ++i)
    daRiferimento = StessaEstrazione(rif.estrazioni[i], (*tenute)[i]);
  if (rif.letto && !daRiferimento)
    Log::Write(QStringLiteral("mArchiveRebuild.Prepare - copia di riferimento non usata: le sue estrazioni non sono "
                              "le prime dell'archivio"));

  nuovo.SetBusyBudget(rif.budgetMs);
  if (daRiferimento) {
    nuovo.SQLExecute(QStringLiteral("attach database ? as %1;").arg(kAlias), {rif.file});
    daRiferimento = !nuovo.Error;
    if (!daRiferimento) Log::Write(QStringLiteral("mArchiveRebuild.Prepare - copia di riferimento non aperta: ") +
                                   Sql::ErrorLine(nuovo));
  }
  Outcome& out = s.outcome;
  bool fatto = Ricostruisci(nuovo, req, *tenute, rif, daRiferimento, *proprie, out, &messaggio);
  if (daRiferimento) {
    if (!fatto && !Fermato(req)) {
      // The reference copy's rows could not be taken: every draw stored one by one.
      Log::Write(QStringLiteral("mArchiveRebuild.Prepare - dalla copia di riferimento non riuscita (") + messaggio +
                 QStringLiteral("): ogni estrazione salvata di nuovo"));
      nuovo.SQLExecute(QStringLiteral("detach database %1;").arg(kAlias));
      daRiferimento = false;
      fatto = Ricostruisci(nuovo, req, *tenute, rif, false, *proprie, out, &messaggio);
    } else {
      nuovo.SQLExecute(QStringLiteral("detach database %1;").arg(kAlias));
    }
  }
  if (!fatto) return fallita(messaggio);
  Passo(req, Step::Built);

  nuovo.Close();
  if (Fermato(req)) return fallita(MessaggioFermato(req));
  if (!SulDisco(s.temp) || !SulDisco(QFileInfo(s.temp).absolutePath()))
    return fallita(ConMotivo(req, QStringLiteral("il nuovo archivio non si scrive sul disco: ") +
                                      motivo::DelSistema(errno, s.temp)));
  // One budget for every wait: what the reference copy's reading left for the swap.
  lavoro.SetBusyBudget(nuovo.BusyBudgetLeft());

  out.ok = true;
  out.message.clear();
  out.kept = int(tenute->size());
  out.keptAfter = int(std::count_if(tenute->cbegin(), tenute->cend(),
                                    [&](const Estrazione& e) { return chiave(e) > ultimaGiusta; }));
  if (ultimaGiusta == std::make_pair(qint64(0), qint64(0))) out.keptAfter = 0;
  out.lastRight.anno = ultimaGiusta.first;
  out.lastRight.concorso = ultimaGiusta.second;
  for (const Estrazione& e : *tenute)
    if (out.keptAfter > 0 && chiave(e) > ultimaGiusta) {
      out.firstAfter = e.draw;
      break;
    }
  out.fromReference = daRiferimento;
  if (!tenute->isEmpty()) out.last = tenute->last().draw;
  Log::Write(QStringLiteral("mArchiveRebuild.Prepare - END: %1 estrazioni, %2 salvate una per una%3")
                 .arg(out.kept)
                 .arg(out.stored)
                 .arg(daRiferimento ? QStringLiteral(" dopo quelle della copia di riferimento") : QString()));
  Passo(req, Step::OnDisk);
  return p;
}

Outcome PutInPlace(Prepared& p) {
  if (!p.Ready()) {
    Outcome o = p.outcome();
    o.ok = false;
    if (o.message.isEmpty()) o.message = QStringLiteral("Nessun archivio ricostruito da mettere al suo posto.");
    return o;
  }
  Prepared::State& s = *p.s_;
  const Request& req = s.req;
  DbSQLite& db = *s.lavoro;
  auto fallita = [&](const QString& m) {
    Log::Write(QStringLiteral("mArchiveRebuild.PutInPlace - ") + m);
    p.Discard();
    s.outcome.ok = false;
    s.outcome.message = m;
    return s.outcome;
  };
  if (Fermato(req)) return fallita(MessaggioFermato(req));

  // An archive in write-ahead mode goes back to the journal SQLite deletes
  // at every commit, its log written into it: no log of the old file may lie
  // beside the new one. That takes the file alone.
  auto modo = db.SQLSelect(QStringLiteral("pragma journal_mode;"));
  if (!modo || modo->RecordCount() == 0) return fallita(MotivoDi(req, db));
  if (modo->Field(0, 0).StringValue().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0) {
    modo = db.SQLSelect(QStringLiteral("pragma journal_mode = delete;"));
    if (!modo || modo->RecordCount() == 0) return fallita(MotivoDi(req, db));
    if (modo->Field(0, 0).StringValue().compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0)
      return fallita(NonFatto(req) + QStringLiteral(" perché ") + mDB::MotivoOccupato() + QStringLiteral("."));
  }

  // No other connection reads or writes the old file from here to the
  // rename, and none has a write under way (SQLite has rolled back one left
  // by a program that ended mid-write).
  db.SQLExecute(QStringLiteral("begin exclusive;"));
  if (db.Error) return fallita(MotivoDi(req, db));
  const auto versione = db.SQLSelect(QStringLiteral("pragma data_version;"));
  if (!versione || versione->RecordCount() == 0) return fallita(MotivoDi(req, db));
  if (versione->Field(0, 0).IntegerValue() != s.versioneDati || !(IdentitaDi(req.archive) == s.archivio))
    return fallita(ConMotivo(req, QStringLiteral("l'archivio è cambiato dopo che la ricostruzione lo ha letto")));
  if (const int altre = AltreAperture(req.archive); altre > 0) {
    Log::Write(QStringLiteral("mArchiveRebuild.PutInPlace - connessioni del programma ancora aperte sull'archivio: %1")
                   .arg(altre));
    return fallita(ConMotivo(req, QStringLiteral("l'archivio è ancora aperto in un'altra parte del programma")));
  }
  if (!(IdentitaDi(s.temp) == s.nuovo))
    return fallita(ConMotivo(req, QStringLiteral("il file del nuovo archivio %1 non è più quello della ricostruzione")
                                      .arg(QDir::toNativeSeparators(s.temp))));
  Passo(req, Step::Locked);
  if (Fermato(req)) return fallita(MessaggioFermato(req));
  // What lies beside the old file goes while it is held whole: after the
  // rename the name is the new file's, whose journal a program may be writing.
  TogliCompagni(req.archive);

  // One step: whoever opens the name finds the old file or the new one.
  if (::rename(QFile::encodeName(s.temp).constData(), QFile::encodeName(req.archive).constData()) != 0) {
    const int err = errno;
    const QString why = err == EACCES || err == EPERM || err == EROFS
                            ? motivo::File(QFileDevice::PermissionsError, req.archive)
                            : motivo::DelSistema(err);
    return fallita(ConMotivo(req, QStringLiteral("il nuovo archivio non ha preso il posto del vecchio: ") + why));
  }
  s.messo = true;
  SulDisco(QFileInfo(req.archive).absolutePath());
  Passo(req, Step::Renamed);
  // The lock was on the old file, which no name leads to any more.
  db.Close();
  s.lavoro.reset();
  Log::Write(QStringLiteral("mArchiveRebuild.PutInPlace - END: archivio ricostruito dall'estrazione ") +
             mDrawStoring::DrawName(req.concorso, req.anno));
  return s.outcome;
}

void CloseWindowHandle() {
  if (mDB::DB) mDB::DB->Close();
}

bool ReopenWindowHandle() {
  if (!mDB::DB) return false;
  mDB::DB->Close();
  return mDB::DB->ConnectAncheSeTenuto();
}

}  // namespace mArchiveRebuild
