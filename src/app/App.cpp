#include "App.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUrl>

namespace App {
namespace {

QString LastVersionText;  // the last text built by VersioneMaxjMin

QString SiteFromEnv(const char* variable, const char* fallback) {
  QString url = qEnvironmentVariable(variable);
  if (url.trimmed().isEmpty()) url = QString::fromLatin1(fallback);
  url = url.trimmed();
  while (url.endsWith('/')) url.chop(1);
  return url;
}

// The program's own Italian texts of the localizable constants, by key.
const char* ItalianText(const char* key) {
  static const struct {
    const char* key;
    const char* text;
  } table[] = {
      {"App.kAppWillBeClosed", "Il programma verrà chiuso."},
      {"App.kAttenzione", "Attenzione"},
      {"App.kEmailSentCorrectly", "Email inviata correttamente"},
      {"App.kFunzNonAttiva", "Funzionalità non attiva"},
      {"App.kImposDel", "Impossibile eliminare"},
      {"App.kImposSave", "Impossibile salvare"},
      {"App.kImposSend", "Impossibile inviare"},
      {"App.kInsCampiObbligatori", "Compila tutti i campi obbligatori (quelli con lo sfondo giallo)"},
      {"App.kOperazioneNonRiuscita", "Operazione non riuscita"},
      {"App.kOperazioneRiuscita", "Operazione riuscita"},
      {"App.kReOpen", "Riapri"},
      {"App.kSeiSicuro", "Sei sicuro?"},
      {"App.kYes", "Sì"},
  };
  for (const auto& row : table)
    if (qstrcmp(row.key, key) == 0) return row.text;
  return nullptr;
}

// Looks a constant up for a language ("it", "en", ...; empty: the program's
// default locale): a loaded Qt translation first, then the program's own
// Italian texts; the English text stands where neither has one.
QString Localized(const char* key, const char* english, const QString& language) {
  const QString translated = QCoreApplication::translate("App", key);
  if (translated != QString::fromLatin1(key)) return translated;
  const QLocale::Language lang = language.isEmpty() ? QLocale().language() : QLocale(language).language();
  if (lang == QLocale::Italian)
    if (const char* italian = ItalianText(key)) return QString::fromUtf8(italian);
  return QString::fromUtf8(english);
}

}  // namespace

QString VersioneMaxjMin(int major, int minor) {
  const QString minorText = QStringLiteral("00") + QString::number(minor);
  return QString::number(major) + "." + minorText.right(2);
}

QString VersioneMaxjMin() {
  LastVersionText = VersioneMaxjMin(MajorVersion, MinorVersion);
  return LastVersionText;
}

qint64 NumeroVersione(const QString& versione) {
  QString s = versione;
  const int dot = s.indexOf('.');
  if (dot >= 0) s.remove(dot, 1);
  // The number the text starts with (blanks before it allowed): digits with
  // a sign, a fraction and an exponent as a C reader takes them; the rest of
  // the text does not count. Read by hand: a pattern would be compiled at
  // every start for this one reading.
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n && s[i].isSpace()) ++i;
  const qsizetype start = i;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
  auto digits = [&s, n](qsizetype& at) {
    const qsizetype from = at;
    while (at < n && s[at].isDigit()) ++at;
    return at > from;
  };
  bool whole = digits(i);
  if (i < n && s[i] == u'.') {
    qsizetype after = i + 1;
    const bool fraction = digits(after);
    if (whole || fraction) {
      i = after;
      whole = true;
    }
  }
  if (!whole) return 0;
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    qsizetype exponent = i + 1;
    if (exponent < n && (s[exponent] == u'+' || s[exponent] == u'-')) ++exponent;
    if (digits(exponent)) i = exponent;
  }
  return static_cast<qint64>(s.mid(start, i - start).toDouble());
}

QDateTime DataFineLire() { return QDateTime(QDate(2000, 12, 10), QTime(0, 0, 0), Qt::LocalTime); }

QString ResultsSiteUrl() { return SiteFromEnv("QUINTORA_RESULTS_URL", "https://www.superenalotto.net"); }

QString ProductSiteUrl() { return SiteFromEnv("QUINTORA_SITE_URL", "https://www.quintora.it"); }

QString DownloadPageUrl() { return ProductSiteUrl() + "/download/?mov=upd"; }

QString ReviewPageUrl() {
  return QStringLiteral("https://it.trustpilot.com/evaluate/") + QUrl(ProductSiteUrl()).host();
}

QString kAppWillBeClosed(const QString& l) { return Localized("App.kAppWillBeClosed", "The program will be closed.", l); }
QString kAttenzione(const QString& l) { return Localized("App.kAttenzione", "Attention", l); }
QString kEmailSentCorrectly(const QString& l) { return Localized("App.kEmailSentCorrectly", "Email correctly sent", l); }
QString kFunzNonAttiva(const QString& l) { return Localized("App.kFunzNonAttiva", "Functionality not active", l); }
QString kImposDel(const QString& l) { return Localized("App.kImposDel", "Unable to delete", l); }
QString kImposSave(const QString& l) { return Localized("App.kImposSave", "Unable to save", l); }
QString kImposSend(const QString& l) { return Localized("App.kImposSend", "Unable to send", l); }
QString kInsCampiObbligatori(const QString& l) {
  return Localized("App.kInsCampiObbligatori", "Complete all required fields (those with yellow background)", l);
}
QString kOperazioneNonRiuscita(const QString& l) { return Localized("App.kOperazioneNonRiuscita", "Operation failed", l); }
QString kOperazioneRiuscita(const QString& l) { return Localized("App.kOperazioneRiuscita", "Operation successful", l); }
QString kReOpen(const QString& l) { return Localized("App.kReOpen", "Reopen", l); }
QString kSeiSicuro(const QString& l) { return Localized("App.kSeiSicuro", "Are you sure?", l); }
QString kYes(const QString& l) { return Localized("App.kYes", "Yes", l); }

}  // namespace App
