/*
 * Turns failures of the system, of Qt's files and of SQLite into Italian reasons a user can read.
 * Errno values and the system's own texts both end in the table kSistema; SQLite's result codes go
 * through Database, its texts through MessaggioInItaliano, which also asks DelSistema.
 * ConDettaglio then puts the translated technical text after the reason, and ErroreDatabase and
 * DaTesto build on it. A few probes of the disk decide between a full disk, one without inodes and
 * one merely too small for the write. SenzaSpazio recognises those reasons by their wording, so
 * the sentences here also serve as keys.
 */
#include "Motivi.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>
#include <vector>

#include <locale.h>
#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

#include "DbSQLite.h"
#include "Sql.h"

namespace motivo {

namespace {

// Longest technical detail shown in a message; the log keeps it whole.
constexpr int kDettaglioMax = 160;

// Worked out from the text of the path, so it can name a folder that does not exist.
QString Cartella(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absolutePath()); }

}  // namespace

namespace {

// The system's reasons the program can meet, in Italian.
struct DelSistemaItaliano {
  int errore;
  const char* italiano;
};
// Searched from the top by number, so a code belongs here once. The texts are UTF-8 and must be
// read with fromUtf8, accents included. The ENOSPC and EDQUOT sentences are also what SenzaSpazio
// looks for.
const DelSistemaItaliano kSistema[] = {
    {EPERM, "operazione non permessa"},
    {ENOENT, "il file o la cartella non esiste"},
    {ESRCH, "il processo non esiste"},
    {EINTR, "operazione interrotta da un segnale"},
    {EIO, "errore di input/output del disco"},
    {ENXIO, "dispositivo o indirizzo inesistente"},
    {E2BIG, "elenco di argomenti troppo lungo"},
    {EBADF, "descrittore di file non valido"},
    {EAGAIN, "risorsa momentaneamente non disponibile"},
    {ENOMEM, "memoria esaurita"},
    {EACCES, "permesso negato"},
    {EFAULT, "indirizzo non valido"},
    {EBUSY, "dispositivo o risorsa occupata"},
    {EEXIST, "il file esiste già"},
    {EXDEV, "collegamento tra dischi diversi non ammesso"},
    {ENODEV, "dispositivo inesistente"},
    {ENOTDIR, "non è una cartella"},
    {EISDIR, "è una cartella"},
    {EINVAL, "argomento non valido"},
    {ENFILE, "troppi file aperti nel sistema"},
    {EMFILE, "troppi file aperti"},
    {ENOTTY, "operazione non adatta al dispositivo"},
    {ETXTBSY, "file eseguibile in uso"},
    {EFBIG, "file troppo grande"},
    {ENOSPC, "il disco è pieno"},
    {ESPIPE, "posizionamento non ammesso"},
    {EROFS, "il disco è montato in sola lettura"},
    {EMLINK, "troppi collegamenti"},
    {EPIPE, "comunicazione interrotta (l'altra parte ha chiuso)"},
    {EDEADLK, "si avrebbe uno stallo fra i blocchi dei file"},
    {ENAMETOOLONG, "nome del file troppo lungo"},
    {ENOLCK, "nessun blocco dei file disponibile"},
    {ENOSYS, "funzione non offerta dal sistema"},
    {ENOTEMPTY, "la cartella non è vuota"},
    {ELOOP, "troppi collegamenti simbolici"},
    {ENOMEDIUM, "nessun supporto nell'unità"},
    {ENOTSOCK, "non è un socket"},
    {EOPNOTSUPP, "operazione non supportata"},
    {EADDRINUSE, "indirizzo già in uso"},
    {ENETUNREACH, "rete non raggiungibile"},
    {ECONNABORTED, "connessione interrotta"},
    {ECONNRESET, "connessione chiusa dall'altra parte"},
    {ENOBUFS, "spazio nei buffer esaurito"},
    {ENOTCONN, "non connesso"},
    {ETIMEDOUT, "tempo scaduto"},
    {ECONNREFUSED, "connessione rifiutata"},
    {EHOSTUNREACH, "host non raggiungibile"},
    {ESTALE, "file remoto non più valido"},
    {EUCLEAN, "il file system ha bisogno di una riparazione"},
    {EREMOTEIO, "errore di input/output remoto"},
    {EDQUOT, "la quota di spazio sul disco è esaurita"},
    {ECANCELED, "operazione annullata"},
    {EOVERFLOW, "valore troppo grande per il tipo di dato"},
};

// The system's words for `errore` in the C locale (English), whatever the
// desktop's language.
QString InglesePerErrore(int errore) {
  // Made at the first call and kept for the life of the program. Passing a locale to strerror_l
  // leaves the process's own locale alone, which setlocale would change for every thread.
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // Without the C locale the text is empty, and the lookup in DelSistema(testo) skips empty words.
  return c ? QString::fromLocal8Bit(::strerror_l(errore, c)) : QString();
}

}  // namespace

// A code outside the table still gets a text with its number: 9999 gives "errore del sistema
// numero 9999".
QString DelSistema(int errore) {
  for (const DelSistemaItaliano& r : kSistema)
    if (r.errore == errore) return QString::fromUtf8(r.italiano);
  return QStringLiteral("errore del sistema numero %1").arg(errore);
}

// Only ENOSPC depends on the disk as it is now, so only then is `percorso` looked at.
QString DelSistema(int errore, const QString& percorso) {
  return errore == ENOSPC ? SpazioEsaurito(percorso) : DelSistema(errore);
}

namespace {

// Qt's own words for the failures it names itself (a file's errorString()),
// in English.
struct ParoleDiQt {
  // Also the key for Qt's translation in the context "QIODevice": it must match Qt's source text
  // letter by letter, or the translated form is not found.
  const char* inglese;
  int errore;
};
const ParoleDiQt kParoleDiQt[] = {
    {"No space left on device", ENOSPC},
    {"Permission denied", EACCES},
    {"No such file or directory", ENOENT},
    {"Too many open files", EMFILE},
};

}  // namespace

// Tries the whole text first, then only what follows the last ": ". An unknown text comes back
// unchanged, spaces included; MessaggioInItaliano relies on that to tell whether anything was
// recognised.
QString DelSistema(const QString& testo) {
  const QString t = testo.trimmed();
  if (t.isEmpty()) return testo;
  // Made once: the system's words in English and in the desktop's
  // language, to their Italian.
  static const std::vector<std::pair<QString, int>> parole = [] {
    // Each errno value is listed under both its English and its local words, so either form leads
    // to the same number.
    std::vector<std::pair<QString, int>> out;
    for (const DelSistemaItaliano& r : kSistema) {
      out.emplace_back(InglesePerErrore(r.errore), r.errore);
      // strerror follows the locale in force when this list is built, at the first call; a locale
      // set later is not seen. The text is copied into a QString at once, since the next strerror
      // may reuse its buffer.
      out.emplace_back(QString::fromLocal8Bit(std::strerror(r.errore)), r.errore);
    }
    for (const ParoleDiQt& q : kParoleDiQt) out.emplace_back(QString::fromLatin1(q.inglese), q.errore);
    return out;
  }();
  // Gives the errno value, not the sentence, so both uses below take their Italian from kSistema.
  // The comparison ignores case but wants the whole text: a longer sentence that merely contains
  // the words does not match.
  auto sistema = [](QStringView v) -> std::optional<int> {
    for (const auto& [parola, errore] : parole)
      if (!parola.isEmpty() && v.compare(parola, Qt::CaseInsensitive) == 0) return errore;
    // Qt's words as its Italian translation, installed by the program,
    // gives them ("Spazio esaurito sul dispositivo"): asked each time, since
    // the translation may come after the first call.
    for (const ParoleDiQt& q : kParoleDiQt) {
      // With no translation installed, translate gives back the English text, already tried above,
      // so the extra comparison changes nothing.
      const QString tradotte = QCoreApplication::translate("QIODevice", q.inglese);
      if (!tradotte.isEmpty() && v.compare(tradotte, Qt::CaseInsensitive) == 0) return q.errore;
    }
    return std::nullopt;
  };
  if (const std::optional<int> e = sistema(t)) return DelSistema(*e);
  // What a text names first stays, the system's words after it are said in
  // Italian: "execve: No such file or directory", "Cannot load library
  // x.so: (x.so: cannot open shared object file: No such file or directory)".
  const qsizetype due = t.lastIndexOf(QStringLiteral(": "));
  // At 0 there is no name in front to keep, and -1 means there is no ": " at all.
  if (due > 0) {
    // Closing brackets are taken off for the lookup and put back after it. In the library example
    // above, the tail "No such file or directory)" loses one bracket, matches ENOENT, and the text
    // ends "...object file: il file o la cartella non esiste)".
    QStringView coda = QStringView(t).mid(due + 2);
    qsizetype chiuse = 0;
    while (coda.endsWith(u')')) {
      coda.chop(1);
      ++chiuse;
    }
    if (const std::optional<int> e = sistema(coda.trimmed()))
      return t.left(due + 2) + DelSistema(*e) + QString(chiuse, u')');
  }
  return testo;
}

QString Database(int code, const QString& message) {
  // The low byte of an extended result code is its primary code: SQLITE_IOERR_READ is 266, and 266
  // & 0xff is 10, SQLITE_IOERR. Every extended form thus falls in the case of its primary one.
  switch (code & 0xff) {
    case SQLITE_OK:
      // Success has no reason. Callers that need a text must handle the empty one, as DelDatabase
      // does.
      return QString();
    case SQLITE_ERROR:
      // SQLite gives this same code for a missing table and for bad syntax, so only the message
      // can tell them apart. It is the one case that reads `message`.
      if (message.contains(QLatin1String("no such table")) || message.contains(QLatin1String("no such column")) ||
          message.contains(QLatin1String("has no column named")))
        return QStringLiteral("il database non ha la struttura attesa (manca una tabella o una colonna)");
      return QStringLiteral("il database ha rifiutato l'operazione");
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return QStringLiteral("mancano i permessi per usare il database");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return QStringLiteral("il database è occupato da un'altra operazione o da un altro programma");
    case SQLITE_NOMEM:
      return QStringLiteral("la memoria non è bastata");
    case SQLITE_READONLY:
      return QStringLiteral("il database si può solo leggere, non scrivere");
    case SQLITE_IOERR:
      return QStringLiteral("errore di lettura o di scrittura sul disco");
    case SQLITE_CORRUPT:
      return QStringLiteral("il file del database è danneggiato");
    case SQLITE_NOTADB:
      return QStringLiteral("il file non è un database valido");
    case SQLITE_FULL:
      // The same words as kSistema has for ENOSPC, so a full disk reads alike whether SQLite or
      // the system reports it.
      return QStringLiteral("il disco è pieno");
    case SQLITE_CANTOPEN:
      return QStringLiteral("il file del database non si può aprire");
    case SQLITE_CONSTRAINT:
      return QStringLiteral("i dati non rispettano un vincolo del database");
    case SQLITE_MISUSE:
      return QStringLiteral("il database non è aperto");
    default:
      return QStringLiteral("errore del database");
  }
}

// The folder is examined before the error code, because Qt may report a missing folder as a plain
// OpenError. The state is that of the moment of this call, so ask soon after the failure.
QString File(QFileDevice::FileError error, const QString& path) {
  const QFileInfo folder(QFileInfo(path).absolutePath());
  if (!folder.exists()) return QStringLiteral("la cartella %1 non esiste").arg(Cartella(path));
  if (!folder.isDir()) return QStringLiteral("%1 non è una cartella").arg(Cartella(path));
  if (error == QFileDevice::PermissionsError || (error == QFileDevice::OpenError && !folder.isWritable()))
    return QStringLiteral("non c'è il permesso di scrivere nella cartella %1").arg(Cartella(path));
  switch (error) {
    case QFileDevice::ResourceError:
      return QStringLiteral("lo spazio sul disco non basta");
    case QFileDevice::WriteError:
      return QStringLiteral("errore di scrittura sul disco (forse è pieno)");
    case QFileDevice::ReadError:
      return QStringLiteral("errore di lettura del file");
    case QFileDevice::OpenError:
      // A path that names a folder cannot be opened as a file; saying so is more use than the
      // general sentence below.
      if (QFileInfo(path).isDir()) return QStringLiteral("%1 è una cartella").arg(QDir::toNativeSeparators(path));
      return QStringLiteral("il file non si può aprire");
    default:
      return QStringLiteral("errore del file");
  }
}

// The caller already knows that the write failed; this only looks for the words. The device's own
// text comes first, then the state of the disk, then a general sentence, so the result is not
// empty.
QString ScritturaFallita(const QFileDevice& file, const QString& path) {
  // What a device says when nothing set its error text.
  static const QString nessuno = QFile().errorString();
  const QString detto = file.errorString();
  // All three tests are needed: an error must be set, with a text, and the text must not be the
  // placeholder an untouched QFile gives, which would hide a full disk from the check below.
  if (file.error() != QFileDevice::NoError && !detto.isEmpty() && detto != nessuno) return DelSistema(detto);
  if (DiscoPieno(path)) return DelSistema(ENOSPC);
  return QStringLiteral("scrittura incompleta");
}

// Asks about the folder, since the file itself may not exist yet. A missing folder gives -1, not
// 0, so that unknown is not taken for full.
qint64 SpazioLibero(const QString& path) {
  struct statvfs disco {};
  if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &disco) != 0) return -1;
  // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
  // of f_frsize: 1000 blocks of 4096 bytes make 4096000. Both are widened before the product,
  // which could overflow a narrower type.
  return static_cast<qint64>(disco.f_bavail) * static_cast<qint64>(disco.f_frsize);
}

// False also when the system cannot say, so false is no proof that the disk can be written.
bool DiscoSolaLettura(const QString& path) {
  struct statvfs disco {};
  if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &disco) != 0) return false;
  return (disco.f_flag & ST_RDONLY) != 0;
}

// The limit is 65536 bytes: 65535 left counts as full, 65536 does not.
bool Pieno(qint64 libero) { return libero >= 0 && libero < 64 * 1024; }

bool DiscoPieno(const QString& path) { return Pieno(SpazioLibero(path)); }

bool SenzaInode(const QString& path) {
  // The disk of the nearest folder above `path` that is there.
  struct statvfs disco {};
  QString cartella = QFileInfo(path).absolutePath();
  while (::statvfs(QFile::encodeName(cartella).constData(), &disco) != 0) {
    // Only a missing folder or a file in its place justifies going up; another failure, such as a
    // denied permission, leaves the answer unknown and so false. errno is read first, before
    // another call can change it.
    if (errno != ENOENT && errno != ENOTDIR) return false;
    // For "/a/b/c/f.db" with only "/a" there, the folders tried are "/a/b/c", "/a/b" and "/a". The
    // root is its own parent, and the next test ends the loop there.
    const QString su = QFileInfo(cartella).path();
    if (su == cartella) return false;
    cartella = su;
  }
  // A file system that keeps no count of its inodes says 0 of them.
  return disco.f_files > 0 && disco.f_favail == 0;
}

namespace {

// Named because the functions below both produce these sentences and search for them; a second
// spelling elsewhere would not be recognised.
const char kSenzaInode[] = "il disco non può contenere altri file (ha esaurito gli inode)";
const char kSpazioNonBasta[] = "sul disco non c'è abbastanza spazio";

}  // namespace

QString SpazioEsaurito(const QString& path) {
  // Inodes come first: a disk can run out of them with gigabytes free, and the byte count would
  // then give the wrong reason.
  if (SenzaInode(path)) return QString::fromUtf8(kSenzaInode);
  // Room that is there all the same (the write that met the full disk gave
  // back what it had taken) is not a full disk.
  const qint64 libero = SpazioLibero(path);
  if (libero >= 0 && !Pieno(libero)) return QString::fromUtf8(kSpazioNonBasta);
  // The form without a path is needed: the one with a path would call this function again, without
  // end.
  return DelSistema(ENOSPC);
}

// Looks for the sentences inside the text, since a reason may stand at the end of a longer
// message. Case counts, so pass the reason before its first letter is made a capital.
bool SenzaSpazio(const QString& perche) {
  const QString p = perche.trimmed();
  for (const QString& detto : {DelSistema(ENOSPC), DelSistema(EDQUOT), Database(SQLITE_FULL, QString()),
                               QString::fromUtf8(kSenzaInode), QString::fromUtf8(kSpazioNonBasta)})
    if (p.contains(detto)) return true;
  return false;
}

// Each remedy begins with a space, ready to be added after a finished sentence.
QString RimedioSpazio(const QString& perche) {
  if (!SenzaSpazio(perche)) return QString();
  return perche.contains(QString::fromUtf8(kSenzaInode))
             ? QStringLiteral(" Togli dal disco i file che non servono e riprova.")
             : QStringLiteral(" Libera spazio sul disco e riprova.");
}

// Goes from the outside in: the folder, then the file, and only when both exist the handle's
// error, which would otherwise hide the simpler cause.
QString DatabaseNonAperto(const DbSQLite& db) {
  const QString file = QDir::toNativeSeparators(db.DatabaseFile);
  const QFileInfo info(db.DatabaseFile);
  if (!QFileInfo::exists(info.absolutePath()))
    return QStringLiteral("Non è stato possibile creare la cartella dei dati: %1").arg(Cartella(db.DatabaseFile));
  if (!info.exists()) return QStringLiteral("Il file %1 non c'è.").arg(file);
  // Both values go in with one arg call, so a "%2" inside the file's name is not replaced by the
  // reason.
  return QStringLiteral("Il file %1 non si può aprire: %2.").arg(file, Database(db.ErrorCode, db.ErrorMessage));
}

namespace {

// SQLite's texts with a name in them: the pattern and its Italian form, the
// names as %1, %2, ... in the order they are captured.
struct Traduzione {
  // A regular expression in kConNomi, but a plain text compared whole in kFissi.
  const char* modello;
  const char* italiano;
};
// The first pattern that matches wins, and the anchors make it cover the whole message. Each %n
// takes the n-th bracketed group, so changing the groups means changing the Italian too.
const Traduzione kConNomi[] = {
    {R"re(^no such table: (.+)$)re", "manca la tabella %1"},
    {R"re(^no such column: (.+)$)re", "manca la colonna %1"},
    {R"re(^table (\S+) has no column named (.+)$)re", "la tabella %1 non ha la colonna %2"},
    {R"re(^table (\S+) has (\d+) columns but (\d+) values were supplied$)re",
     "la tabella %1 ha %2 colonne ma sono stati dati %3 valori"},
    {R"re(^(\d+) values for (\d+) columns$)re", "%1 valori per %2 colonne"},
    {R"re(^duplicate column name: (.+)$)re", "la colonna %1 c'è già"},
    {R"re(^table (.+) already exists$)re", "la tabella %1 c'è già"},
    {R"re(^index (.+) already exists$)re", "l'indice %1 c'è già"},
    {R"re(^UNIQUE constraint failed: (.+)$)re", "valore già presente (vincolo di unicità su %1)"},
    {R"re(^NOT NULL constraint failed: (.+)$)re", "valore mancante (vincolo NOT NULL su %1)"},
    {R"re(^CHECK constraint failed: (.+)$)re", "valore non ammesso (vincolo CHECK %1)"},
    {R"re(^near "(.*)": syntax error$)re", "errore di sintassi vicino a \"%1\""},
    {R"re(^no such savepoint: (.+)$)re", "manca il punto di salvataggio %1"},
    {R"re(^no such function: (.+)$)re", "manca la funzione %1"},
    {R"re(^unable to open database file: (.+) does not exist$)re",
     "impossibile aprire il file del database: %1 non esiste"},
    {R"re(^more than one statement in the text, the one after the first would not run: (.*)$)re",
     "il testo contiene più di un'istruzione, quella dopo la prima non verrebbe eseguita: %1"},
};

// SQLite's texts without names (its result codes' texts and a few of its
// messages), and the handle's own.
const Traduzione kFissi[] = {
    {"not an error", "nessun errore"},
    {"SQL logic error", "errore nell'istruzione SQL"},
    {"unknown error", "errore sconosciuto"},
    {"access permission denied", "permesso negato"},
    {"query aborted", "operazione interrotta"},
    {"abort due to ROLLBACK", "operazione annullata"},
    {"database is locked", "il database è bloccato"},
    {"database table is locked", "una tabella del database è bloccata"},
    {"database schema is locked", "lo schema del database è bloccato"},
    {"out of memory", "memoria esaurita"},
    {"attempt to write a readonly database", "tentativo di scrivere un database di sola lettura"},
    {"interrupted", "interrotto"},
    {"disk I/O error", "errore di lettura o scrittura sul disco"},
    {"database disk image is malformed", "il file del database è danneggiato"},
    {"unknown operation", "operazione sconosciuta"},
    {"database or disk is full", "il database o il disco è pieno"},
    {"unable to open database file", "impossibile aprire il file del database"},
    {"locking protocol", "errore nel protocollo dei blocchi"},
    {"database schema has changed", "lo schema del database è cambiato"},
    {"string or blob too big", "testo o dati troppo grandi"},
    {"constraint failed", "vincolo non rispettato"},
    {"FOREIGN KEY constraint failed", "vincolo di chiave esterna non rispettato"},
    {"datatype mismatch", "tipo di dato non corrispondente"},
    {"bad parameter or other API misuse", "parametro errato o uso improprio"},
    {"large file support is disabled", "i file grandi non sono supportati"},
    {"authorization denied", "autorizzazione negata"},
    {"column index out of range", "indice di colonna fuori intervallo"},
    {"file is not a database", "il file non è un database"},
    {"incomplete input", "istruzione incompleta"},
    {"cannot start a transaction within a transaction", "una transazione è già aperta"},
    {"cannot commit - no transaction is active", "nessuna transazione da confermare"},
    {"cannot rollback - no transaction is active", "nessuna transazione da annullare"},
    {"database not connected", "il database non è aperto"},
    {"no database file", "nessun file di database"},
    {"not an SQL statement", "non è un'istruzione SQL"},
};

// Tries the fixed texts, then the system's, then the patterns, the costliest last.
QString MessaggioInItaliano(const QString& message) {
  const QString m = message.trimmed();
  for (const Traduzione& t : kFissi)
    if (m.compare(QLatin1String(t.modello), Qt::CaseInsensitive) == 0) return QString::fromUtf8(t.italiano);
  // DelSistema gives back its argument when it knows nothing, so a different result means a
  // translation.
  if (const QString sistema = DelSistema(m); sistema != m) return sistema;
  // The patterns made once.
  static const std::vector<QRegularExpression> modelli = [] {
    // Kept in the order of kConNomi, because the loop below uses one index for both. The dot also
    // matches line breaks, so a name that holds one is still captured.
    std::vector<QRegularExpression> out;
    for (const Traduzione& t : kConNomi)
      out.emplace_back(QString::fromUtf8(t.modello), QRegularExpression::DotMatchesEverythingOption);
    return out;
  }();
  for (size_t k = 0; k < modelli.size(); ++k) {
    const QRegularExpressionMatch match = modelli[k].match(m);
    if (!match.hasMatch()) continue;
    // The names go in at once: one that holds "%2" is not taken for a place.
    const QString modello = QString::fromUtf8(kConNomi[k].italiano);
    QString out;
    for (qsizetype i = 0; i < modello.size(); ++i) {
      // One digit is read after the percent sign, so places run up to %9. "table a has 3 columns
      // but 2 values were supplied" becomes "la tabella a ha 3 colonne ma sono stati dati 2
      // valori".
      if (modello[i] == u'%' && i + 1 < modello.size() && modello[i + 1].isDigit()) {
        out += match.captured(modello[i + 1].digitValue());
        ++i;
      } else {
        out += modello[i];
      }
    }
    return out;
  }
  return message;
}

}  // namespace

QString InItaliano(const QString& technical) {
  // The code is set aside and put back untouched, so "5 - database is locked" becomes "5 - il
  // database è bloccato". Without this the number in front would keep the fixed texts and anchored
  // patterns from matching.
  static const QRegularExpression riga(QStringLiteral("^(-?\\d+) - (.*)$"), QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = riga.match(technical);
  if (m.hasMatch()) return m.captured(1) + QStringLiteral(" - ") + MessaggioInItaliano(m.captured(2));
  return MessaggioInItaliano(technical);
}

QString ConDettaglio(const QString& reason, const QString& technical) {
  // Line breaks and runs of spaces become single spaces first, so the detail stays on one line.
  const QString t = InItaliano(technical.simplified());
  if (t.isEmpty()) return reason;
  // A text of 161 characters keeps 159 and gains the ellipsis, 160 in all. The cut comes after the
  // translation, since a shortened English text would no longer match.
  const QString breve = t.size() > kDettaglioMax ? t.left(kDettaglioMax - 1) + QChar(0x2026) : t;
  return reason + QStringLiteral("\n(dettaglio: ") + breve + QStringLiteral(")");
}

QString DelDatabase(const DbSQLite& db) {
  const QString m = Database(db.ErrorCode, db.ErrorMessage);
  return m.isEmpty() ? QStringLiteral("errore del database") : m;
}

QString ErroreDatabase(const DbSQLite& db) {
  return ConDettaglio(Database(db.ErrorCode, db.ErrorMessage), Sql::ErrorLine(db));
}

QString DaTesto(const QString& status) {
  // Only an unsigned number followed by " - " marks a technical text; any other status is returned
  // as it came.
  static const QRegularExpression tecnico(QStringLiteral("^(\\d+) - (.*)$"), QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = tecnico.match(status.trimmed());
  if (!m.hasMatch()) return status;
  const QString perche = Database(m.captured(1).toInt(), m.captured(2));
  QString reason = perche;
  // Writing to the first character needs a text that is not empty, and Database gives an empty one
  // for code 0.
  if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
  // RimedioSpazio gets `perche`, still in lower case, because its search minds case. "13 -
  // database or disk is full" gives "Il disco è pieno. Libera spazio sul disco e riprova." with
  // "13 - il database o il disco è pieno" as the detail.
  return ConDettaglio(reason + QStringLiteral(".") + RimedioSpazio(perche), status.trimmed());
}

}  // namespace motivo
