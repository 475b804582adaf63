// The user database module: its handle, the schema, the version row and the
// start-up upgrade, and the helpers its table families share
// (userDB_Sistemi.cpp, userDB_Algoritmi.cpp, userDB_Calibrazione.cpp).

#include "data/user/userDB.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "App.h"
#include "Log.h"
#include "Motivi.h"
#include "mFunz.h"
#include "data/user/userDB_Internal.h"

namespace userDB {

namespace {

DbSQLite* g_db = nullptr;
std::unique_ptr<DbSQLite> g_owned;

const char* const kSchema =
#include "UserSchema.inc"
    ;

void LogUpgradeError(const DbSQLite& db) {
  // A handle that asks again and again meets the same hold: said once.
  const int code = db.ErrorCode & 0xff;
  if (db.Silenzioso && db.Error && (code == SQLITE_BUSY || code == SQLITE_LOCKED)) return;
  Log::Write("wMain.Open - ErrorCode: " + QString::number(db.ErrorCode) +
             " - ErrorMessage: " + db.ErrorMessage.trimmed());
}

std::atomic<bool> g_danneggiato{false};
// And so damaged that the module handle could not be opened on it.
std::atomic<bool> g_danneggiatoChiuso{false};
// The file the start found it may not write (SegnaSolaLettura), and why.
std::atomic<int> g_solaLettura{static_cast<int>(SolaLettura::No)};
// What the markings name, written on the window's thread and read by the
// workers as they open their connections (SoloLettura): behind a lock.
struct Segnati {
  std::mutex m;
  // The file the marking found damaged (the module handle's).
  QString fileDanneggiato;
  // The file marked as one the program may not write.
  QString fileSolaLettura;
  // What the start found missing in the saved columns' and the rules' tables.
  QStringList colonneMancanti;
  QStringList regoleMancanti;
  // Why the opening could not bring the file up to the program's layout.
  QString aggiornamentoMancato;
};
Segnati& Segni() {
  static Segnati s;
  return s;
}
// Saves and deletes writing on connections of their own, on any thread, and
// whether the calling thread's is one of them.
std::atomic<int> g_scritture{0};
thread_local int t_scritture = 0;

void QueryOnly(DbSQLite& db, bool on) {
  if (!db.IsConnected()) return;
  db.SQLExecute(on ? QStringLiteral("pragma query_only = 1;") : QStringLiteral("pragma query_only = 0;"));
  if (db.Error) Log::Write("userDB.query_only - " + Sql::ErrorLine(db));
}

}  // namespace

using interno::kEol;

// ---- shared helpers ----------------------------------------------------------------

namespace interno {

QVariant DateParam(const std::optional<QDate>& d) {
  if (!d || !d->isValid()) return QVariant();
  return d->toString(Qt::ISODate);
}

double Rounded(double v, int decimals) { return QString::number(v, 'f', decimals).toDouble(); }

std::optional<RecordSet> LeggiAlPiu(DbRef ref, QString sql, QVariantList params, qint64 n) {
  if (n != 0) {
    sql += "limit ?;" + kEol;
    params << n;
  }
  return Sql::Read(Resolve(ref), sql, params);
}

bool Scrivi(DbSQLite& db, const QString& sql, const QVariantList& params, const QString& okLine, qint64* lastId) {
  // (The transaction logs a failure to begin or to end; the statement's own
  // failure is logged by Sql::Write, and the transaction rolled back.)
  Transaction tx(db, QString(), Transaction::Inizio::SenzaAttesa);
  if (!tx.Active()) return false;
  qint64 id = 0;
  if (!Sql::Write(db, sql, params, QString(), &id)) return false;
  if (!tx.Commit()) return false;
  if (lastId) *lastId = id;
  if (!okLine.isEmpty()) Log::Write(okLine);
  return true;
}

ScritturaPropria::ScritturaPropria() {
  g_scritture.fetch_add(1);
  ++t_scritture;
}
ScritturaPropria::~ScritturaPropria() {
  --t_scritture;
  g_scritture.fetch_sub(1);
}

EsitoScrittura Elimina(const Eliminazione& cosa, qint64 id, DbRef ref) {
  const QString soggetto = QString::fromUtf8(cosa.soggetto);
  EsitoScrittura e;
  e.id = id;
  DbSQLite& h = Resolve(ref);
  if (!h.IsConnected()) {
    e.messaggio = soggetto + QStringLiteral(" non eliminato: ") + MotivoNonAperto(h) + QStringLiteral(".");
    return e;
  }
  const ScritturaPropria propria;
  // The transaction is rolled back before the failure is told: the message
  // says whether the file is as it was.
  std::optional<Transaction> tx;
  auto fallito = [&]() {
    if (tx) tx->Rollback();
    e.ripristinoIncompleto = h.RipristinoIncompleto();
    e.messaggio = soggetto + " non eliminato: " + MotivoConDettaglio(h);
    e.presa = h.NonIniziataPerPresa();
    e.righe = e.testate = 0;
    return e;
  };
  // Deletes the rows of `tabella` whose `chiave` is the id; how many, or -1.
  auto elimina = [&](const char* tabella, const char* chiave) -> qint64 {
    h.SQLExecute("delete from " + QString::fromLatin1(tabella) + kEol + "where " + QString::fromLatin1(chiave) +
                     " = ?" + kEol + ";" + kEol,
                 {id});
    if (!h.Error) return h.Changes();
    Log::Write(Sql::ErrorLine(h));
    return -1;
  };
  // (Millions of columns take seconds, as for a save.)
  tx.emplace(h, QString(), Transaction::Inizio::SenzaAttesaLettureLibere);
  if (!tx->Active()) return fallito();
  e.righe = elimina(cosa.righe, cosa.righeChiave);
  if (e.righe < 0) return fallito();
  e.testate = elimina(cosa.testata, cosa.testataChiave);
  if (e.testate < 0) return fallito();
  if (!tx->Commit()) return fallito();
  Log::Write(QString::fromLatin1(cosa.righeLog));
  Log::Write(QString::fromLatin1(cosa.testataLog));
  e.ok = true;
  const QString righe = QString::fromUtf8(cosa.righeNome);
  if (e.testate > 0) {
    e.messaggio = soggetto + " eliminato con " + QString::number(e.righe) + " " +
                  (e.righe == 1 ? QString::fromUtf8(cosa.riga) : righe) + ".";
  } else if (e.righe > 0) {
    e.messaggio = QString::fromUtf8(cosa.articolo) + " non esisteva più: " +
                  (e.righe == 1 ? "eliminata 1 " + QString::fromUtf8(cosa.riga) + " rimasta."
                                : "eliminate " + QString::number(e.righe) + " " + righe + " rimaste.");
  } else {
    e.messaggio = QString::fromUtf8(cosa.articolo) + QStringLiteral(" non esiste più: nulla da eliminare.");
  }
  return e;
}

}  // namespace interno

// ---- module handle -------------------------------------------------------------

DbSQLite* uDB() { return g_db; }

void SetUDB(DbSQLite* db) {
  g_db = db;
  if (g_owned && g_owned.get() != db) g_owned.reset();
}

DbSQLite& EnsureUDB() {
  if (!g_db) {
    g_owned = std::make_unique<DbSQLite>();
    g_db = g_owned.get();
  }
  return *g_db;
}

DbSQLite& Resolve(DbRef ref) { return ref.Or(g_db); }

// ---- short waits ----------------------------------------------------------------

AttesaBreve::AttesaBreve(DbRef ref, int ms) : h_(Resolve(ref)), prima_(h_.BusyTimeout()) {
  h_.SetBusyTimeout(std::min(ms, prima_ > 0 ? prima_ : ms));
}

AttesaBreve::~AttesaBreve() { h_.SetBusyTimeout(prima_); }

bool Occupato(DbRef ref) {
  const DbSQLite& h = Resolve(ref);
  if (&h == g_db && !h.IsConnected() && InAttesa()) return !InControllo();
  const int code = h.ErrorCode & 0xff;
  return h.Error && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

bool UltimaLetturaFallita(DbRef ref) { return Resolve(ref).Error; }

bool TenutoDaAltri(const QString& file, bool perScrittura, const std::atomic<bool>* ferma) {
  // SQLite's locks on the file tell, without a lock taken nor a byte read:
  // the look keeps no other program from reading the file, nor its holder
  // from writing it.
  bool annullaGiornale = false;
  // (A reading of a moment, a third program's in a loop, is no hold.)
  switch (DbSQLite::PresaDurevoleDiAltri(file)) {
    case DbSQLite::Presa::Esclusiva:
      return true;
    case DbSQLite::Presa::Scrittura:
    case DbSQLite::Presa::Lettura:
      return perScrittura;
    case DbSQLite::Presa::Nessuna: {
      // A journal beside a file no one holds is a write that did not end:
      // the reading below rolls it back. Otherwise nothing to do.
      const QFileInfo giornale(file + QStringLiteral("-journal"));
      if (!giornale.exists() || giornale.size() == 0) return false;
      annullaGiornale = true;
      break;
    }
    case DbSQLite::Presa::Sconosciuta:
      break;
  }
  DbSQLite prova(file);
  prova.Silenzioso = true;
  prova.SetBusyTimeout(1);
  if (ferma) prova.SetStopFlag(ferma);
  // Its opening reads the file under a shared lock, which keeps no one from
  // reading.
  if (!prova.ConnectForWorker()) return Occupato(prova);
  if (!perScrittura || annullaGiornale) return false;
  // The lock a write takes to begin, asked for and given back at once:
  // refused while another connection writes or holds the file; others go on
  // reading meanwhile. Nothing is written.
  prova.SQLExecute(QStringLiteral("begin immediate"));
  const bool tenuto = Occupato(prova);
  if (!prova.Error) prova.SQLExecute(QStringLiteral("rollback"));
  return tenuto;
}

bool ScritturaInCorso() { return g_scritture.load() - t_scritture > 0; }

namespace {
Coordinamento& IlCoordinamento() {
  static Coordinamento c;
  return c;
}
std::atomic<int> g_lavoriDiScrittura{0};
std::atomic<int> g_lettureProprie{0};
std::atomic<qint64> g_scrittureNonRiuscite{0};
std::atomic<qint64> g_letture{0};
StatoApertura Stato() {
  const Coordinamento& c = IlCoordinamento();
  return c.stato ? c.stato() : StatoApertura{};
}
}  // namespace

void ImpostaCoordinamento(Coordinamento coordinamento) { IlCoordinamento() = std::move(coordinamento); }

bool InAttesa() { return Stato().inAttesa; }
bool InControllo() {
  const StatoApertura s = Stato();
  return s.inAttesa && s.inControllo;
}

bool ConDatabaseAperto(QObject* contesto, std::function<void()> comando, const QString& scrittura,
                       const QString& chiede) {
  if (!comando) return true;
  if (!IlCoordinamento().conDatabase) {
    comando();
    return true;
  }
  return IlCoordinamento().conDatabase(contesto, std::move(comando), scrittura, chiede, false);
}

bool ScritturaSenzaAttesaDelRilascio(QObject* contesto, std::function<void()> comando, const QString& scrittura) {
  if (!comando) return true;
  if (!IlCoordinamento().conDatabase) {
    comando();
    return true;
  }
  return IlCoordinamento().conDatabase(contesto, std::move(comando), scrittura, QString(), true);
}

bool TenutoDaUnAltro(const QString& file) {
  return DbSQLite::TenutoDurevolmenteDaAltri(file.isEmpty() ? Resolve().DatabaseFile : file);
}

bool NonIniziataPerPresa(DbRef ref) { return Resolve(ref).NonIniziataPerPresa(); }

void AttendiRilascio(QObject* contesto, std::function<void()> comando, const QString& scrittura) {
  if (!comando) return;
  if (IlCoordinamento().attendiRilascio) {
    IlCoordinamento().attendiRilascio(contesto, std::move(comando), scrittura);
    return;
  }
  // Without a window that watches the file: tried again in a moment.
  QTimer::singleShot(kRiprovaMs, contesto, std::move(comando));
}

void QuandoLibero(QObject* contesto, std::function<void()> comando) {
  if (!comando) return;
  if (IlCoordinamento().quandoLibero) {
    IlCoordinamento().quandoLibero(contesto, std::move(comando));
    return;
  }
  // Without a window that watches the file: looked at again in a moment.
  QTimer::singleShot(kRiprovaMs, contesto, std::move(comando));
}

void DiPresa(const QString& titolo, const QString& messaggio, const QString& spiegazione) {
  if (IlCoordinamento().diPresa) IlCoordinamento().diPresa(titolo, messaggio, spiegazione);
  else mFunz::ShowDialog(titolo, messaggio, spiegazione, false);
}

void DiRifiuto(const QString& titolo, const QString& messaggio, const QString& spiegazione, DbRef ref) {
  if (Occupato(ref) && !ScritturaInCorso() && !LettureProprie() && IlCoordinamento().rifiutoPerPresa) {
    IlCoordinamento().rifiutoPerPresa(titolo, messaggio, spiegazione);
    return;
  }
  mFunz::ShowDialog(titolo, messaggio, spiegazione, false);
}

std::shared_ptr<void> LavoroDiScrittura() {
  g_lavoriDiScrittura.fetch_add(1);
  return std::shared_ptr<void>(nullptr, [](void*) { g_lavoriDiScrittura.fetch_sub(1); });
}
bool LavoriDiScrittura() { return g_lavoriDiScrittura.load() > 0; }

namespace {
thread_local int t_lettureProprie = 0;
}  // namespace
LetturaPropria::LetturaPropria() {
  g_lettureProprie.fetch_add(1);
  ++t_lettureProprie;
}
LetturaPropria::~LetturaPropria() {
  --t_lettureProprie;
  g_lettureProprie.fetch_sub(1);
}
bool LettureProprie() { return g_lettureProprie.load() - t_lettureProprie > 0; }

void SegnaLetto() { g_letture.fetch_add(1); }
qint64 LettureRiuscite() { return g_letture.load() + (g_db ? g_db->Riusciti() : 0); }

void SegnaScritturaNonRiuscita() { g_scrittureNonRiuscite.fetch_add(1); }

namespace {
QStringList& LeRinunce() {
  static QStringList rinunce;
  return rinunce;
}
}  // namespace

void SegnaRinuncia(const QString& cosa) { LeRinunce() << cosa; }
QStringList Rinunce() { return LeRinunce(); }

namespace {
struct Attesa {
  quint64 id;
  QString cosa;
  std::function<QString()> scritto;
};
QList<Attesa>& LeRisposteAttese() {
  static QList<Attesa> attese;
  return attese;
}
}  // namespace

std::shared_ptr<void> RispostaAttesa(const QString& cosa, std::function<QString()> scritto) {
  static quint64 ultimo = 0;
  const quint64 id = ++ultimo;
  LeRisposteAttese().append({id, cosa, std::move(scritto)});
  return std::shared_ptr<void>(nullptr, [id](void*) {
    LeRisposteAttese().removeIf([id](const Attesa& a) { return a.id == id; });
  });
}

QList<RispostaInAttesa> RisposteAttese() {
  QList<RispostaInAttesa> out;
  for (const Attesa& a : LeRisposteAttese()) out.append({a.cosa, a.scritto ? a.scritto().trimmed() : QString()});
  return out;
}
qint64 ScrittureNonRiuscite() {
  return g_scrittureNonRiuscite.load() + (g_db ? g_db->ScrittureFallite() : 0);
}

bool GiornaleBloccato() { return !Stato().giornaleBloccato.isEmpty(); }

QString MotivoOccupato() {
  if (ScritturaInCorso() || LettureProprie()) return ChiTieneIlFile() + QStringLiteral(": attendi che finisca e riprova");
  return ChiTieneIlFile() +
         QStringLiteral(": attendi che lo lasci libero (o chiudi l'altro programma) e riprova");
}

QString ChiTieneIlFile() {
  if (ScritturaInCorso())
    return "il " + NomeFile() + QStringLiteral(" è occupato da un salvataggio o da un'eliminazione in corso");
  // A reading of the program's own holds the file (a system's columns):
  // said as such, not as another program's.
  if (LettureProprie())
    return "il " + NomeFile() + QStringLiteral(" è occupato da una lettura in corso delle colonne di un sistema");
  return "il " + NomeFile() + QStringLiteral(" è usato da un altro programma");
}

QString MotivoDanneggiato() {
  // Damaged so that SQLite could not open it at all (no database, its header
  // gone): nothing of it is read either.
  if (g_danneggiatoChiuso)
    return "il " + NomeFile() +
           QStringLiteral(" è danneggiato e non si può aprire: il programma non lo legge né lo modifica (va rimessa "
                          "al suo posto una copia di sicurezza del file)");
  return "il " + NomeFile() +
         QStringLiteral(" è danneggiato e il programma lo legge soltanto, senza modificarlo (va rimessa al suo posto "
                        "una copia di sicurezza del file)");
}

QString MotivoSolaLettura() {
  if (static_cast<SolaLettura>(g_solaLettura.load()) == SolaLettura::Cartella)
    return "il programma non ha il permesso di scrivere nella cartella del " + NomeFile() +
           QStringLiteral(", che quindi legge soltanto, senza modificarlo");
  return "il programma non ha il permesso di scrivere il " + NomeFile() +
         QStringLiteral(", che quindi legge soltanto, senza modificarlo");
}

namespace {

// The module's handle, left unconnected by a file found damaged at start.
bool ChiusoPerDanno(const DbSQLite& h) { return g_danneggiatoChiuso && &h == g_db && !h.IsConnected(); }

// A write refused on a file the program only reads (query_only).
bool RifiutoDiScrittura(const DbSQLite& h) { return h.Error && (h.ErrorCode & 0xff) == SQLITE_READONLY; }

// The handle's failure is one the user database's own texts say whole.
bool DettoPerIntero(DbRef ref) {
  const DbSQLite& h = Resolve(ref);
  return Occupato(ref) || ChiusoPerDanno(h) ||
         ((g_danneggiato || g_solaLettura.load() != static_cast<int>(SolaLettura::No)) && RifiutoDiScrittura(h));
}

}  // namespace

QString Motivo(DbRef ref) {
  const DbSQLite& h = Resolve(ref);
  if (Occupato(ref)) return MotivoOccupato();
  // The module's handle never opened: why it is not (the start could not
  // make the file, its check, ...), not the database's own word.
  if (&h == g_db && !h.IsConnected()) return MotivoNonAperto(ref);
  if (DettoPerIntero(ref)) return g_danneggiato || !RifiutoDiScrittura(h) ? MotivoDanneggiato() : MotivoSolaLettura();
  const QString m = motivo::Database(h.ErrorCode, h.ErrorMessage);
  return m.isEmpty() ? QStringLiteral("errore del database") : m;
}

QString Dettaglio(DbRef ref) { return DettoPerIntero(ref) ? QString() : Sql::ErrorLine(Resolve(ref)); }

QString RipristinoNonFinito(DbRef ref) {
  const DbSQLite& h = Resolve(ref);
  if (!h.RipristinoIncompleto()) return QString();
  return "Il " + NomeFile() +
         QStringLiteral(" non è stato riportato com'era: lo farà SQLite alla sua prossima apertura, con il file ") +
         QDir::toNativeSeparators(h.FileGiornale()) +
         QStringLiteral(" che gli sta accanto (non cancellarlo né spostarlo). Libera spazio sul disco, poi chiudi e "
                        "riapri Quintora.");
}

QString MotivoConDettaglio(DbRef ref) {
  const QString nonFinito = RipristinoNonFinito(ref);
  const QString perche = Motivo(ref);
  // What to do: a write the disk had no room for is tried again once there
  // is (a rollback not finished says its own).
  return motivo::ConDettaglio(perche + QStringLiteral(".") +
                                  (nonFinito.isEmpty() ? motivo::RimedioSpazio(perche) : " " + nonFinito),
                              Dettaglio(ref));
}

namespace {
// Why the start could not put the file in the data folder (SegnaNonCreato).
QString& NonCreato() {
  static QString perche;
  return perche;
}
}  // namespace

void SegnaNonCreato(const QString& perche) { NonCreato() = perche; }

QString MotivoNonAperto(DbRef ref) {
  if (Occupato(ref)) return MotivoOccupato();
  const bool modulo = &Resolve(ref) == g_db && !g_db->IsConnected();
  // Not there, since the start could not make it: why, and what to do.
  if (modulo && !NonCreato().isEmpty() && !QFileInfo::exists(g_db->DatabaseFile)) return NonCreato();
  if (modulo && InControllo())
    return "il " + NomeFile() + QStringLiteral(" è in controllo: attendi qualche istante e riprova");
  if (ChiusoPerDanno(Resolve(ref))) return MotivoDanneggiato();
  if (modulo && GiornaleBloccato())
    return "il " + NomeFile() +
           QStringLiteral(" non si può aprire: un salvataggio non finito non si può annullare perché ") +
           Stato().giornaleBloccato;
  return "il " + NomeFile() + QStringLiteral(" non è aperto");
}

// ---- schema, version row and upgrade ----------------------------------------

QString SchemaSql() { return QString::fromUtf8(kSchema) + interno::SchemaCalibrazione(); }

bool CreateUserDatabase(DbSQLite& db) {
  // Only while no other program holds the file (DbSQLite::BeginTransactionLibero):
  // it is left as it is meanwhile, and the caller tries again.
  Transaction tx(db, QString(), Transaction::Inizio::SenzaAttesa);
  if (!tx.Active()) return false;
  db.SQLExecute(SchemaSql());
  if (db.Error) {
    Log::Write(Sql::ErrorLine(db));
    return false;
  }
  return tx.Commit();
}

qint64 NumeroVersione(const QString& versione) { return App::NumeroVersione(versione); }

const QStringList& TabelleUtente() {
  static const QStringList tables = {"SS01_SISTEMI", "SS02_COLONNE", "AL01_ALGORITMI", "AL02_REGOLE",
                                     "IM01_IMP_STAMPANTE"};
  return tables;
}

int TabelleUtentePresenti(DbSQLite& db) {
  const QString sql = "select count(*) as N" + kEol + "from sqlite_master" + kEol + "where type = 'table'" + kEol +
                      "and upper(name) in ('" + TabelleUtente().join("', '") + "')" + kEol + ";" + kEol;
  auto rs = db.SQLSelect(sql);
  if (!rs || rs->RecordCount() == 0) return -1;
  return static_cast<int>(rs->Field(0, 0).IntegerValue());
}

std::optional<QStringList> TabelleEstranee(DbSQLite& db) {
  auto rs = db.SQLSelect("select name" + kEol + "from sqlite_master" + kEol + "where type in ('table', 'view')" + kEol +
                         "and name not like 'sqlite\\_%' escape '\\'" + kEol + "order by name" + kEol + ";" + kEol);
  if (!rs) {
    Log::Write("userDB.TabelleEstranee - " + Sql::ErrorLine(db));
    return std::nullopt;
  }
  QStringList nostre = TabelleUtente();
  nostre << QStringLiteral("IM00_SETTINGS");
  QStringList estranee;
  for (int r = 0; r < rs->RecordCount(); ++r) {
    const QString nome = rs->Field(r, 0).StringValue();
    if (!nostre.contains(nome.toUpper())) estranee << nome;
  }
  return estranee;
}

bool Danneggiato() { return g_danneggiato; }

void SegnaDanneggiato(bool danneggiato) {
  g_danneggiato = danneggiato;
  g_danneggiatoChiuso = danneggiato && g_db && !g_db->IsConnected();
  {
    std::lock_guard<std::mutex> lock(Segni().m);
    Segni().fileDanneggiato = danneggiato && g_db ? g_db->DatabaseFile : QString();
  }
  if (g_db) QueryOnly(*g_db, danneggiato);
}

bool SoloLettura(const QString& file) {
  auto stesso = [&file](const QString& segnato) {
    return segnato.isEmpty() || QFileInfo(file).canonicalFilePath() == QFileInfo(segnato).canonicalFilePath();
  };
  QString danneggiato, solaLettura;
  {
    std::lock_guard<std::mutex> lock(Segni().m);
    danneggiato = Segni().fileDanneggiato;
    solaLettura = Segni().fileSolaLettura;
  }
  return (g_danneggiato && stesso(danneggiato)) ||
         (g_solaLettura.load() != static_cast<int>(SolaLettura::No) && stesso(solaLettura));
}

SolaLettura InSolaLettura() { return static_cast<SolaLettura>(g_solaLettura.load()); }

void SegnaSolaLettura(SolaLettura perche) {
  {
    std::lock_guard<std::mutex> lock(Segni().m);
    Segni().fileSolaLettura = perche != SolaLettura::No && g_db ? g_db->DatabaseFile : QString();
  }
  g_solaLettura = static_cast<int>(perche);
  // A damaged file keeps its own protection.
  if (g_db && !g_danneggiato) QueryOnly(*g_db, perche != SolaLettura::No);
}

SolaLettura PermessoDiScrittura(const QString& file) {
  switch (DbSQLite::PermessoDiScrittura(file)) {
    case DbSQLite::Permesso::FileSoloLettura:
      return SolaLettura::File;
    case DbSQLite::Permesso::CartellaSoloLettura:
      return SolaLettura::Cartella;
    case DbSQLite::Permesso::Scrittura:
      break;
  }
  return SolaLettura::No;
}

QString MotivoNonScrivibile() {
  const DbSQLite& h = Resolve();
  // An opening that waits for the file another program held is no refusal
  // known beforehand: the file may be free by now.
  if (!h.IsConnected()) return InAttesa() ? QString() : MotivoNonAperto();
  if (g_danneggiato) return MotivoDanneggiato();
  if (InSolaLettura() != SolaLettura::No) return MotivoSolaLettura();
  // The layout the opening could not give is tried again first: room made
  // on the disk since, the write goes ahead.
  if (const QString mancato = AggiornamentoMancato(); !mancato.isEmpty()) {
    const Coordinamento& c = IlCoordinamento();
    if (!c.riprovaAggiornamento || !c.riprovaAggiornamento()) return AggiornamentoMancato();
  }
  return QString();
}

void SegnaAggiornamentoMancato(const QString& motivo) {
  std::lock_guard<std::mutex> lock(Segni().m);
  Segni().aggiornamentoMancato = motivo;
}

QString AggiornamentoMancato() {
  std::lock_guard<std::mutex> lock(Segni().m);
  return Segni().aggiornamentoMancato;
}

void SegnaColonneMancanti(const QStringList& colonneSS02, const QStringList& regole) {
  std::lock_guard<std::mutex> lock(Segni().m);
  Segni().colonneMancanti = colonneSS02;
  Segni().regoleMancanti = regole;
}

QStringList RegoleNonLeggibili() {
  std::lock_guard<std::mutex> lock(Segni().m);
  return Segni().regoleMancanti;
}

namespace {
QStringList ColonneNonLeggibili() {
  std::lock_guard<std::mutex> lock(Segni().m);
  return Segni().colonneMancanti;
}
}  // namespace

QString ElencoColonneMancanti(const QStringList& colonne) {
  QStringList tabelle;
  QList<QStringList> perTabella;
  for (const QString& c : colonne) {
    QString tabella = c.section(u'_', 0, 0);
    for (const QString& t : TabelleUtente())
      if (t.startsWith(tabella + u'_')) tabella = t;
    const qsizetype i = tabelle.indexOf(tabella);
    if (i < 0) {
      tabelle << tabella;
      perTabella << QStringList{c};
    } else {
      perTabella[i] << c;
    }
  }
  QStringList parti;
  for (qsizetype i = 0; i < tabelle.size(); ++i) parti << perTabella[i].join(", ") + " della tabella " + tabelle[i];
  return (colonne.size() == 1 ? QStringLiteral("manca la colonna ") : QStringLiteral("mancano le colonne ")) +
         parti.join(QStringLiteral(" e "));
}

QString MotivoColonneNonLeggibili() {
  const QStringList mancanti = ColonneNonLeggibili();
  if (mancanti.isEmpty()) return QString();
  return QStringLiteral("le colonne dei sistemi salvati non si possono leggere: nel ") + NomeFile() + " " +
         ElencoColonneMancanti(mancanti) +
         QStringLiteral(" (va rimessa al suo posto una copia di sicurezza del file)");
}

QString MotivoRegoleNonLeggibili() {
  const QStringList mancanti = RegoleNonLeggibili();
  if (mancanti.isEmpty()) return QString();
  return QStringLiteral("le regole degli algoritmi non si possono leggere: nel ") + NomeFile() + " " +
         ElencoColonneMancanti(mancanti) +
         QStringLiteral(" (va rimessa al suo posto una copia di sicurezza del file)");
}

bool ChekIfTableExists(const QString& name, DbRef ref) {
  const QString sql = "select name" + kEol + "from sqlite_master" + kEol + "where type='table'" + kEol +
                      "and name=?" + kEol + ";" + kEol;
  auto rs = Resolve(ref).SQLSelect(sql, {name.trimmed()});
  return rs && rs->RecordCount() > 0;
}

QString GetDatabaseVersion(DbRef ref) {
  auto rs = Resolve(ref).SQLSelect(QStringLiteral("select * from IM00_SETTINGS where IM00_ID = 1"));
  if (!rs || rs->RecordCount() < 1) return QString();
  return rs->Field(0, "IM00_VERSION").StringValue();
}

bool AggiornaVersioneDatabase(const QString& ver, DbRef ref) {
  DbSQLite& h = Resolve(ref);
  const QString sql = "update IM00_SETTINGS" + kEol + "set IM00_VERSION = ?" + kEol + "where IM00_ID = 1" + kEol +
                      ";" + kEol;
  // (Within the upgrade's transaction, a savepoint of it.)
  Transaction tx(h, std::nullopt, Transaction::Inizio::SenzaAttesa);
  if (tx.Active()) {
    h.SQLExecute(sql, {ver.trimmed()});
    if (!h.Error) tx.Commit();
  }
  if (h.Error) {
    Log::Write("userDB.AggiornaVersioneDatabase - ErrorCode: " + QString::number(h.ErrorCode) +
               " - ErrorMessage: " + h.ErrorMessage.trimmed());
    return false;
  }
  return true;
}

const std::vector<ColonnaAggiunta>& ColonneAggiunteSS01() {
  static const std::vector<ColonnaAggiunta> cols = {
      {"SS01_FISSA1", "integer null default 0"},
      {"SS01_FISSA1_NUM", "integer null default 0"},
      {"SS01_FISSA2", "integer null default 0"},
      {"SS01_FISSA2_NUM", "integer null default 0"},
      {"SS01_GRUPPO1", "integer null default 0"},
      {"SS01_GRUPPO1_MIN", "integer null default 0"},
      {"SS01_GRUPPO1_MAX", "integer null default 1"},
      {"SS01_GRUPPO1_NUMS", "nvarchar(300) null"},
      {"SS01_GRUPPO2", "integer null default 0"},
      {"SS01_GRUPPO2_MIN", "integer null default 0"},
      {"SS01_GRUPPO2_MAX", "integer null default 1"},
      {"SS01_GRUPPO2_NUMS", "nvarchar(300) null"},
      {"SS01_GRUPPO3", "integer null default 0"},
      {"SS01_GRUPPO3_MIN", "integer null default 0"},
      {"SS01_GRUPPO3_MAX", "integer null default 1"},
      {"SS01_GRUPPO3_NUMS", "nvarchar(300) null"},
  };
  return cols;
}

namespace {

// Each column of each table but its key as the schema declares it (type,
// null, default), by name in capitals, in the schema's order; read once from
// the schema made in memory, so that what the upgrade adds is what a new
// database holds.
using Dichiarazioni = std::vector<std::pair<QString, QString>>;
const QHash<QString, Dichiarazioni>& SchemaInMemoria() {
  static const QHash<QString, Dichiarazioni> tabelle = [] {
    QHash<QString, Dichiarazioni> out;
    DbSQLite schema(QStringLiteral(":memory:"));
    if (!schema.CreateDatabaseFile()) return out;
    schema.SQLExecute(SchemaSql());
    for (const QString& tabella : TabelleUtente()) {
      Dichiarazioni& colonne = out[tabella];
      auto rs = schema.SQLSelect("pragma table_info(" + tabella + ");");
      for (int r = 0; rs && r < rs->RecordCount(); ++r) {
        if (rs->Field(r, "pk").IntegerValue() != 0) continue;
        QString d = rs->Field(r, "type").StringValue();
        d += rs->Field(r, "notnull").IntegerValue() != 0 ? QStringLiteral(" not null") : QStringLiteral(" null");
        const DatabaseField predefinito = rs->Field(r, "dflt_value");
        if (!predefinito.IsNull()) d += " default " + predefinito.StringValue();
        colonne.emplace_back(rs->Field(r, "name").StringValue().toUpper(), d);
      }
    }
    return out;
  }();
  return tabelle;
}

}  // namespace

const std::vector<std::pair<QString, QString>>& ColonneDelloSchema(const QString& tabella) {
  static const Dichiarazioni nessuna;
  const auto it = SchemaInMemoria().constFind(tabella.toUpper());
  return it == SchemaInMemoria().constEnd() ? nessuna : *it;
}

namespace {

QString Dichiarazione(const QString& tabella, const QString& colonna) {
  for (const auto& [nome, dichiarazione] : ColonneDelloSchema(tabella))
    if (nome == colonna.toUpper()) return dichiarazione;
  return QString();
}

}  // namespace

bool UpgradeUserDatabase(DbSQLite& db, bool* scritto) {
  if (scritto) *scritto = false;
  // What is to be done is read first; the writes, if any, then run in one
  // transaction, begun only while no other program holds the file, which it
  // holds whole from the beginning (DbSQLite::BeginTransactionLibero), so
  // that a file another program reads is left untouched (no journal beside
  // it, no lock that would keep a third program from reading it or its
  // reader from writing): the caller tries again later. A failure
  // leaves the file as it was, version row included.
  const bool conVersione = ChekIfTableExists(QStringLiteral("IM00_SETTINGS"), db);
  if (db.Error) {
    LogUpgradeError(db);
    return false;
  }
  const QString versione = conVersione ? GetDatabaseVersion(db) : QString();
  if (db.Error) {
    LogUpgradeError(db);
    return false;
  }
  // A version table made now reads 1.00.
  const qint64 numero = conVersione ? NumeroVersione(versione) : NumeroVersione(QStringLiteral("1.00"));

  // The columns each table lacks: of the saved-systems table every column
  // the program writes (a table without one of them refuses every save,
  // whatever version its row claims), of the others every column the
  // program reads (a missing one fails every reading of the table), each at
  // its default, which means what the table held before the column existed.
  // Not so for the saved columns: their numbers are gone with the column, and
  // a 0 in their place would be shown and verified as a number. Nor for the
  // rules: a 0 would make every rule select the most delayed numbers, or
  // start its range from 0, or lose its place. Those tables are left as they
  // are, their rows unreadable (ColonneMancantiSS02, ColonneMancantiRegole).
  QString alter;
  for (const QString& tabella : TabelleUtente()) {
    if (tabella == QLatin1String("SS02_COLONNE") || tabella == QLatin1String("AL02_REGOLE")) continue;
    auto rs = db.SQLSelect("select * from [" + tabella + "] limit 0");
    if (db.Error || !rs) {
      LogUpgradeError(db);
      return false;
    }
    QSet<QString> present;
    for (const QString& c : rs->Columns()) present.insert(c.toUpper());
    QStringList mancanti;
    if (tabella == QLatin1String("SS01_SISTEMI")) {
      for (const QString& nome : ColonneScritteSS01())
        if (!present.contains(nome.toUpper())) mancanti << nome;
    } else {
      for (const auto& colonna : ColonneDelloSchema(tabella))
        if (!present.contains(colonna.first)) mancanti << colonna.first;
    }
    for (const QString& nome : mancanti)
      alter += "alter table [" + tabella + "]" + kEol + "add COLUMN [" + nome + "] " + Dichiarazione(tabella, nome) +
               ";" + kEol;
  }
  // Once every column that can be given is there, the version row may say so.
  const bool scriviVersione = numero < App::NonReleaseVersion;
  if (conVersione && alter.isEmpty() && !scriviVersione) return true;  // up to date: nothing written

  Transaction tx(db, std::nullopt, Transaction::Inizio::SenzaAttesa);
  if (!tx.Active()) {
    LogUpgradeError(db);
    return false;
  }
  auto esegui = [&db](const QString& sql) {
    db.SQLExecute(sql);
    if (!db.Error) return true;
    LogUpgradeError(db);
    return false;
  };
  // The version table, with its first row.
  if (!conVersione && !esegui("CREATE TABLE [IM00_SETTINGS] (" + kEol +
                              "[IM00_ID] INTEGER  PRIMARY KEY AUTOINCREMENT NOT NULL," + kEol +
                              "[IM00_VERSION] VARCHAR(10)  NULL" + kEol + ");" + kEol + "insert into [IM00_SETTINGS]" +
                              kEol + "([IM00_ID],[IM00_VERSION])" + kEol + "values" + kEol + "(1, '1.00')" + kEol))
    return false;
  if (!alter.isEmpty() && !esegui(alter)) return false;
  if (scriviVersione) {
    // The text made afresh: the upgrade may run off the window's thread (the
    // opening after the check), which owns the one App keeps.
    const QString ver = App::VersioneMaxjMin(App::MajorVersion, App::MinorVersion).trimmed();
    if (!AggiornaVersioneDatabase(ver, db)) return false;
    // A version table without its row: the row is written now.
    if (conVersione && versione.isEmpty()) {
      db.SQLExecute(QStringLiteral("insert or ignore into [IM00_SETTINGS] ([IM00_ID], [IM00_VERSION]) values (1, ?)"),
                    {ver});
      if (db.Error) {
        LogUpgradeError(db);
        return false;
      }
    }
  }
  if (!tx.Commit()) {
    LogUpgradeError(db);
    return false;
  }
  if (scritto) *scritto = true;
  return true;
}

namespace {

// Which of `richieste` the table lacks; empty when the table is missing,
// nullopt when it cannot be read (logged under `chi`).
std::optional<QStringList> Mancanti(DbSQLite& db, const QString& tabella, const QStringList& richieste,
                                    const char* chi) {
  if (!ChekIfTableExists(tabella, db)) return db.Error ? std::nullopt : std::optional<QStringList>(QStringList());
  auto rs = db.SQLSelect("select * from [" + tabella + "] limit 0");
  if (db.Error || !rs) {
    Log::Write(QString::fromLatin1(chi) + " - " + Sql::ErrorLine(db));
    return std::nullopt;
  }
  QSet<QString> presenti;
  for (const QString& c : rs->Columns()) presenti.insert(c.toUpper());
  QStringList mancanti;
  for (const QString& colonna : richieste)
    if (!presenti.contains(colonna)) mancanti << colonna;
  return mancanti;
}

QStringList NomiDelloSchema(const QString& tabella) {
  QStringList nomi;
  for (const auto& colonna : ColonneDelloSchema(tabella)) nomi << colonna.first;
  return nomi;
}

}  // namespace

std::optional<QStringList> ColonneMancantiSS02(DbSQLite& db) {
  const QString tabella = QStringLiteral("SS02_COLONNE");
  return Mancanti(db, tabella, NomiDelloSchema(tabella), "userDB.ColonneMancantiSS02");
}

std::optional<QStringList> ColonneMancantiRegole(DbSQLite& db) {
  const auto algoritmi =
      Mancanti(db, QStringLiteral("AL01_ALGORITMI"), {QStringLiteral("AL01_ID")}, "userDB.ColonneMancantiRegole");
  const QString tabella = QStringLiteral("AL02_REGOLE");
  const auto regole = Mancanti(db, tabella, QStringList{QStringLiteral("AL02_ID")} + NomiDelloSchema(tabella),
                               "userDB.ColonneMancantiRegole");
  if (!algoritmi || !regole) return std::nullopt;
  return *regole + *algoritmi;
}

}  // namespace userDB
