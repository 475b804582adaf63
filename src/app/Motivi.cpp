#include "Motivi.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

#include "DbSQLite.h"
#include "Sql.h"

namespace motivo {

namespace {

// Longest technical detail shown in a message; the log keeps it whole.
constexpr int kDettaglioMax = 160;

QString Cartella(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absolutePath()); }

}  // namespace

QString Database(int code, const QString& message) {
  switch (code & 0xff) {
    case SQLITE_OK:
      return QString();
    case SQLITE_ERROR:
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
      if (QFileInfo(path).isDir()) return QStringLiteral("%1 è una cartella").arg(QDir::toNativeSeparators(path));
      return QStringLiteral("il file non si può aprire");
    default:
      return QStringLiteral("errore del file");
  }
}

QString DatabaseNonAperto(const DbSQLite& db) {
  const QString file = QDir::toNativeSeparators(db.DatabaseFile);
  const QFileInfo info(db.DatabaseFile);
  if (!QFileInfo::exists(info.absolutePath()))
    return QStringLiteral("Non è stato possibile creare la cartella dei dati: %1").arg(Cartella(db.DatabaseFile));
  if (!info.exists()) return QStringLiteral("Il file %1 non c'è.").arg(file);
  return QStringLiteral("Il file %1 non si può aprire: %2.").arg(file, Database(db.ErrorCode, db.ErrorMessage));
}

QString ConDettaglio(const QString& reason, const QString& technical) {
  const QString t = technical.simplified();
  if (t.isEmpty()) return reason;
  const QString breve = t.size() > kDettaglioMax ? t.left(kDettaglioMax - 1) + QChar(0x2026) : t;
  return reason + QStringLiteral("\n(dettaglio: ") + breve + QStringLiteral(")");
}

QString ErroreDatabase(const DbSQLite& db) {
  return ConDettaglio(Database(db.ErrorCode, db.ErrorMessage), Sql::ErrorLine(db));
}

QString DaTesto(const QString& status) {
  static const QRegularExpression tecnico(QStringLiteral("^(\\d+) - (.*)$"), QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = tecnico.match(status.trimmed());
  if (!m.hasMatch()) return status;
  QString reason = Database(m.captured(1).toInt(), m.captured(2));
  if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
  return ConDettaglio(reason + QStringLiteral("."), status.trimmed());
}

}  // namespace motivo
