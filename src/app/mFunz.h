#pragma once
// Small shared functions: message dialogs, dates, number texts, random numbers.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace mFunz {

// A plain message (question flag false), or the same with Yes/No captions
// whose answer nobody reads. It takes its turn in the queue below, said over
// the window the player is in (the active one: the download window, a
// statistics window, the main window), and waits only for a dialog open over
// that window: opened at once when none is, without a nested event loop, and
// returns at once either way (what follows it runs while it is on screen).
void ShowDialog(const QString& title, const QString& message, const QString& explanation, bool question);
// A Yes/No question asked the same way, over the window `contesto` belongs to
// (none: the active one). `risposta` gets true only when the player chose
// the yes button, once they answered, unless `contesto` is gone by then;
// asked nothing (the program ends), it never runs.
void ShowQuestionYesNo(const QString& title, const QString& message, const QString& explanation, QObject* contesto,
                       std::function<void(bool)> risposta);

// The queue of what the program says or asks: first in, first out, each
// shown (without a nested event loop: the window layer opens it and returns)
// once no dialog the player has open is left (the handler's dialogOpen; for
// what is said over a window of its own, such as the download window, a
// dialog over that window: dialogOpenOver) and the one before it has been
// closed. What is said over a window of its own may so come before what
// waits for that window to close. Nothing here blocks its caller. For the
// window's thread.
//
// What the program says by itself, not in answer to what the player has just
// done (the end of work done off the window's thread, the start's messages,
// a hold met), is said over the main window.
//
// A message. `dopo`, when given, runs once the player has closed it, unless
// `contesto` is gone by then; it never runs for a message not shown.
void DiDaSolo(const QString& title, const QString& message, const QString& explanation,
              QObject* contesto = nullptr, std::function<void()> dopo = {});
// A question with Yes/No captions, asked in its turn as DiDaSolo says;
// `risposta` gets true for yes, unless `contesto` is gone by then. Asked
// nothing (the window closed first), it never runs.
void ChiediDaSolo(const QString& title, const QString& message, const QString& explanation, QObject* contesto,
                  std::function<void(bool)> risposta);
// `fatto` runs in its turn, as a message of the queue would be shown: once no
// dialog is open and whatever was queued before it has been closed; dropped
// when `contesto` is gone by then. With `sopra`, a dialog counts only when it
// is open over the window `sopra` belongs to (that window's own work is not
// kept waiting by it).
void QuandoNessunDialogo(QObject* contesto, std::function<void()> fatto, const QObject* sopra = nullptr);
// The queue looks again whether its turn has come (the window layer calls it
// as one of its windows hides; it also looks by itself every moment while it
// waits).
void GuardaCoda();
// How many of the queue's entries wait to be shown (the one shown excluded).
int InCoda();
// What waits in the queue is given up, each message written to the debug log
// as not shown, with `perche` ("la finestra si è chiusa"); from now on what
// comes is logged the same way, never shown (a window no longer there has
// nothing to show it over). IniziaMessaggi shows them again (a new main
// window).
void FinisciMessaggi(const QString& perche);
void IniziaMessaggi();
// The debug log's line of a message not shown.
QString RigaNonMostrato(const QString& perche, const QString& title, const QString& message,
                        const QString& explanation);
// While one lives, a command that waited runs from its own queue: what it
// asks is asked without a nested event loop (a name prompt opened with
// open()), as its messages and questions are.
class ComandoInCoda {
 public:
  ComandoInCoda();
  ~ComandoInCoda();
  ComandoInCoda(const ComandoInCoda&) = delete;
  ComandoInCoda& operator=(const ComandoInCoda&) = delete;
};
// True while a ComandoInCoda lives: what the command asks is asked without a
// nested event loop too (a name prompt opened with open()).
bool InComandoInCoda();
// While one lives, a dialog opened without a nested event loop (a name
// prompt of a command that waited) is open, whatever the window layer says:
// what waits its turn waits for it too.
std::shared_ptr<void> DialogoInCorso();

// A plain message still shown whose text is `message` goes, as if answered:
// what it said is no longer so. One still waiting in the queue is dropped
// unsaid. Nothing happens when none is.
void ChiudiDialogo(const QString& message);
// A message or question whose text is `message` says `explanation` from
// now on: on screen at once, still waiting in the queue when it opens (what
// it said changed while it was open: a hold ended, say). Nothing happens
// when none is.
void CambiaSpiegazione(const QString& message, const QString& explanation);
// True while a dialog the player has to answer is open, whatever its kind (a
// message, a question, a name prompt, a file or print dialog, a window of
// the program's that blocks the main window), or while the queue holds what
// waits for its turn: what the program would open by itself waits until it
// is closed, so that a click or a key meant for it goes to it. False without
// a window layer and with nothing queued. What runs in the queue's turn
// (QuandoNessunDialogo, a continuation) sees only the dialogs.
bool DialogoAperto();
// The same for what `contesto` (a page, a window) would open or do now: a
// window's own work is not kept waiting by that window, only by a dialog
// over it or elsewhere.
bool DialogoApertoSopra(const QObject* contesto);
// What keeps what `contesto` would open or do now waiting, as a player reads
// it after "appena chiudi" ("questo messaggio", "la richiesta del nome", "la
// finestra delle informazioni"); empty when nothing does.
QString CheCosaTiene(const QObject* contesto);

// Who shows the dialogs. The window layer installs modal message boxes; without
// it (tools, tests) a dialog is written to the debug log and a question is
// answered "no".
struct DialogHandler {
  // Show a message, or ask a question, and return once it is answered: for
  // a layer that answers at once (a test's capture). Used only when the
  // opening functions below are not given.
  std::function<void(const QString&, const QString&, const QString&, bool)> showDialog;
  std::function<bool(const QString&, const QString&, const QString&)> askYesNo;
  // Closes the shown message of that text (none: nothing to close).
  std::function<void(const QString&)> closeDialog;
  // Whether a dialog the player has to answer is open (none: never).
  std::function<bool()> dialogOpen;
  // Opens a plain message over the window `sopra` (none: the main window)
  // and returns at once, true; `chiuso` runs once the player has closed it
  // (or it went with its window). False when it cannot be shown (the
  // program is ending): `chiuso` never runs. None: the queue shows its
  // messages with showDialog.
  std::function<bool(const QString&, const QString&, const QString&, QObject* sopra, std::function<void()> chiuso)>
      openDialog;
  // The same for a Yes/No question: `risposta` gets true for yes. None: the
  // queue asks with askYesNo.
  std::function<bool(const QString&, const QString&, const QString&, QObject* sopra,
                     std::function<void(bool)> risposta)>
      openQuestion;
  // Whether a dialog is open other than the window `contesto` belongs to
  // (none: dialogOpen).
  std::function<bool(const QObject*)> dialogOpenOver;
  // The window of its own (not the main window) that `contesto` belongs to,
  // or, without `contesto`, the one the player is in now; null for the main
  // window (none: every message is said over the main window).
  std::function<QObject*(const QObject*)> windowOf;
  // What dialog keeps what `contesto` would open waiting (CheCosaTiene).
  std::function<QString(const QObject*)> whatIsOpen;
  // Gives the shown message or question of that text (the first argument)
  // the explanation of the second (none: nothing shown to change).
  std::function<void(const QString&, const QString&)> updateDialog;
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
