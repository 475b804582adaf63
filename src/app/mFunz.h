#pragma once
// Small shared functions: message dialogs, dates, number texts, random numbers.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace mFunz {

// A plain message (question flag false) or the same with Yes/No captions.
void ShowDialog(const QString& title, const QString& message, const QString& explanation, bool question);
// True only when the user chose the yes button.
bool ShowQuestionYesNo(const QString& title, const QString& message, const QString& explanation);
// A message the program says by itself, not in answer to what the player has
// just done (the end of work done off the window's thread): it waits, the
// event loop turning, until no dialog the player has open is left
// (DialogoAperto), then shows as ShowDialog does; it returns once the player
// has closed it.
void DiDaSolo(const QString& title, const QString& message, const QString& explanation);
// A plain message still shown whose text is `message` goes, as if answered:
// what it said is no longer so. Nothing happens when none is shown.
void ChiudiDialogo(const QString& message);
// True while a dialog the player has to answer is open, whatever its kind (a
// message, a question, a name prompt, a file or print dialog): what the
// program would open by itself over it waits until it is closed, so that a
// click or a key meant for it goes to it. False without a window layer.
bool DialogoAperto();

// Who shows the dialogs. The window layer installs modal message boxes; without
// it (tools, tests) a dialog is written to the debug log and a question is
// answered "no".
struct DialogHandler {
  std::function<void(const QString&, const QString&, const QString&, bool)> showDialog;
  std::function<bool(const QString&, const QString&, const QString&)> askYesNo;
  // Closes the shown message of that text (none: nothing to close).
  std::function<void(const QString&)> closeDialog;
  // Whether a dialog the player has to answer is open (none: never).
  std::function<bool()> dialogOpen;
};
DialogHandler SetDialogHandler(DialogHandler handler);

// An SQL date text ("YYYY-MM-DD", blanks around it allowed) as a date at
// 00:00:00 local time; nullopt when the text is not such a date.
std::optional<QDateTime> ToDate(const QString& text);

// The value with a fixed count of decimals, "." as separator, no grouping.
QString FormatText(double value, qint64 decimals);

// The number a typed text starts with: blanks in front skipped, an optional
// sign, digits with at most one decimal point ("7.", ".5", "12.9abc"); 0 when
// the text does not start with a number ("", "-", ".", "abc"). No exponent, no
// thousands separator, whatever the locale.
double ValDecimale(const QString& text);
// The same truncated toward zero to a whole number ("7." 7, ".5" 0, "-3.9" -3,
// "12abc" 12); values beyond the 64-bit range stop at its ends.
qint64 Val(const QString& text);

// A uniformly drawn integer in [lowest, highest]. Bounds given the wrong way
// round are swapped.
qint64 RandomNumber(qint64 lowest, qint64 highest);

// Day, separator, month, separator, four-digit year: 05/03/2019.
QString LongEuropeanDate(const QDate& date, const QString& separator);
inline QString LongEuropeanDate(const QDateTime& date, const QString& separator) {
  return LongEuropeanDate(date.date(), separator);
}

// The file name offered for a file made from a system named `nome` (a CSV
// export, a PDF print): the name without what a file dialog or a file system
// reads specially (quotes and control characters dropped; "/", "\", ":",
// "*", "?", "<", ">", "|", "[", "]" made "-"; blanks, dots, dashes and "~"
// trimmed at both ends), at most 200 bytes, always ending in "." +
// `estensione` (never twice); "Sistema" when nothing is left of the name.
QString NomeFileSicuro(const QString& nome, const QString& estensione);

}  // namespace mFunz
