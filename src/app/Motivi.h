#pragma once
// Italian reasons for the failures a user is told about. The texts of SQLite
// and of the system ("No such file or directory", "table X has no column
// named Y") are for the log; a message says first, in Italian, what went
// wrong, and keeps the technical text only as a short detail after it.

#include <QFileDevice>
#include <QString>

class DbSQLite;

namespace motivo {

// What an SQLite failure means for the user, from its result code (primary or
// extended) and its message: "il disco è pieno", "il database non ha la
// struttura attesa", ...
QString Database(int code, const QString& message);

// Why a file could not be opened, read or written: its folder is missing or
// not writable, the disk is full, ...
QString File(QFileDevice::FileError error, const QString& path);
// The system's own words on a write of `file` (written at `path`) that
// failed, for a detail or a log line: the file's own when it has any; when it
// has none (a disk that takes a write only in part says nothing), the
// system's words for a full disk if the disk of `path` has no room left,
// else "scrittura incompleta".
QString ScritturaFallita(const QFileDevice& file, const QString& path);
// The room left, in bytes, on the disk of the folder that holds `path`; -1
// when the system cannot say.
qint64 SpazioLibero(const QString& path);
// Whether the disk of `path` has no room left for a write (under 64 KiB).
bool DiscoPieno(const QString& path);
// Whether `libero` bytes left on a disk are no room to speak of (DiscoPieno's
// measure); false for -1 (unknown).
bool Pieno(qint64 libero);
// Whether the disk of the folder that holds `path` (or of the nearest one
// above it that is there) can hold no more files, whatever room it has left:
// its inodes are used up (a tmpfs made with few of them, a disk of many
// small files).
bool SenzaInode(const QString& path);
// Why a write of `path` met "no space left on device", as the disk is now:
// "il disco non può contenere altri file (ha esaurito gli inode)" on a disk
// with no inode left, "il disco è pieno" on one without room left
// (DiscoPieno) or whose room cannot be told, else "sul disco non c'è
// abbastanza spazio" (it has room, less than the write needed).
QString SpazioEsaurito(const QString& path);
// Whether `perche`, a reason as these functions say it (alone or at the end
// of a longer one), is a disk without room (or inodes) for a write, or a
// user's quota used up.
bool SenzaSpazio(const QString& perche);
// What to do about such a reason, as a sentence after the message: " Libera
// spazio sul disco e riprova." (" Togli dal disco i file che non servono e
// riprova." for the inodes); empty for any other reason.
QString RimedioSpazio(const QString& perche);
// Whether the disk of the folder that holds `path` is mounted read-only.
bool DiscoSolaLettura(const QString& path);

// The system's reason for a failure (an errno value) in Italian: "il disco è
// pieno", "errore di input/output del disco", ... (strerror speaks the
// desktop's language, English in most sessions). Never empty.
QString DelSistema(int errore);
// The system's reason for a failed write of `percorso`: a disk without room
// said as it is (SpazioEsaurito: no inode left, full, or without room
// enough), any other reason as DelSistema says it.
QString DelSistema(int errore, const QString& percorso);
// `testo` when it is the system's own words for a failure (strerror's, in
// English or in the desktop's language, and Qt's file errors, which are the
// same words, in English or in the Italian of Qt's own translation): the
// Italian reason; any other text as it is. For a file's
// errorString() before a message or the log shows it.
QString DelSistema(const QString& testo);

// Why a database file could not be opened: its folder could not be created,
// the file is missing, or Database() of the handle's error.
QString DatabaseNonAperto(const DbSQLite& db);

// "<reason>\n(dettaglio: <technical>)", the technical text said in Italian
// (InItaliano) and cut short; the reason alone when there is no technical text.
QString ConDettaglio(const QString& reason, const QString& technical);

// SQLite's own English texts (and the database handle's, and the system's:
// DelSistema) said in Italian, the
// names in them kept: "database is locked" -> "il database è bloccato", "no
// such table: X" -> "manca la tabella X". A text of another kind (a trigger's
// own message, say) comes back as it is. Also "<code> - <text>" (a log line
// of the handle's error, Sql::ErrorLine), with the text said in Italian.
QString InItaliano(const QString& technical);

// Database() of a handle's last error, never empty: "errore del database"
// when its code says nothing more.
QString DelDatabase(const DbSQLite& db);

// What the user is told of a handle's last error: Database() of it, with its
// "<code> - <message>" (Sql::ErrorLine) as the detail.
QString ErroreDatabase(const DbSQLite& db);

// A status text that may be such a technical text: then the Italian reason
// with it as the detail; any other text as it is.
QString DaTesto(const QString& status);

}  // namespace motivo
