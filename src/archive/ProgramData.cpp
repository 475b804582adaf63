// Reading and storing the program data of the product site.
#include "ProgramData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "DrawStoring.h"

namespace mProgramData {

namespace {

// A JSON number must be whole and at most 9e15 in size, below 2^53, so the double holds it exactly
// before the cast: 12.0 gives 12, 12.5 gives none. A text goes through PlainWholeNumber, and any
// other kind, true and null among them, gives none.
std::optional<qint64> Integer(const QJsonValue& v) {
  if (v.isDouble()) {
    const double d = v.toDouble();
    if (d != std::trunc(d) || std::abs(d) > 9e15) return std::nullopt;
    return static_cast<qint64>(d);
  }
  if (v.isString()) {
    const QString t = v.toString().trimmed();
    // The sign is taken off here and put back on the result: "-5" is read as "5" and returned as
    // -5.
    if (t.startsWith(u'-')) {
      const auto n = mDrawStoring::PlainWholeNumber(t.mid(1));
      if (n) return -*n;
      return std::nullopt;
    }
    return mDrawStoring::PlainWholeNumber(t);
  }
  return std::nullopt;
}

// A date text of the site, or none for null and "".
bool Date(const QJsonValue& v, std::optional<QDateTime>* out) {
  if (v.isNull()) {
    out->reset();
    return true;
  }
  if (!v.isString()) return false;
  const QString t = v.toString().trimmed();
  if (t.isEmpty()) {
    out->reset();
    return true;
  }
  // Each form must match the whole text: "2026-05-09" fails the first and matches the second, at
  // midnight. ISO texts such as "2026-05-09T10:00:00" are left to the last attempt.
  for (const char* form : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
    const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(form));
    if (d.isValid()) {
      *out = d;
      return true;
    }
  }
  const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
  if (!iso.isValid()) return false;
  *out = iso;
  return true;
}

}  // namespace

// Rows gather in a local list handed over only after the last one passes, so a failure leaves
// *righe untouched. "[]" succeeds with no rows; an empty text fails as invalid JSON.
bool LeggiDatiProgramma(const QString& json, QVector<TB01_GIOCAONLINE>* righe, QString* errore) {
  auto fail = [errore](const QString& m) {
    if (errore) *errore = m;
    return false;
  };
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(json.trimmed().toUtf8(), &pe);
  if (pe.error != QJsonParseError::NoError) return fail(QStringLiteral("il testo ricevuto non è JSON valido"));
  if (!doc.isArray()) return fail(QStringLiteral("il testo ricevuto non è un elenco di operatori"));
  QVector<TB01_GIOCAONLINE> out;
  const QJsonArray array = doc.array();
  for (qsizetype i = 0; i < array.size(); ++i) {
    const QString where = QStringLiteral("riga %1").arg(i + 1);
    if (!array.at(i).isObject()) return fail(where + QStringLiteral(" non è un oggetto"));
    const QJsonObject o = array.at(i).toObject();
    TB01_GIOCAONLINE r;
    // The row's first fault. The readers below share it and write no message over one already
    // there, so one check after the last field is enough, and the error names the first bad key in
    // reading order.
    QString bad;
    auto need = [&](const char* key) -> QJsonValue {
      const QString k = QString::fromLatin1(key);
      if (!o.contains(k) && bad.isEmpty()) bad = QStringLiteral("manca %1").arg(k);
      return o.value(k);
    };
    auto integer = [&](const char* key, qint64* field) {
      const QJsonValue v = need(key);
      if (!bad.isEmpty()) return;
      const auto n = Integer(v);
      if (!n) bad = QStringLiteral("%1 non è un numero intero").arg(QString::fromLatin1(key));
      else *field = *n;
    };
    // The 0 stands when the reading fails, so the field becomes false; so does any number other
    // than 1. A JSON true is refused, as Integer takes only numbers and texts.
    auto flag = [&](const char* key, bool* field) {
      qint64 n = 0;
      integer(key, &n);
      *field = n == 1;
    };
    auto date = [&](const char* key, std::optional<QDateTime>* field) {
      const QJsonValue v = need(key);
      if (bad.isEmpty() && !Date(v, field)) bad = QStringLiteral("%1 non è una data").arg(QString::fromLatin1(key));
    };
    auto text = [&](const char* key, QString* field) {
      const QJsonValue v = need(key);
      if (!bad.isEmpty()) return;
      if (!v.isString()) {
        bad = QStringLiteral("%1 non è un testo").arg(QString::fromLatin1(key));
        return;
      }
      const QString t = v.toString();
      // The length counts UTF-16 units, and tabs and line breaks are control characters too. An
      // empty text passes.
      if (t.size() > 1000 ||
          std::any_of(t.begin(), t.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        bad = QStringLiteral("%1 non valido").arg(QString::fromLatin1(key));
      else
        *field = t;
    };
    integer("TB01_ID", &r.TB01_ID);
    date("TB01_DATAREG", &r.TB01_DATAREG);
    date("TB01_DATAMOD", &r.TB01_DATAMOD);
    text("TB01_CODICE", &r.TB01_CODICE);
    text("TB01_URL", &r.TB01_URL);
    flag("TB01_HTMLFOCUS_WIN", &r.TB01_HTMLFOCUS_WIN);
    flag("TB01_HTMLFOCUS_MAC", &r.TB01_HTMLFOCUS_MAC);
    integer("TB01_INITIALTABS_WIN", &r.TB01_INITIALTABS_WIN);
    integer("TB01_INITIALTABS_MAC", &r.TB01_INITIALTABS_MAC);
    flag("TB01_TABAFTERDOUBLENUN_WIN", &r.TB01_TABAFTERDOUBLENUN_WIN);
    flag("TB01_TABAFTERDOUBLENUN_MAC", &r.TB01_TABAFTERDOUBLENUN_MAC);
    flag("TB01_TABFORSS_WIN", &r.TB01_TABFORSS_WIN);
    flag("TB01_TABFORSS_MAC", &r.TB01_TABFORSS_MAC);
    integer("TB01_TABAFTERSS_WIN", &r.TB01_TABAFTERSS_WIN);
    integer("TB01_TABAFTERSS_MAC", &r.TB01_TABAFTERSS_MAC);
    if (!bad.isEmpty()) return fail(where + QStringLiteral(": ") + bad);
    // Asked of the version row too, since every row is stored under its code.
    if (r.TB01_CODICE.trimmed().isEmpty()) return fail(where + QStringLiteral(": TB01_CODICE vuoto"));
    out.push_back(r);
  }
  if (righe) *righe = out;
  return true;
}

EsitoDatiProgramma SalvaDatiProgramma(const QVector<TB01_GIOCAONLINE>& righe, DbRef ref) {
  EsitoDatiProgramma out;
  Transaction tx(mDB::Resolve(ref));
  // Without an active transaction the loop stops before its first row and the cleared result comes
  // back.
  bool ok = tx.Active();
  for (const TB01_GIOCAONLINE& r : righe) {
    if (!ok) break;
    if (r.TB01_ID != 0) {
      const QUrl url(r.TB01_URL.trimmed(), QUrl::StrictMode);
      if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        out.scartati << r.TB01_CODICE.trimmed();
        // A refused address leaves ok true: the other rows are still stored and committed.
        continue;
      }
    } else {
      // A version is no address, so it skips the check above, but its row is stored like the
      // others.
      out.versioni << r.TB01_URL.trimmed();
    }
    ok = mDB::InsertUpdate_TB01(r, ref);
    if (ok) ++out.salvati;
  }
  // After a failed row no commit is attempted.
  ok = ok && tx.Commit();
  out.ok = ok;
  // The counts and lists were filled before the commit was known to succeed; emptied here, they
  // never report rows that were not stored.
  if (!ok) {
    out.salvati = 0;
    out.scartati.clear();
    out.versioni.clear();
  }
  return out;
}

// Results compare in version order only between texts with as many digits after the dot: "2.50"
// gives 250, above the 249 of "2.49", while "2.5" gives 25.
qint64 NumeroVersionePubblicata(const QString& versione) {
  QString t = versione.trimmed();
  t.remove(u'.');
  return mDrawStoring::IntegerValue(t);
}

}  // namespace mProgramData
