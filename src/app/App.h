#pragma once
// Version data, titles, fixed dates and site addresses of the program.
// The running application's own state (start-up object, operators, notification
// centre) lives in AppMain.h.

#include <QDateTime>
#include <QString>

namespace App {

inline constexpr int MajorVersion = 2;
inline constexpr int MinorVersion = 48;
inline constexpr int PatchVersion = 0;
inline constexpr qint64 NonReleaseVersion = 248;
inline constexpr int ReleaseStage = 3;  // final
inline constexpr const char* ShortVersion = "2.48";
inline constexpr const char* PackageInfo = "Quintora";
inline constexpr const char* LongVersion = "Quintora 2.48 per Linux";

// Names the per-user program folder.
inline constexpr const char* BundleIdentifier = "it.quintora.Quintora";

inline const QString TitoloApp = QStringLiteral("Quintora");

// "M.mm": the major version, ".", the last two digits of the minor version.
QString VersioneMaxjMin();
QString VersioneMaxjMin(int major, int minor);

// A stored version text as a number: the first "." removed and the leading
// number read ("2.48" -> 248, "1.2.3" -> 12); an empty or unreadable text gives 0.
qint64 NumeroVersione(const QString& versione);

// 10 December 2000, 00:00:00 local time: draws dated before it carry lire amounts.
// Every call returns a fresh value.
QDateTime DataFineLire();
inline constexpr double LirePerEuro = 1936.27;

// Base addresses of the two web sites (no trailing "/"), overridable by
// QUINTORA_RESULTS_URL and QUINTORA_SITE_URL.
QString ResultsSiteUrl();
QString ProductSiteUrl();
// The page an update notification opens.
QString DownloadPageUrl();
// The review site's evaluation page of the product site (the about window's
// button): "/evaluate/" followed by the product site's host name.
QString ReviewPageUrl();

// Localizable message constants for a language ("it", "en"; empty: the
// program's default locale, Italian in the running program). Italian and
// English texts are built in.
QString kAppWillBeClosed(const QString& language = {});
QString kAttenzione(const QString& language = {});
QString kEmailSentCorrectly(const QString& language = {});
QString kFunzNonAttiva(const QString& language = {});
QString kImposDel(const QString& language = {});
QString kImposSave(const QString& language = {});
QString kImposSend(const QString& language = {});
QString kInsCampiObbligatori(const QString& language = {});
QString kOperazioneNonRiuscita(const QString& language = {});
QString kOperazioneRiuscita(const QString& language = {});
QString kReOpen(const QString& language = {});
QString kSeiSicuro(const QString& language = {});
QString kYes(const QString& language = {});

}  // namespace App
