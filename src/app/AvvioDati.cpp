#include "AvvioDati.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <future>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <cerrno>
#include <sys/stat.h>

#include "App.h"
#include "Log.h"
#include "Motivi.h"
#include "STARTUP.h"
#include "Sql.h"
#include "archive/ArchiveRebuild.h"
#include "archive/DrawStoring.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"

namespace avvio {

namespace {

const QString kTitolo = QStringLiteral("Quintora");
const QString kArchivioNonAperto = QStringLiteral("Impossibile aprire l'archivio delle estrazioni.");
const QString kArchivioOccupato = QStringLiteral("L'archivio delle estrazioni è usato da un altro programma.");
// How long the start's opening of the archive waits for another program's
// lock, statement by statement, once it has read the file (SQLite's usual
// wait): a lock met before that is waited for off the window's thread.
constexpr int kAttesaAperturaArchivioMs = 10000;
// The largest user database whose check the start waits for before the
// window shows (a few tens of milliseconds of reading): a larger one is
// checked while the window answers, and opened after the check.
constexpr qint64 kControlloAllAvvioByte = 8LL << 20;
const QString kUtenteNonAperto = "Impossibile aprire il " + userDB::NomeFile() + ".";
const QString kUtenteNonCreato = "Impossibile creare il " + userDB::NomeFile() + ".";
const QString kUtenteOccupato = "Il " + userDB::NomeFile() + " è usato da un altro programma.";
const QString kRimettiCopia =
    QStringLiteral("Chiudere il programma e rimettere al suo posto una copia di sicurezza di questo file.");

Messaggio Dialogo(const QString& testo, const QString& spiegazione) { return {kTitolo, testo, spiegazione}; }

QString Nativo(const QString& percorso) { return QDir::toNativeSeparators(percorso); }

// Whether the handle's last failure was another connection's lock (on the
// handle's own error, whatever waits: mDB::Occupato also counts the window's
// handle while the opening waits).
bool Tenuto(const DbSQLite& db) {
  const int code = db.ErrorCode & 0xff;
  return db.Error && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

// Connects a handle; a failure becomes the connection error line of the log.
bool ConnectLogging(DbSQLite& db) {
  db.Connect();
  if (db.Error) Log::Write(QString::number(db.ErrorCode) + " - " + db.ErrorMessage);
  return db.IsConnected();
}

// Why a database could not be opened: in Italian (the data folder could not
// be created, the file is missing or unreadable), then SQLite's text as a
// short detail; the log has it whole.
Messaggio NonAperto(const DbSQLite& db, const QString& testo) {
  Messaggio m =
      Dialogo(testo, motivo::ConDettaglio(motivo::DatabaseNonAperto(db), db.Error ? Sql::ErrorLine(db) : QString()));
  // A file that is not there, when the data folder could not take it (the
  // start could not copy it there), is one line of the folder's message, and
  // so it is, when the install lacks it, of the message that says so.
  if (!QFileInfo::exists(db.DatabaseFile)) {
    m.mancante = QFileInfo(db.DatabaseFile).fileName();
    m.nellaCartella = testo == kArchivioNonAperto
                          ? QStringLiteral("l'archivio delle estrazioni non c'è: le estrazioni, le statistiche e i "
                                           "premi restano vuoti")
                          : "il " + userDB::NomeFile() +
                                QStringLiteral(" non c'è: non si possono salvare sistemi, algoritmi né impostazioni "
                                               "di stampa");
  }
  return m;
}

// The journal files SQLite may keep beside a database: kept aside with it,
// since left under its name they would be played back into what takes its
// place.
void SpostaCompagni(const QString& da, const QString& a) {
  for (const char* suffisso : {"-journal", "-wal", "-shm"}) {
    const QString compagno = da + QLatin1String(suffisso);
    if (QFileInfo::exists(compagno) && !QFile::rename(compagno, a + QLatin1String(suffisso))) QFile::remove(compagno);
  }
}

// Whether the user database `percorso` is opened only after the window
// shows, once SQLite's check of it, then begun, has its verdict: a file
// larger than a few milliseconds of reading, or one beside which a journal
// lies (rolled back by the check's first reading). Both take a time that
// grows with the file.
bool DopoLaFinestra(const QString& percorso) {
  const Impronta impronta = ImprontaDi(percorso);
  if (!impronta.esiste || QFileInfo(percorso).isDir()) return false;
  return impronta.dimensione > kControlloAllAvvioByte || GiornaleAccanto(percorso);
}

// ---- the early checks ---------------------------------------------------------

struct Verdetto {
  DbSQLite::Integrity integrita = DbSQLite::Integrity::Unknown;
  QString dettaglio;
  // The archive's delay history counted on the same connection, once the
  // file is found sound (nullopt: not counted, or the count failed).
  std::optional<bool> storicoRitardiCompleto;
  // The archive's missing tables and columns, read on the same connection
  // once the file is found sound (nullopt: not read, or the reading failed).
  std::optional<mDB::Mancanze> mancanze;
  // The file as it lay once the check ended: a journal left by a write that
  // did not end is rolled back by the check's first reading, which changes
  // the file.
  Impronta dopo;
  // The check's connection found such a journal beside the file and rolled
  // it back.
  bool giornaleAnnullato = false;
  // It found one and could not roll it back (a file or a folder it may not
  // write, a full disk): SQLite's words; empty otherwise.
  QString giornaleBloccato;
};

struct Controllo {
  QString percorso;
  Impronta impronta;
  // The check's stop: its wait for another program's lock and its reading
  // end at once when the check is let go.
  std::shared_ptr<std::atomic<bool>> ferma;
  std::shared_future<Verdetto> verdetto;
};

// Threads the end of the program did not wait for: each one's question
// whether it still runs. Never destroyed, since what they hold must outlive
// them.
std::vector<std::function<bool()>>& Lasciati() {
  static auto* lasciati = new std::vector<std::function<bool()>>;
  return *lasciati;
}

// A check stopped: its connection's statement interrupted, whatever it runs
// (SQLite's check of the whole file included).
void Interrompi(Controllo& c) {
  if (!c.ferma) return;
  c.ferma->store(true);
  DbSQLite::Interrompi(c.ferma.get());
}

// A check let go: stopped, then waited for (its future is the last copy).
void Lascia(Controllo& c) {
  Interrompi(c);
  c = {};
}

// How long the program's end waits for a check it stopped: what no
// interruption ends (the rollback of a large journal by the first reading)
// is left to run out on its own, and the file keeps its journal until the
// next start rolls it back.
constexpr int kAttesaFineMs = 200;

// At the program's end: stopped, waited for a moment, else left behind.
void LasciaAllaFine(Controllo& c) {
  Interrompi(c);
  if (c.verdetto.valid() && c.verdetto.wait_for(std::chrono::milliseconds(kAttesaFineMs)) != std::future_status::ready) {
    Log::Write(QStringLiteral("Avvio - controllo del file non finito alla chiusura, lasciato al sistema: ") + c.percorso);
    Lasciati().push_back([v = c.verdetto] { return v.wait_for(std::chrono::seconds(0)) != std::future_status::ready; });
  }
  c = {};
}

// The checks begun early, as the program starts (AvviaControlli): the
// archive's, and a small user database's. A user database opened after the
// window is checked by its opening (FileUtente), not here.
Controllo& ControlloArchivio() {
  static Controllo c;
  return c;
}
Controllo& ControlloUtente() {
  static Controllo c;
  return c;
}

// Whether the check `c` was started on `percorso` and the file is still the
// one it read: unchanged since it was started, or since the check ended (its
// first reading may have rolled back a journal).
bool SulloStessoFile(const Controllo& c, const QString& percorso) {
  if (!c.verdetto.valid() || c.percorso != percorso) return false;
  const Impronta ora = ImprontaDi(percorso);
  if (ora == c.impronta) return true;
  return c.verdetto.wait_for(std::chrono::seconds(0)) == std::future_status::ready && c.verdetto.get().dopo == ora;
}

// SQLite's check of the file `percorso` on a connection of the calling
// thread's own (a worker's), which `ferma` stops; for the archive, also the
// counts its opening asks next.
Verdetto Controlla(const QString& percorso, bool archivio, const std::atomic<bool>* ferma) {
  // The tables and columns the opening compares the file with are made
  // here, off the window's thread.
  if (archivio) mDB::SchemaArchivio();
  else userDB::ColonneDelloSchema(QString());
  // Seen before the connection, whose opening may roll it back. One that
  // SQLite leaves alone is removed first, once no write holds the file.
  const bool morto = !archivio && RimuoviGiornaleMorto(percorso);
  const bool giornale = GiornaleAccanto(percorso);
  // A connection of this thread alone. Another program's lock on the user
  // database is not waited for: the opening asks again, briefly, and tells.
  // One on the archive is, until the check is let go.
  const std::unique_ptr<DbSQLite> conn =
      archivio ? mDB::ConnessioneDelLavoro(percorso, mDB::kAttesaLavoroMs, ferma)
               : userDB::ConnessioneDelLavoro(percorso, userDB::kAttesaBreveMs, ferma);
  DbSQLite& db = *conn;
  Verdetto v;
  if (!db.IsConnected()) {
    v.integrita = db.ErrorIsDamage() ? DbSQLite::Integrity::Damaged : DbSQLite::Integrity::Unknown;
    v.dettaglio = Sql::ErrorLine(db);
    // A journal its first reading could not roll back, for a cause of
    // the file's or the disk's, not another program's nor the stop.
    const int codice = db.ErrorCode & 0xff;
    if (!archivio && giornale && !(ferma && ferma->load()) && !db.ErrorIsDamage() && codice != SQLITE_BUSY &&
        codice != SQLITE_LOCKED && codice != SQLITE_INTERRUPT && GiornaleAccanto(percorso))
      v.giornaleBloccato = v.dettaglio;
  } else {
    // Read through a memory map: the check reads every page once, and
    // mapped pages cost no copying (half its time).
    db.SQLSelect(QStringLiteral("pragma mmap_size = 268435456;"));
    // The stop is looked at from the statement's first step: stopped
    // before it began, the check does not begin at all (once it runs, the
    // stop interrupts it).
    db.SetStopSteps(1);
    v.integrita = (ferma && ferma->load()) ? DbSQLite::Integrity::Unknown : db.CheckIntegrity(&v.dettaglio);
    db.SetStopSteps(1000);
    // The opening asks next whether the delay history is complete: a
    // count over two whole tables, which this connection has just read.
    QString ignorato;
    if (archivio && v.integrita == DbSQLite::Integrity::Intact) {
      v.mancanze = mDB::MancanzeArchivio(db);
      v.storicoRitardiCompleto = mDrawStoring::DelayHistoryComplete(db, &ignorato);
    }
  }
  v.giornaleAnnullato =
      morto || (giornale && v.integrita != DbSQLite::Integrity::Unknown && !GiornaleAccanto(percorso));
  v.dopo = ImprontaDi(percorso);
  return v;
}

// Starts the check `c` on `percorso` unless one goes on, or gave its
// verdict, on that very file; true when it started one.
bool Avvia(Controllo& c, const QString& percorso, bool archivio) {
  // The user database's check under way goes on: its first reading may have
  // changed the file (a journal rolled back), nothing else does meanwhile.
  if (!archivio && c.verdetto.valid() && c.percorso == percorso &&
      c.verdetto.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return false;
  // Started already on this very file, unchanged since: it goes on (or
  // gives its verdict), unless it could not read the file (held meanwhile).
  if (SulloStessoFile(c, percorso) &&
      !(!archivio && c.verdetto.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
        c.verdetto.get().integrita == DbSQLite::Integrity::Unknown))
    return false;
  Lascia(c);
  c.percorso = percorso;
  c.impronta = ImprontaDi(percorso);
  if (!c.impronta.esiste || QFileInfo(percorso).isDir()) return false;
  c.ferma = std::make_shared<std::atomic<bool>>(false);
  c.verdetto = SulSuoThread([percorso, archivio, ferma = c.ferma] { return Controlla(percorso, archivio, ferma.get()); });
  return true;
}

// The reference copy read early: its version, when it has every table and
// column of the archive (empty otherwise, or when it could not be read).
struct RiferimentoLetto {
  QString percorso;
  Impronta impronta;
  bool letto = false;
  bool completo = false;
  QString versione;
};

RiferimentoLetto& RiferimentoAnticipato() {
  static RiferimentoLetto r;
  return r;
}

// The early check's verdict counts only for the very file it was started
// on, unchanged since, and when it came to one.
const Verdetto* VerdettoAnticipato(const QString& percorso) {
  for (Controllo* c : {&ControlloArchivio(), &ControlloUtente()}) {
    if (!SulloStessoFile(*c, percorso)) continue;
    const Verdetto& v = c->verdetto.get();
    if (v.integrita != DbSQLite::Integrity::Unknown) return &v;
  }
  return nullptr;
}

// ---- the archive ----------------------------------------------------------------

// What is wrong with what lies at the archive's place.
enum class Guasto { Nessuno, Danneggiato, Incompleto, Cartella };

// The newest draw's date of the open archive, as the player reads it.
QString UltimaEstrazione(DbSQLite& db) {
  auto rs = db.SQLSelect(
      QStringLiteral("select ES01_DATA from ES01_ESTRAZIONI order by ES01_ANNO desc, ES01_CONCORSO desc limit 1;"));
  return rs && rs->RecordCount() > 0 ? mDB::ItalianLongDate(rs->Field(0, 0)) : QString();
}

// What an incomplete archive lacked, as the player reads it: "Mancava la
// tabella ES03_INFO", "Mancavano le tabelle ... e la colonna ST03_COUNT
// (tabella ST03_NUMBERS)". A long list of columns is cut short.
QString ElencoMancanze(const mDB::Mancanze& m) {
  QStringList parti;
  if (!m.tabelle.isEmpty())
    parti << (m.tabelle.size() == 1 ? "la tabella " : "le tabelle ") + m.tabelle.join(", ");
  if (!m.colonne.isEmpty()) {
    constexpr int kMostrate = 6;
    QStringList colonne;
    for (const QString& c : m.colonne.mid(0, kMostrate))
      colonne << c.section(u'.', 1) + " (tabella " + c.section(u'.', 0, 0) + ")";
    QString elenco = colonne.join(", ");
    if (m.colonne.size() > kMostrate) elenco += QStringLiteral(" e altre %1").arg(m.colonne.size() - kMostrate);
    parti << (m.colonne.size() == 1 ? "la colonna " : "le colonne ") + elenco;
  }
  return (m.tabelle.size() + m.colonne.size() == 1 ? "Mancava " : "Mancavano ") + parti.join(" e ");
}

// Archives stored before a number's first output was counted in the delay
// history lack those rows: the history is written anew from the draws. One
// that cannot be written is told: its delay figures would disagree with the
// others, start after start.
void CompletaStoricoRitardi(DbSQLite& db, EsitoArchivio& e, bool anticipati) {
  // Counted already by the early check when the file is the one it read,
  // unchanged since; counted now otherwise, or when that count failed.
  const Verdetto* early = anticipati ? VerdettoAnticipato(db.DatabaseFile) : nullptr;
  const std::optional<bool> completo = early && early->storicoRitardiCompleto
                                           ? early->storicoRitardiCompleto
                                           : mDrawStoring::DelayHistoryComplete(db);
  if (!completo || *completo) return;
  const QString conseguenza = QStringLiteral(
      "Le finestre dei ritardi (andamento e pronostico) possono contare un'uscita in meno per alcuni numeri e non "
      "coincidere con le altre statistiche.");
  if (db.ReadOnly()) {
    Log::Write("wMain.Open - archivio in sola lettura: storico dei ritardi non ricostruito: " + db.pathDb);
    e.storicoRitardiIncompleto = true;
    e.messaggi << Dialogo(
        QStringLiteral("L'archivio delle estrazioni si può solo leggere: lo storico dei ritardi non è stato completato."),
        Nativo(db.pathDb) + "\n" + conseguenza +
            QStringLiteral("\nNé si possono scaricare le nuove estrazioni.\nPer correggerlo rendere il file scrivibile e "
                           "riavviare il programma."));
    return;
  }
  // Written only while no other program holds the file, which is held
  // whole from the first statement (the rewrite's own transaction runs inside
  // this one): nothing waits beside another program's reading.
  Transaction tx(db, std::nullopt, Transaction::Inizio::SenzaAttesa);
  if (tx.Active() && mDrawStoring::RebuildDelayHistory(db) && tx.Commit()) return;
  const bool tenuto = !tx.Active() && Tenuto(db);
  tx.Rollback();
  e.storicoRitardiIncompleto = true;
  e.messaggi << Dialogo(
      QStringLiteral("Non è stato possibile completare lo storico dei ritardi dell'archivio delle estrazioni."),
      "Motivo: " +
          (tenuto ? QStringLiteral("l'archivio delle estrazioni è usato da un altro programma.")
                  : motivo::ErroreDatabase(db)) +
          "\n" + conseguenza + QStringLiteral("\nIl programma riprova al prossimo avvio."));
}

// An archive file the program may not write is read as it is, and no new
// draw can be stored in it: the player is told once, with the file and what
// to do (unless the delay history's message already said it).
void DiSolaLettura(DbSQLite& db, EsitoArchivio& e) {
  if (!db.ReadOnly() && DbSQLite::PermessoDiScrittura(db.pathDb) != DbSQLite::Permesso::FileSoloLettura) return;
  Log::Write("wMain.Open - archivio delle estrazioni in sola lettura: " + db.pathDb);
  if (e.storicoRitardiIncompleto) return;
  // A disk mounted read-only is no matter of the file's permission.
  const bool disco = motivo::DiscoSolaLettura(db.pathDb);
  Messaggio m = Dialogo(
      QStringLiteral("L'archivio delle estrazioni si può solo leggere: le nuove estrazioni non si possono scaricare."),
      Nativo(db.pathDb) +
          (disco ? QStringLiteral("\nIl disco che contiene questo file è montato in sola lettura: il programma lo "
                                  "legge senza modificarlo, e \"Aggiorna estrazioni\" non vi può aggiungere le nuove "
                                  "estrazioni.\nPer scaricarle, chiudere il programma, rendere di nuovo scrivibile il "
                                  "disco e riavviare il programma.")
                 : QStringLiteral("\nIl programma non ha il permesso di scrivere questo file: lo legge senza "
                                  "modificarlo, e \"Aggiorna estrazioni\" non vi può aggiungere le nuove estrazioni.\n"
                                  "Per scaricarle, chiudere il programma, dare il permesso di scrittura al file e "
                                  "riavviare il programma.")));
  m.nellaCartella = QStringLiteral("l'archivio delle estrazioni si legge ma non si aggiorna: \"Aggiorna estrazioni\" "
                                   "non vi può aggiungere le nuove estrazioni");
  e.messaggi << m;
}

// A damaged or incomplete archive, or a folder in its place, is kept aside
// under a dated name and the reference copy takes its place; the player is
// told once either way. The archive's handle is closed on entry.
void Ripristina(DbSQLite& db, const QString& cartella, Guasto guasto, const QString& dettaglio,
                const mDB::Mancanze& mancanti, bool riferimentoUsabile, EsitoArchivio& e) {
  db.Close();
  const QString percorso = db.pathDb;
  const QString mostrato = Nativo(percorso);
  QString perche, nonRipristinato, ripristinato, conservato;
  switch (guasto) {
    case Guasto::Cartella:
      perche = "al suo posto c'è una cartella";
      nonRipristinato = "Al posto dell'archivio delle estrazioni c'è una cartella e non è stato possibile ripristinarlo.";
      ripristinato = "Al posto dell'archivio delle estrazioni c'era una cartella: l'archivio è stato ripristinato con "
                     "la copia di riferimento.";
      conservato = "La cartella è stata spostata, con tutto il suo contenuto, nella cartella dei dati come \"%1\".";
      break;
    case Guasto::Incompleto:
      perche = "incompleto: " + ElencoMancanze(mancanti);
      nonRipristinato = "L'archivio delle estrazioni è incompleto e non è stato possibile ripristinarlo.";
      ripristinato = "L'archivio delle estrazioni era incompleto ed è stato sostituito con la copia di riferimento.";
      conservato = ElencoMancanze(mancanti) +
                   (mancanti.tabelle.isEmpty() ? ": alcune statistiche non si sarebbero potute calcolare.\n"
                                               : ": le estrazioni, le statistiche o i premi sarebbero rimasti vuoti.\n") +
                   "L'archivio incompleto è stato conservato nella cartella dei dati come \"%1\".";
      break;
    default:
      perche = dettaglio;
      nonRipristinato = "L'archivio delle estrazioni è danneggiato e non è stato possibile ripristinarlo.";
      ripristinato = "L'archivio delle estrazioni era danneggiato ed è stato sostituito con la copia di riferimento.";
      conservato = "L'archivio danneggiato è stato conservato nella cartella dei dati come \"%1\".";
      break;
  }
  Log::Write("wMain.Open - archivio non utilizzabile: " + percorso + " - " + perche);
  const QString inPiu = guasto == Guasto::Incompleto ? "\n" + ElencoMancanze(mancanti) + "." : QString();
  const QString lasciato = guasto == Guasto::Cartella ? QStringLiteral("\nLa cartella è rimasta dov'era.") : QString();
  if (!riferimentoUsabile) {
    Log::Write("wMain.Open - copia di riferimento non utilizzabile: archivio non ripristinato");
    e.messaggi << Dialogo(nonRipristinato, mostrato + inPiu + lasciato +
                                               "\nLa copia di riferimento del programma manca o è danneggiata anch'essa: "
                                               "reinstallare il programma.");
    return;
  }

  // What lies there goes aside and the reference copy takes its place.
  const QDateTime adesso = QDateTime::currentDateTime();
  const QString daParte = guasto == Guasto::Cartella ? NomeLibero(cartella, "Quintora-cartella", adesso, QString())
                                                      : NomeArchivioDanneggiato(cartella, adesso);
  const bool spostato = ::rename(QFile::encodeName(percorso).constData(),
                                 QFile::encodeName(cartella + daParte).constData()) == 0;
  int errore = spostato ? 0 : errno;
  const bool messo = spostato && STARTUP::CopyThroughTemporary(cartella + "Quintora_ini.s3db", percorso,
                                                               STARTUP::Durata::Durevole, &errore);
  if (!messo) {
    // Everything back as it was: the next start tries again.
    if (spostato) QDir().rename(cartella + daParte, percorso);
    const QString perche = errore ? " (" + motivo::DelSistema(errore, percorso) + ")" : QString();
    Log::Write("wMain.Open - archivio non utilizzabile non sostituito: " + percorso + perche);
    e.messaggi << Dialogo(nonRipristinato,
                          mostrato + inPiu + lasciato +
                              (spostato ? "\nNon è stato possibile mettere al suo posto la copia di riferimento del "
                                          "programma" + perche + "."
                                        : "\nNon è stato possibile spostarlo per mettere al suo posto la copia di "
                                          "riferimento del programma" + perche + "."));
    return;
  }
  if (guasto != Guasto::Cartella) SpostaCompagni(percorso, cartella + daParte);
  e.ripristinato = true;
  e.messoDaParte = daParte;
  Log::Write("wMain.Open - archivio non utilizzabile conservato come " + daParte +
             ", sostituito dalla copia di riferimento");
  if (!ConnectLogging(db)) {
    e.messaggi << NonAperto(db, kArchivioNonAperto);
    return;
  }
  e.aperto = true;

  // The copy holds the draws up to its newest one; the later ones come back
  // with the next download.
  const QString ultima = UltimaEstrazione(db);
  QString spiegazione = QString(conservato).arg(daParte);
  if (!ultima.isEmpty())
    spiegazione += "\nLe estrazioni successive al " + ultima +
                   " tornano con il prossimo aggiornamento: \"Scarica estrazioni\", poi \"Aggiorna estrazioni\".";
  e.messaggi << Dialogo(ripristinato, spiegazione);
  CompletaStoricoRitardi(db, e, false);
}

// ---- the user database --------------------------------------------------------------

// What SQLite's check says of a damaged file, for the player: its error
// said in Italian; the check's own report (pages and b-trees, in English)
// is for the log alone.
QString DettaglioControllo(const QString& dettaglio) {
  static const QRegularExpression riga(QStringLiteral("^-?\\d+ - "));
  return riga.match(dettaglio).hasMatch() ? dettaglio : QString();
}

// The saved systems the table lists (0 when it cannot be read).
qint64 SistemiSalvati(DbSQLite& db) {
  auto rs = db.SQLSelect(QStringLiteral("select count(*) from SS01_SISTEMI;"));
  return rs && rs->RecordCount() > 0 ? rs->Field(0, 0).IntegerValue() : 0;
}

// What the player can no longer do with `sistemi` saved systems whose columns
// cannot be read: "\nIl sistema salvato è elencato senza le sue colonne: ...".
QString SistemiSenzaColonne(qint64 sistemi) {
  return sistemi == 1 ? QStringLiteral("\nIl sistema salvato è elencato senza le sue colonne: non si può "
                                       "verificare, stampare né esportare.")
                      : QStringLiteral("\nI %1 sistemi salvati sono elencati senza le loro colonne: non si "
                                       "possono verificare, stampare né esportare.")
                            .arg(sistemi);
}

// The shipped empty user database copied over the file at the handle's path
// (which must hold nothing the player could miss); true when the copy opens
// with every table. A copy refused by the system puts its reason in
// `perche` (" (il disco è pieno)"), for the message that says so.
bool CopiaVuoto(DbSQLite& user, const QString& spedito, QString* perche = nullptr) {
  user.Close();
  int errore = 0;
  const bool copiato = QFileInfo::exists(spedito) &&
                       STARTUP::CopyThroughTemporary(spedito, user.pathDbUser, STARTUP::Durata::Durevole, &errore);
  const QString detto = errore ? motivo::DelSistema(errore, user.pathDbUser) : QString();
  if (perche) *perche = errore ? " (" + detto + ")" : QString();
  if (errore) Log::Write("wMain.Open - copia non riuscita (" + detto + "): " + user.pathDbUser);
  ConnectLogging(user);
  return copiato && user.IsConnected() && userDB::TabelleUtentePresenti(user) == userDB::TabelleUtente().size();
}

// A folder where the user database should be is kept aside in the data
// folder, with all it holds, under a dated name, and the shipped empty user
// database takes its place; the player is told once either way.
EsitoUtente CartellaAlPosto(DbSQLite& user, const QString& cartella, const QString& spedito, EsitoUtente e) {
  const QString percorso = user.pathDbUser;
  const QString mostrato = Nativo(percorso);
  Log::Write("wMain.Open - al posto dell'archivio dei sistemi salvati c'è una cartella: " + percorso);
  const QString nonCreato =
      "Al posto del " + userDB::NomeFile() + " c'è una cartella e non è stato possibile crearne uno nuovo.";
  const QString senza = QStringLiteral("\nI sistemi e gli algoritmi non potranno essere salvati.");
  if (!QFileInfo::exists(spedito)) {
    e.messaggi << Dialogo(nonCreato, mostrato + QStringLiteral("\nLa cartella è rimasta dov'era: il file vuoto che il "
                                                               "programma copia al suo posto manca, reinstallare il "
                                                               "programma.") +
                                         senza);
    return e;
  }
  const QString daParte = NomeLibero(cartella, QStringLiteral("UserData-cartella"), QDateTime::currentDateTime(), {});
  if (!QDir().rename(percorso, cartella + daParte)) {
    e.messaggi << Dialogo(nonCreato, mostrato +
                                         QStringLiteral("\nLa cartella è rimasta dov'era: non è stato possibile "
                                                        "spostarla.") +
                                         senza);
    return e;
  }
  QString perche;
  if (!CopiaVuoto(user, spedito, &perche)) {
    // Everything back as it was: the next start tries again.
    user.Close();
    QFile::remove(percorso);
    QDir().rename(cartella + daParte, percorso);
    Log::Write("wMain.Open - archivio dei sistemi salvati non creato da " + spedito);
    e.messaggi << Dialogo(nonCreato, mostrato +
                                         QStringLiteral("\nLa cartella è rimasta dov'era: non è stato possibile "
                                                        "copiare al suo posto il file vuoto del programma") +
                                         perche + u'.' + senza);
    return e;
  }
  Log::Write("wMain.Open - cartella al posto dell'archivio dei sistemi salvati conservata come " + daParte);
  e.aperto = true;
  e.ricreato = true;
  e.messoDaParte = daParte;
  e.messaggi << Dialogo(
      "Al posto del " + userDB::NomeFile() + QStringLiteral(" c'era una cartella: ne è stato creato uno nuovo, vuoto."),
      QStringLiteral("La cartella è stata spostata, con tutto il suo contenuto, nella cartella dei dati come "
                     "\"%1\".\nNel nuovo file %2 si possono salvare sistemi e algoritmi.")
          .arg(daParte, mostrato));
  return e;
}

}  // namespace

// ---- names ------------------------------------------------------------------------------

bool GiornaleAccanto(const QString& percorso) {
  QFile giornale(percorso + QStringLiteral("-journal"));
  if (!giornale.exists() || giornale.size() <= 0) return false;
  // SQLite plays a journal back only when its first byte is not 0 (its
  // header written, before the write's first page reached the file).
  if (!giornale.open(QIODevice::ReadOnly)) return true;
  char primo = 0;
  return giornale.read(&primo, 1) != 1 || primo != 0;
}

bool RimuoviGiornaleMorto(const QString& percorso) {
  const QString giornale = percorso + QStringLiteral("-journal");
  if (!QFileInfo(giornale).isFile() || GiornaleAccanto(percorso)) return false;
  DbSQLite db(percorso);
  db.Silenzioso = true;
  db.SetBusyTimeout(1);
  if (!db.ConnectForWorker()) return false;
  // The lock a write takes (others go on reading meanwhile): refused while
  // another write, of this program or another, is under way, whose journal
  // this could be.
  db.SQLExecute(QStringLiteral("begin immediate"));
  if (db.Error) return false;
  const bool rimosso = QFileInfo(giornale).isFile() && !GiornaleAccanto(percorso) && QFile::remove(giornale);
  db.SQLExecute(QStringLiteral("rollback"));
  if (rimosso)
    Log::Write(QStringLiteral("wMain.Open - giornale di una scrittura interrotta prima di cambiare il file rimosso, "
                              "il file è com'era: ") +
               giornale);
  return rimosso;
}


QString NomeLibero(const QString& cartella, const QString& base, const QDateTime& quando, const QString& estensione) {
  const QString data = quando.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
  QString nome = base + "-" + data + estensione;
  for (int k = 2; QFileInfo::exists(cartella + nome); ++k) nome = base + "-" + data + "-" + QString::number(k) + estensione;
  return nome;
}

QString NomeArchivioDanneggiato(const QString& cartella, const QDateTime& quando) {
  return NomeLibero(cartella, QStringLiteral("Quintora-danneggiato"), quando, QStringLiteral(".s3db"));
}

// ---- early checks -----------------------------------------------------------------------

Impronta ImprontaDi(const QString& percorso) {
  struct stat st {};
  if (::stat(QFile::encodeName(percorso).constData(), &st) != 0) return {};
  return {true, static_cast<quint64>(st.st_ino), static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

void AvviaControlli(const QString& cartellaDati) {
  Avvia(ControlloArchivio(), cartellaDati + "Quintora.s3db", true);
  // The start waits only for a small user database's check; a larger one's,
  // or one with a journal to roll back, whose time grows with the file, runs
  // once the window has shown, so that it takes nothing from the window's
  // making (its processor, its memory, the disk): the opening after the
  // window (FileUtente) checks it off the window's thread.
  const QString utente = cartellaDati + "UserData.s3db";
  if (DopoLaFinestra(utente)) Lascia(ControlloUtente());
  else Avvia(ControlloUtente(), utente, false);
}

void DimenticaControlli() {
  Lascia(ControlloArchivio());
  Lascia(ControlloUtente());
  RiferimentoAnticipato() = {};
}

void FermaControlli() {
  LasciaAllaFine(ControlloArchivio());
  LasciaAllaFine(ControlloUtente());
  RiferimentoAnticipato() = {};
}

void LasciaAllaFine(std::function<bool()> ancoraInCorso) { Lasciati().push_back(std::move(ancoraInCorso)); }

bool LavoriLasciati() {
  for (const auto& inCorso : Lasciati())
    if (inCorso()) return true;
  return false;
}

void LeggiRiferimentoInAnticipo(const QString& cartellaDati) {
  RiferimentoLetto r;
  r.percorso = cartellaDati + "Quintora_ini.s3db";
  r.impronta = ImprontaDi(r.percorso);
  if (r.impronta.esiste && !QFileInfo(r.percorso).isDir()) {
    // When it cannot be read at once, the opening reads the copy again and
    // logs what it finds.
    const std::unique_ptr<DbSQLite> copia = mDB::ConnessioneDelLavoro(r.percorso, mDB::kAttesaBreveMs);
    if (copia->IsConnected()) {
      const auto m = mDB::MancanzeArchivio(*copia);
      r.letto = m.has_value();
      r.completo = m && m->Nessuna();
      if (r.completo) r.versione = mDB::GetDatabaseVersionIni(*copia);
    }
  }
  RiferimentoAnticipato() = r;
}

bool IntegroAlControlloAnticipato(const QString& percorso) {
  const Verdetto* v = VerdettoAnticipato(percorso);
  return v && v->integrita == DbSQLite::Integrity::Intact;
}

DbSQLite::Integrity Integrita(DbSQLite& db, QString* dettaglio) {
  if (const Verdetto* v = VerdettoAnticipato(db.DatabaseFile)) {
    if (dettaglio) *dettaglio = v->dettaglio;
    return v->integrita;
  }
  return db.CheckIntegrity(dettaglio);
}

// The archive's missing tables and columns: as the early check read them
// when the file is the one it read, unchanged since; read now otherwise.
std::optional<mDB::Mancanze> MancanzeDelFile(DbSQLite& db) {
  const Verdetto* early = VerdettoAnticipato(db.DatabaseFile);
  return early && early->mancanze ? early->mancanze : mDB::MancanzeArchivio(db);
}

// ---- the archive --------------------------------------------------------------------------

namespace {

// The archive's opening on the handle given, on whatever thread uses it, with
// the stop the handle was given. Its first reading of the file waits for
// another program's lock as the handle was set to; every statement after it
// waits at most `attesaMs`. `anticipati`: the early checks' verdicts and the
// reference copy read early may be taken (only on the window's thread, which
// owns them). Stopped (`ferma`), it returns as held, having replaced and
// written nothing.
EsitoArchivio ApriSu(DbSQLite& db, const QString& cartellaDati, bool anticipati, const std::atomic<bool>* ferma,
                     int attesaMs) {
  EsitoArchivio e;
  db.Close();
  db.pathDb = cartellaDati + "Quintora.s3db";
  db.DatabaseFile = db.pathDb;
  auto fermato = [ferma] { return ferma && ferma->load(); };

  // Held by another program for all that wait: nothing of it was read, so
  // nothing is known of its version or its state, and nothing is replaced
  // or written (a version read as none would have the reference copy take
  // the place of the draws downloaded since).
  auto occupato = [&]() {
    if (!fermato())
      Log::Write("wMain.Open - archivio delle estrazioni occupato da un altro programma: " + db.pathDb + " - " +
                 Sql::ErrorLine(db));
    db.Close();
    e = {};
    e.occupato = true;
    e.messaggi << Dialogo(kArchivioOccupato,
                          Nativo(db.pathDb) + QStringLiteral("\nLe estrazioni saranno lette appena l'altro programma "
                                                             "lascia libero il file: chiudi l'altro programma."));
    return e;
  };

  // A folder in the archive's place, a file SQLite finds damaged or cannot
  // take for a database at all, and an archive without a table or a column
  // the program reads are kept aside and the reference copy takes their
  // place. Each would otherwise show nothing, start after start.
  Guasto guasto = Guasto::Nessuno;
  QString dettaglio;
  mDB::Mancanze mancanti;
  if (QFileInfo(db.pathDb).isDir()) {
    guasto = Guasto::Cartella;
  } else if (ConnectLogging(db)) {
    db.SetBusyTimeout(attesaMs);
    const DbSQLite::Integrity integrita = anticipati ? Integrita(db, &dettaglio) : db.CheckIntegrity(&dettaglio);
    if (integrita == DbSQLite::Integrity::Damaged) {
      guasto = Guasto::Danneggiato;
    } else if (const auto m = anticipati ? MancanzeDelFile(db) : mDB::MancanzeArchivio(db); m && !m->Nessuna()) {
      guasto = Guasto::Incompleto;
      mancanti = *m;
    }
    if (guasto != Guasto::Nessuno) db.Close();
  } else if (db.ErrorIsDamage()) {
    guasto = Guasto::Danneggiato;
    dettaglio = Sql::ErrorLine(db);
  } else if (Tenuto(db)) {
    return occupato();
  }
  // The rest, a reference copy put in its place included, waits as told.
  db.SetBusyTimeout(attesaMs);

  // The version read now decides both the replacement and the version row.
  db.currVersionDB = db.IsConnected() ? mDB::GetDatabaseVersionIni(db) : QString();
  if ((guasto == Guasto::Nessuno && Tenuto(db)) || fermato()) return occupato();
  const qint64 versioneArchivio = App::NumeroVersione(db.currVersionDB);
  e.versione = db.currVersionDB;

  // The version of the shipped reference copy: 0 when it cannot be read or
  // lacks a table or a column, and, when it would take the place of an archive found
  // wanting, when it is damaged itself.
  const QString riferimento = cartellaDati + "Quintora_ini.s3db";
  qint64 versioneRiferimento = 0;
  // Read already while the window was being built, on the very file as it
  // lies now: an archive found sound needs nothing more of it.
  const RiferimentoLetto letto = anticipati ? RiferimentoAnticipato() : RiferimentoLetto{};
  if (guasto == Guasto::Nessuno && letto.letto && letto.percorso == riferimento &&
      ImprontaDi(riferimento) == letto.impronta) {
    if (letto.completo) versioneRiferimento = App::NumeroVersione(letto.versione);
  } else {
    DbSQLite copia;
    copia.pathDb = riferimento;
    copia.DatabaseFile = copia.pathDb;
    if (ferma) copia.SetStopFlag(ferma);
    if (!QFileInfo(riferimento).isDir() && ConnectLogging(copia)) {
      const auto m = mDB::MancanzeArchivio(copia);
      if (m && m->Nessuna() &&
          (guasto == Guasto::Nessuno || copia.CheckIntegrity() == DbSQLite::Integrity::Intact)) {
        copia.currVersionDB = mDB::GetDatabaseVersionIni(copia);
        versioneRiferimento = App::NumeroVersione(copia.currVersionDB);
      }
    }
    copia.Close();
  }
  if (fermato()) return occupato();

  if (guasto != Guasto::Nessuno) {
    Ripristina(db, cartellaDati, guasto, dettaglio, mancanti, versioneRiferimento > 0, e);
    e.tabelleMancanti = mancanti.tabelle;
    e.colonneMancanti = mancanti.colonne;
    e.versione = db.IsConnected() ? mDB::GetDatabaseVersionIni(db) : QString();
    return e;
  }

  // A newer reference copy replaces the working archive. The copy goes through
  // a temporary file, so a failure leaves the old archive in place.
  const bool dovuta = versioneArchivio < versioneRiferimento;
  if (dovuta) {
    Log::Write("bSovrascriviDB: SI");
    db.Close();
    // (An archive not there has no "before" to stay: the copy was to make it.)
    const bool cEra = QFileInfo::exists(db.pathDb);
    int errore = 0;
    e.sostituito = STARTUP::CopyThroughTemporary(riferimento, db.pathDb, STARTUP::Durata::Durevole, &errore);
    if (!e.sostituito) {
      const QString perche = errore ? motivo::DelSistema(errore, db.pathDb) : QStringLiteral("motivo sconosciuto");
      Log::Write((cEra ? "wMain.Open - archivio non sostituito, resta quello di prima ("
                       : "wMain.Open - archivio non creato dalla copia di riferimento, non c'è (") +
                 perche + "): " + db.pathDb);
    }
    ConnectLogging(db);
  }

  // An archive older than the program gets the program's version, unless the
  // replacement it was due failed: then the next start tries it again.
  if (db.IsConnected() && versioneArchivio < App::NonReleaseVersion && (!dovuta || e.sostituito)) {
    if (versioneArchivio <= 212) Log::Write("iDbAppVersion <= 212");
    // Written only while no other program holds the file, held whole from
    // the first statement (a write that waits beside another program's
    // reading keeps a third one from reading the file, and the reader from
    // writing it): held, the row is written at the next start.
    Transaction tx(db, std::nullopt, Transaction::Inizio::SenzaAttesa);
    // The text made afresh (the property's own keeps the last one built, on
    // the window's thread): the opening may run on a thread of its own.
    if (tx.Active() &&
        mDB::AggiornaVersioneDatabase(App::VersioneMaxjMin(App::MajorVersion, App::MinorVersion).trimmed(), &db))
      tx.Commit();
    else if (!tx.Active())
      Log::Write("wMain.Open - riga della versione dell'archivio non aggiornata, il file è usato da un altro "
                 "programma (al prossimo avvio): " + db.pathDb);
  }

  if (!db.IsConnected()) {
    e.messaggi << NonAperto(db, kArchivioNonAperto);
    return e;
  }
  e.aperto = true;
  CompletaStoricoRitardi(db, e, anticipati);
  DiSolaLettura(db, e);
  return e;
}

}  // namespace

EsitoArchivio ApriArchivio(const QString& cartellaDati) {
  mDB::SegnaInAttesa(QString());
  // What a rebuild of the archive killed before its end left beside it.
  mArchiveRebuild::TogliAvanzi(cartellaDati + "Quintora.s3db");
  if (!mDB::DB) mDB::DB = std::make_unique<DbSQLite>();
  DbSQLite& db = *mDB::DB;
  // Whether another program holds the file is asked without waiting: one
  // that does is waited for off the window's thread (AttendiArchivioLibero).
  // The opening's own work then waits for a lock as any connection does;
  // from then on the window's handle waits only briefly, whatever page or
  // window reads the archive.
  // No close can end a wait of the window's thread: the program's end,
  // asked from outside, does (the opening then returns as held, having
  // replaced and written nothing more).
  db.SetBusyTimeout(1);
  db.SetStopFlag(DbSQLite::BandieraFine());
  const auto breve = qScopeGuard([&db] {
    db.SetStopFlag(nullptr);
    db.SetBusyTimeout(mDB::kAttesaBreveMs);
  });
  EsitoArchivio e = ApriSu(db, cartellaDati, true, DbSQLite::BandieraFine(), kAttesaAperturaArchivioMs);
  if (e.occupato) mDB::SegnaInAttesa(db.pathDb);
  return e;
}

bool AperturaArchivioSospesa() { return mDB::InAttesa(); }

EsitoArchivio AttendiArchivioLibero(const QString& cartellaDati, const std::atomic<bool>* ferma) {
  auto fermato = [ferma] { return ferma && ferma->load(); };
  // A connection of this thread's: the other program's lock is waited for as
  // long as it lasts, a few milliseconds at a time, and the stop ends the
  // wait at once.
  DbSQLite db;
  db.SetBusyTimeout(std::numeric_limits<int>::max());
  db.SetStopFlag(ferma);
  for (;;) {
    EsitoArchivio e = ApriSu(db, cartellaDati, false, ferma, std::numeric_limits<int>::max());
    db.Close();
    if (!e.occupato || fermato()) return e;
    // SQLite gave up without waiting (a lock it cannot wait for): again in a
    // moment.
    for (int k = 0; k < 10 && !fermato(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

EsitoArchivio RiapriArchivio(EsitoArchivio e) {
  if (!mDB::InAttesa() || !mDB::DB) return {};
  DbSQLite& db = *mDB::DB;
  // Stopped before the file was free: the opening still waits.
  if (e.occupato) return e;
  const QString percorso = db.pathDb;
  mDB::SegnaInAttesa(QString());
  if (!e.aperto) return e;  // what was found is told
  db.Close();
  db.currVersionDB = e.versione;
  db.SetBusyTimeout(mDB::kAttesaBreveMs);
  if (ConnectLogging(db)) return e;
  if (Tenuto(db)) {
    // Held again meanwhile: the opening waits again, with nothing more to say.
    mDB::SegnaInAttesa(percorso);
    e = {};
    e.occupato = true;
    return e;
  }
  e.aperto = false;
  e.messaggi << NonAperto(db, kArchivioNonAperto);
  return e;
}

// ---- the user database ----------------------------------------------------------------------

namespace {

// The opening could not give the user database the tables or columns of
// the program's layout (`user`'s error says why: a full disk, say): the
// player is told once, with the file and what to do, and every write the
// program would refuse says why (EsitoUtente::aggiornamentoMancato) until
// the layout, tried again by itself, is complete.
void NonAggiornato(const DbSQLite& user, EsitoUtente& e) {
  Log::Write("wMain.Open - archivio dei sistemi salvati non aggiornato alla versione del programma: " +
             user.pathDbUser + " - " + Sql::ErrorLine(user));
  // A full disk may also fail the journal's making (a file that cannot be
  // opened): the disk's room tells.
  const bool pieno = (user.ErrorCode & 0xff) == SQLITE_FULL || motivo::DiscoPieno(user.pathDbUser);
  const QString perche = pieno ? QStringLiteral("il disco è pieno")
                               : QStringLiteral("la scrittura non è riuscita (") +
                                     motivo::Database(user.ErrorCode, user.ErrorMessage) + QStringLiteral(")");
  const QString cosaFai = pieno ? QStringLiteral("libera spazio sul disco")
                                : QStringLiteral("controlla lo spazio sul disco e i permessi del file");
  e.aggiornamentoMancato = "il " + userDB::NomeFile() +
                           QStringLiteral(" non è ancora aggiornato alla versione del programma perché ") + perche +
                           QStringLiteral(": ") + cosaFai + QStringLiteral(" e riprova");
  QString cosaFare = cosaFai;
  cosaFare[0] = cosaFare[0].toUpper();
  e.messaggi << Dialogo(
      "Il " + userDB::NomeFile() + QStringLiteral(" non è stato aggiornato alla versione del programma."),
      Nativo(user.pathDbUser) +
          QStringLiteral("\nIl programma deve aggiungere al file le tabelle e le colonne della sua versione e non ha "
                         "potuto farlo: ") +
          perche +
          QStringLiteral(". Il file è rimasto com'era.\nFinché non è aggiornato, i sistemi salvati e gli algoritmi si "
                         "possono vedere, verificare, stampare, esportare e applicare, ma non si possono salvare né "
                         "modificare, e così le impostazioni di stampa.\n") +
          cosaFare +
          QStringLiteral(": il programma riprova da solo, e da allora si può salvare di nuovo senza riavviarlo."));
}

// A table of columns without their numbers (or their number, or their
// system), and a table of rules without one of its columns, are not made
// whole with zeros: they stay as they are, their rows are not read, and the
// player is told at every start while it lasts, as are rules whose stored
// values cannot be read. False when another program held the file meanwhile.
bool ColonneIlleggibili(DbSQLite& user, EsitoUtente& e) {
  const QString mostrato = Nativo(user.pathDbUser);
  const std::optional<QStringList> senzaNumeri = userDB::ColonneMancantiSS02(user);
  if (!senzaNumeri && userDB::Occupato(user)) return false;
  const std::optional<QStringList> senzaRegole = userDB::ColonneMancantiRegole(user);
  if (!senzaRegole && userDB::Occupato(user)) return false;
  e.colonneSS02 = senzaNumeri.value_or(QStringList());
  e.regoleMancanti = senzaRegole.value_or(QStringList());
  if (senzaNumeri && !senzaNumeri->isEmpty()) {
    Log::Write("wMain.Open - tabella delle colonne dei sistemi senza " + senzaNumeri->join(", ") + ": " +
               user.pathDbUser);
    const qint64 sistemi = SistemiSalvati(user);
    const bool una = senzaNumeri->size() == 1;
    e.messaggi << Dialogo(
        "Nel " + userDB::NomeFile() +
            (una ? QStringLiteral(" manca una colonna della tabella delle colonne dei sistemi.")
                 : QStringLiteral(" mancano alcune colonne della tabella delle colonne dei sistemi.")),
        mostrato + (una ? QStringLiteral("\nManca la colonna ") : QStringLiteral("\nMancano le colonne ")) +
            senzaNumeri->join(", ") + QStringLiteral(" della tabella SS02_COLONNE.") +
            (sistemi > 0 ? SistemiSenzaColonne(sistemi) : QString()) +
            QStringLiteral(" Finché il file resta così, nessun sistema si può salvare. Il programma non ricrea ") +
            (una ? QStringLiteral("la colonna mancante") : QStringLiteral("le colonne mancanti")) +
            QStringLiteral(": per riavere le colonne chiudere il programma e rimettere al suo posto una copia di "
                           "sicurezza di questo file."));
  }
  if (senzaRegole && !senzaRegole->isEmpty()) {
    Log::Write("wMain.Open - tabella delle regole degli algoritmi senza " + senzaRegole->join(", ") + ": " +
               user.pathDbUser);
    const bool una = senzaRegole->size() == 1;
    e.messaggi << Dialogo(
        "Nel " + userDB::NomeFile() +
            (una ? QStringLiteral(" manca una colonna delle regole degli algoritmi.")
                 : QStringLiteral(" mancano alcune colonne delle regole degli algoritmi.")),
        mostrato + "\nM" + userDB::ElencoColonneMancanti(*senzaRegole).mid(1) +
            QStringLiteral(".\nGli algoritmi sono elencati senza le loro regole: non si possono applicare né "
                           "modificare, e finché il file resta così nessun algoritmo si può creare, salvare né "
                           "eliminare e nessuna regola si può aggiungere. Il programma non ricrea ") +
            (una ? QStringLiteral("la colonna mancante") : QStringLiteral("le colonne mancanti")) +
            QStringLiteral(": per riavere le regole chiudere il programma e rimettere al suo posto una copia di "
                           "sicurezza di questo file."));
  } else if (senzaRegole) {
    // Every column is there: each value of every algorithm's rules is read
    // as what its column holds, or said.
    const auto illeggibili = userDB::ValoriIlleggibiliRegole(user);
    if (!illeggibili && userDB::Occupato(user)) return false;
    if (illeggibili && !illeggibili->empty()) {
      Log::Write("wMain.Open - regole degli algoritmi con valori non leggibili: " + user.pathDbUser);
      const auto [messaggio, spiegazione] = userDB::AvvisoValoriIlleggibili(*illeggibili, mostrato);
      e.messaggi << Dialogo(messaggio, spiegazione);
    }
  }
  return true;
}

}  // namespace

EsitoUtente ApriDatabaseUtente(const QString& cartellaDati, const QString& cartellaSpedita, bool ancoraTenuto) {
  // What an opening before this one found no longer holds.
  SegnaEsitoUtente({});
  const EsitoUtente e = ApriDatabaseUtenteSu(userDB::EnsureUDB(), cartellaDati, cartellaSpedita, ancoraTenuto, nullptr);
  SegnaEsitoUtente(e);
  return e;
}

void SegnaEsitoUtente(const EsitoUtente& e) {
  userDB::SegnaDanneggiato(e.danneggiato);
  userDB::SegnaSolaLettura(e.solaLettura);
  userDB::SegnaColonneMancanti(e.colonneSS02, e.regoleMancanti);
  userDB::SegnaAggiornamentoMancato(e.aggiornamentoMancato);
}

EsitoUtente ApriDatabaseUtenteSu(DbSQLite& user, const QString& cartellaDati, const QString& cartellaSpedita,
                                 bool ancoraTenuto, const VerdettoUtente* verdetto) {
  EsitoUtente e;
  user.Close();
  user.pathDbUser = cartellaDati + "UserData.s3db";
  user.DatabaseFile = user.pathDbUser;
  // Another program's lock is waited for only briefly, on the window's
  // handle at start as on every page, and on the opening's own connection
  // off the window's thread (the watch tries it again in a moment).
  user.SetBusyTimeout(userDB::kAttesaBreveMs);
  // Done again on a file still held, the hold it meets again is not logged
  // again (its opening, its writes refused).
  user.Silenzioso = ancoraTenuto;
  const auto parlante = qScopeGuard([&user] { user.Silenzioso = false; });
  const QString mostrato = Nativo(user.pathDbUser);
  const QString spedito = cartellaSpedita + "UserData.s3db";
  // The tables or columns to add could not be written (a full disk).
  bool nonAggiornato = false;

  // A journal that SQLite leaves alone (of a write killed before it changed
  // the file) is removed, once no write holds the file: the file is as it
  // was, and the player is told so once, as for one rolled back.
  const bool morto = !QFileInfo(user.pathDbUser).isDir() && RimuoviGiornaleMorto(user.pathDbUser);

  // Held by another program: nothing is read nor written now, the player is
  // told once, and the opening is done again when a page needs the file.
  auto occupato = [&](bool perScrittura = false) {
    if (!ancoraTenuto)
      Log::Write("wMain.Open - archivio dei sistemi salvati occupato da un altro programma: " + user.pathDbUser +
                 " - " + Sql::ErrorLine(user));
    user.Close();
    e = {};
    e.aperto = false;
    e.occupato = true;
    e.perScrittura = perScrittura;
    e.messaggi.clear();
    e.messaggi << Dialogo(kUtenteOccupato,
                          mostrato + QStringLiteral("\nI sistemi salvati e gli algoritmi compaiono da soli appena "
                                                    "l'altro programma lascia libero il file: chiudi l'altro "
                                                    "programma."));
    // A journal removed just before is said all the same.
    if (morto) e.messaggi << RiportatoComEra(user.pathDbUser);
    return e;
  };

  // A folder in its place holds nothing of the program's: it is kept aside,
  // with all it holds, and the shipped empty user database takes its place.
  if (QFileInfo(user.pathDbUser).isDir()) return CartellaAlPosto(user, cartellaDati, spedito, e);

  // A journal beside the file, left by a write that did not end, is rolled
  // back by the first reading of the file (the early check's, when it ran).
  const bool giornale = GiornaleAccanto(user.pathDbUser);
  if (!ConnectLogging(user)) {
    if (userDB::Occupato(user)) return occupato();
    // A file that is no database, or one SQLite cannot read for damage: as
    // for a damaged one, it is left as it is and a copy of it is the cure.
    e.danneggiato = user.ErrorIsDamage();
    if (e.danneggiato) {
      Log::Write("wMain.Open - archivio dei sistemi salvati illeggibile: " + user.pathDbUser + " - " +
                 Sql::ErrorLine(user));
      e.messaggi << Dialogo(kUtenteNonAperto,
                            mostrato + QStringLiteral("\nIl file non si può aprire: ") +
                                motivo::Database(user.ErrorCode, user.ErrorMessage) +
                                QStringLiteral(". I sistemi salvati e gli algoritmi non si possono leggere né "
                                               "salvare, e il programma non modifica il file. ") +
                                kRimettiCopia);
    } else {
      e.messaggi << NonAperto(user, kUtenteNonAperto);
    }
    return e;
  }
  e.aperto = true;

  // A damaged user database is never replaced nor written: the player is
  // told, and a copy of it put back is the only cure.
  // SQLite's verdict: the check's, given or begun early, when it ran on the
  // very file as it lies now; otherwise a check now.
  QString dettaglio;
  DbSQLite::Integrity integrita = DbSQLite::Integrity::Unknown;
  bool annullato = false;
  if (verdetto) {
    annullato = verdetto->giornaleAnnullato;
    if (verdetto->percorso == user.pathDbUser && verdetto->integrita != DbSQLite::Integrity::Unknown &&
        ImprontaDi(user.pathDbUser) == verdetto->dopo) {
      integrita = verdetto->integrita;
      dettaglio = verdetto->dettaglio;
    } else {
      integrita = user.CheckIntegrity(&dettaglio);
    }
  } else {
    integrita = Integrita(user, &dettaglio);
    const Verdetto* early = VerdettoAnticipato(user.pathDbUser);
    annullato = early && early->giornaleAnnullato;
  }
  if (integrita == DbSQLite::Integrity::Unknown && userDB::Occupato(user)) return occupato();
  if (morto || annullato ||
      (giornale && integrita != DbSQLite::Integrity::Unknown && !GiornaleAccanto(user.pathDbUser)))
    e.messaggi << RiportatoComEra(user.pathDbUser);
  if (integrita == DbSQLite::Integrity::Damaged) {
    Log::Write("wMain.Open - archivio dei sistemi salvati danneggiato: " + user.pathDbUser + " - " + dettaglio);
    e.danneggiato = true;
    e.messaggi << Dialogo(
        "Il " + userDB::NomeFile() + QStringLiteral(" è danneggiato."),
        motivo::ConDettaglio(
            mostrato +
                QStringLiteral("\nAlcuni sistemi, colonne o algoritmi possono mancare o essere incompleti. Il "
                               "programma legge il file ma non lo modifica: non salva, non rinomina né elimina "
                               "nulla. ") +
                kRimettiCopia,
            DettaglioControllo(dettaglio)));
    return e;
  }

  // A file the program may not write (or whose folder it may not write in)
  // is only read: nothing is made, added nor replaced, every write is refused
  // before it is asked for, and the player is told once what can still be
  // done.
  const userDB::SolaLettura sola =
      user.ReadOnly() ? userDB::SolaLettura::File : userDB::PermessoDiScrittura(user.pathDbUser);
  if (sola != userDB::SolaLettura::No) {
    e.solaLettura = sola;
    const bool cartella = sola == userDB::SolaLettura::Cartella;
    Log::Write(QStringLiteral("wMain.Open - archivio dei sistemi salvati in sola lettura (") +
               (cartella ? QStringLiteral("cartella") : QStringLiteral("file")) + "): " + user.pathDbUser);
    // A disk mounted read-only is no matter of permissions.
    const bool disco = motivo::DiscoSolaLettura(user.pathDbUser);
    const QString chi = disco ? QStringLiteral("\nIl disco che contiene questo file è montato in sola lettura")
                              : QStringLiteral("\nIl programma non ha il permesso di scrivere questo file");
    Messaggio m = Dialogo(
        cartella ? QStringLiteral("La cartella dei dati si può solo leggere: i sistemi salvati e gli algoritmi non "
                                  "si possono modificare.")
                 : "Il " + userDB::NomeFile() +
                       QStringLiteral(" si può solo leggere: i sistemi salvati e gli algoritmi non si possono "
                                      "modificare."),
        (cartella ? Nativo(cartellaDati) +
                        QStringLiteral("\nIl programma non ha il permesso di scrivere in questa cartella, che "
                                       "contiene il ") +
                        userDB::NomeFile() +
                        QStringLiteral(" e l'archivio delle estrazioni: legge i due file senza modificarli, e non "
                                       "può aggiungere all'archivio le nuove estrazioni.")
                  : mostrato + chi + QStringLiteral(": il programma lo legge senza modificarlo.")) +
            QStringLiteral("\nSi possono vedere, verificare, stampare ed esportare i sistemi salvati e applicare gli "
                           "algoritmi; non si possono salvare, rinominare né eliminare sistemi, algoritmi e regole, "
                           "né salvare le impostazioni di stampa.\nPer poterlo fare, chiudere il programma, ") +
            (disco       ? QStringLiteral("rendere di nuovo scrivibile il disco")
             : cartella ? QStringLiteral("dare il permesso di scrittura alla cartella")
                        : QStringLiteral("dare il permesso di scrittura al file")) +
            QStringLiteral(" e riavviare il programma."));
    m.nellaCartella = QStringLiteral("i sistemi salvati si possono vedere, verificare, stampare ed esportare e gli "
                                     "algoritmi applicare, ma non si possono salvare, rinominare né eliminare sistemi, "
                                     "algoritmi e regole, né salvare le impostazioni di stampa");
    if (cartella)
      m.nellaCartella.prepend(QStringLiteral("l'archivio delle estrazioni si legge ma non si aggiorna: \"Aggiorna "
                                             "estrazioni\" non vi può aggiungere le nuove estrazioni\n"));
    e.messaggi << m;
    if (!ColonneIlleggibili(user, e)) return occupato();
    return e;
  }

  // A user database without any of its tables (an empty file, say) holds
  // nothing to lose: the shipped one takes its place. One that holds tables
  // of its own belongs to someone else: it is kept aside, untouched, and a
  // new one is made. One that lacks only some tables gets them, empty; the
  // columns of the saved systems missing are told.
  const int presenti = userDB::TabelleUtentePresenti(user);
  if (presenti < 0 && userDB::Occupato(user)) return occupato();
  if (presenti == 0) {
    const std::optional<QStringList> estranee = userDB::TabelleEstranee(user);
    if (!estranee) {
      if (userDB::Occupato(user)) return occupato();
      // What it holds cannot be told: it is left as it is.
      e.messaggi << Dialogo(kUtenteNonAperto, mostrato + "\n" + motivo::ErroreDatabase(user));
      return e;
    }
    if (estranee->isEmpty()) {
      Log::Write("wMain.Open - archivio dei sistemi salvati senza tabelle: " + user.pathDbUser);
      QString perche;
      if (!CopiaVuoto(user, spedito, &perche)) {
        Log::Write("wMain.Open - archivio dei sistemi salvati non ricreato da " + spedito);
        e.aperto = user.IsConnected();
        e.messaggi << Dialogo(kUtenteNonCreato, mostrato + "\nNon è stato possibile copiarvi il file vuoto del "
                                                           "programma" +
                                                    perche +
                                                    ": i sistemi e gli algoritmi non potranno essere salvati.");
        return e;
      }
      Log::Write("wMain.Open - archivio dei sistemi salvati ricreato da " + spedito);
      e.ricreato = true;
      e.messaggi << Dialogo("Il " + userDB::NomeFile() + QStringLiteral(" era vuoto ed è stato ricreato."),
                            mostrato + "\nNon conteneva né sistemi né algoritmi: da ora si possono salvare di nuovo.");
    } else {
      const QString tabelle = estranee->join(", ");
      Log::Write("wMain.Open - archivio dei sistemi salvati di un altro programma (" + tabelle + "): " +
                 user.pathDbUser);
      user.Close();
      const QString daParte = NomeLibero(cartellaDati, "UserData-non-riconosciuto", QDateTime::currentDateTime(), ".s3db");
      const bool spostato = QFileInfo::exists(spedito) && QFile::rename(user.pathDbUser, cartellaDati + daParte);
      if (spostato) SpostaCompagni(user.pathDbUser, cartellaDati + daParte);
      QString perche;
      if (!spostato || !CopiaVuoto(user, spedito, &perche)) {
        // The file goes back to its place as it was; nothing is made.
        user.Close();
        if (spostato) {
          QFile::remove(user.pathDbUser);
          QFile::rename(cartellaDati + daParte, user.pathDbUser);
          SpostaCompagni(cartellaDati + daParte, user.pathDbUser);
        }
        ConnectLogging(user);
        Log::Write("wMain.Open - archivio dei sistemi salvati non ricreato da " + spedito);
        e.aperto = user.IsConnected();
        e.messaggi << Dialogo(kUtenteNonCreato,
                              mostrato + "\nIl file contiene dati di un altro programma (tabelle: " + tabelle +
                                  ") ed è rimasto com'era: non è stato possibile metterlo da parte e copiare al suo "
                                  "posto il file vuoto del programma" +
                                  perche + ". I sistemi e gli algoritmi non potranno essere salvati.");
        return e;
      }
      Log::Write("wMain.Open - archivio dei sistemi salvati di un altro programma conservato come " + daParte);
      e.ricreato = true;
      e.messoDaParte = daParte;
      e.messaggi << Dialogo(
          "Il " + userDB::NomeFile() +
              QStringLiteral(" conteneva dati di un altro programma: è stato messo da parte e ne è stato creato uno "
                             "nuovo."),
          "Il file trovato (tabelle: " + tabelle + ") è stato conservato così com'era in\n" +
              Nativo(cartellaDati + daParte) + "\nNel nuovo file " + mostrato +
              " si possono salvare sistemi e algoritmi.");
    }
  } else if (presenti > 0 && presenti < userDB::TabelleUtente().size()) {
    Log::Write("wMain.Open - archivio dei sistemi salvati incompleto: creo le tabelle mancanti");
    const bool senzaColonne = !userDB::ChekIfTableExists(QStringLiteral("SS02_COLONNE"), user);
    const qint64 sistemi = senzaColonne ? SistemiSalvati(user) : 0;
    if (!userDB::CreateUserDatabase(user)) {
      if (userDB::Occupato(user)) return occupato(true);
      nonAggiornato = true;
    }
    if (sistemi > 0) {
      // Their columns are gone: the systems are listed without them, and
      // the player is told once why.
      Log::Write("wMain.Open - archivio dei sistemi salvati senza la tabella delle colonne: " + user.pathDbUser);
      e.messaggi << Dialogo(
          "Nel " + userDB::NomeFile() + QStringLiteral(" mancava la tabella delle colonne dei sistemi."),
          mostrato + SistemiSenzaColonne(sistemi) +
              QStringLiteral(" Per riaverle chiudere il programma e rimettere al suo posto una copia di sicurezza di "
                             "questo file; i sistemi salvati da ora in poi hanno le loro colonne."));
    }
  }
  bool aggiornato = false;
  if (!nonAggiornato && !userDB::UpgradeUserDatabase(user, &aggiornato)) {
    if (userDB::Occupato(user)) return occupato(true);
    nonAggiornato = true;
  }
  if (aggiornato)
    Log::Write("wMain.Open - archivio dei sistemi salvati aggiornato alla versione del programma: " + user.pathDbUser);
  // Not brought up to the program's layout for a cause of the disk or of
  // the file: said once, and tried again by itself; the file is read
  // meanwhile.
  if (nonAggiornato) NonAggiornato(user, e);
  if (!ColonneIlleggibili(user, e)) return occupato();
  return e;
}

bool CompletaDatabaseUtente(const QString& percorso, int* codice, QString* errore) {
  auto esito = [codice, errore](int c, const QString& m) {
    if (codice) *codice = c;
    if (errore) *errore = m;
    return false;
  };
  const DbSQLite::Presa presa = DbSQLite::PresaDiAltri(percorso);
  if (presa != DbSQLite::Presa::Nessuna && presa != DbSQLite::Presa::Sconosciuta)
    return esito(SQLITE_BUSY, QStringLiteral("database is locked"));
  DbSQLite db(percorso);
  db.Silenzioso = true;
  db.SetBusyTimeout(1);
  if (!db.Connect()) return esito(db.ErrorCode, db.ErrorMessage);
  const int presenti = userDB::TabelleUtentePresenti(db);
  const bool ok = (presenti >= 0 && presenti < userDB::TabelleUtente().size() ? userDB::CreateUserDatabase(db)
                                                                                  : presenti >= 0) &&
                  userDB::UpgradeUserDatabase(db);
  if (!ok) return esito(db.ErrorCode, db.ErrorMessage);
  return true;
}

bool RimandaDatabaseUtente(const QString& cartellaDati) {
  const QString percorso = cartellaDati + "UserData.s3db";
  if (!DopoLaFinestra(percorso)) return false;
  const bool giornale = GiornaleAccanto(percorso);
  userDB::SegnaDanneggiato(false);
  userDB::SegnaSolaLettura(userDB::SolaLettura::No);
  userDB::SegnaColonneMancanti({}, {});
  userDB::SegnaAggiornamentoMancato(QString());
  DbSQLite& user = userDB::EnsureUDB();
  user.Close();
  user.pathDbUser = percorso;
  user.DatabaseFile = percorso;
  user.SetBusyTimeout(userDB::kAttesaBreveMs);
  Log::Write(QStringLiteral("wMain.Open - archivio dei sistemi salvati aperto dopo il controllo del file (") +
             (giornale ? QStringLiteral("scrittura non finita da annullare")
                      : QStringLiteral("%1 byte").arg(ImprontaDi(percorso).dimensione)) +
             "): " + percorso);
  return true;
}

VerdettoUtente ControllaFileUtente(const QString& percorso, const std::atomic<bool>* ferma) {
  const Verdetto v = Controlla(percorso, false, ferma);
  VerdettoUtente out;
  out.percorso = percorso;
  out.integrita = v.integrita;
  out.dettaglio = v.dettaglio;
  out.dopo = v.dopo;
  out.giornaleAnnullato = v.giornaleAnnullato;
  out.giornaleBloccato = v.giornaleBloccato;
  return out;
}

Messaggio RiportatoComEra(const QString& percorso) {
  Log::Write("wMain.Open - archivio dei sistemi salvati riportato com'era prima di una scrittura non finita: " +
             percorso);
  // The file's path on a line of its own after the sentences, not between
  // the message and what explains it.
  return Dialogo(
      "Il " + userDB::NomeFile() + QStringLiteral(" è stato riportato com'era prima di un salvataggio non finito."),
      QStringLiteral("Un salvataggio o un'eliminazione si erano interrotti a metà (il programma chiuso a forza o il "
                     "computer spento): quella modifica è stata annullata. I sistemi salvati e gli algoritmi di prima "
                     "sono tutti al loro posto; il sistema di quel salvataggio va salvato di nuovo.\n\nFile: ") +
          Nativo(percorso));
}

std::optional<GiornaleNonAnnullabile> GiornaleBloccato(const QString& percorso, const QString& errore) {
  if (!GiornaleAccanto(percorso)) return std::nullopt;
  const userDB::SolaLettura permesso = userDB::PermessoDiScrittura(percorso);
  // Known before any reading: rolling the journal back writes the file and
  // removes the journal, which the program may not do. Otherwise only the
  // reading that tried tells (`errore`).
  if (permesso == userDB::SolaLettura::No && errore.isEmpty()) return std::nullopt;
  const QString mostrato = Nativo(percorso);
  const QString giornale = Nativo(percorso + QStringLiteral("-journal"));
  // Why it cannot, and what the player is to do: said to them in the
  // message (cosaFare), and in every refusal while it lasts (cosaFai).
  QString perche, cosaFare, cosaFai;
  switch (permesso) {
    case userDB::SolaLettura::File:
      perche = QStringLiteral("il programma non ha il permesso di scrivere il file");
      cosaFare = QStringLiteral("dare il permesso di scrittura al file");
      cosaFai = QStringLiteral("dai il permesso di scrittura al file");
      break;
    case userDB::SolaLettura::Cartella:
      perche = QStringLiteral("il programma non ha il permesso di scrivere nella cartella dei dati (") +
               Nativo(QFileInfo(percorso).absolutePath()) + QStringLiteral(")");
      cosaFare = QStringLiteral("dare il permesso di scrittura alla cartella");
      cosaFai = QStringLiteral("dai il permesso di scrittura alla cartella");
      break;
    case userDB::SolaLettura::No: {
      const bool pieno = errore.startsWith(QString::number(SQLITE_FULL) + QStringLiteral(" - "));
      perche = pieno ? QStringLiteral("il disco è pieno")
                     : QStringLiteral("la lettura che doveva annullarlo non è riuscita (") +
                           motivo::InItaliano(errore) + QStringLiteral(")");
      cosaFare = pieno ? QStringLiteral("liberare spazio sul disco")
                       : QStringLiteral("controllare i permessi del file e del suo giornale e lo spazio sul disco");
      cosaFai = pieno ? QStringLiteral("libera spazio sul disco")
                      : QStringLiteral("controlla i permessi del file e del suo giornale e lo spazio sul disco");
      break;
    }
  }
  Log::Write("wMain.Open - archivio dei sistemi salvati con una scrittura non finita che non si può annullare: " +
             percorso + (errore.isEmpty() ? QString() : " - " + errore));
  GiornaleNonAnnullabile g;
  g.motivo = perche + QStringLiteral(": chiudi il programma, ") + cosaFai + QStringLiteral(" e riavvialo");
  g.messaggio = Dialogo(
      "Il " + userDB::NomeFile() +
          QStringLiteral(" non si può aprire: un salvataggio non finito non si può annullare."),
      mostrato + QStringLiteral("\nUn salvataggio o un'eliminazione si erano interrotti a metà (il programma chiuso "
                                "a forza o il computer spento) e vanno annullati prima di leggere il file, con il "
                                "giornale che gli sta accanto:\n") +
          giornale + QStringLiteral("\nAnnullarli non è possibile: ") + perche +
          QStringLiteral(". Il file e il giornale restano come sono: i sistemi salvati, gli algoritmi e le impostazioni "
                         "di stampa non si possono leggere né modificare.\nPer annullarlo, chiudere il programma, ") +
          cosaFare +
          QStringLiteral(" e riavviare il programma. Non cancellare né spostare il giornale: serve a riportare il file "
                         "com'era."));
  return g;
}

}  // namespace avvio
