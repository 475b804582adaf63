#pragma once
// The channel by which a start finds the copy of the program that holds its
// data folder and asks it to bring its window forward.
//
// The channel is a local socket in Linux's abstract namespace (nothing is
// left on the disk by a copy killed), named after the folder's identity and
// the user, so that every path to one folder (a link, a bind mount, another
// mount namespace) meets the same names. It has a few names (kNomi): a copy
// listens on the first one nobody else holds, so that another program on the
// first name keeps no later start from finding it. A copy also listens on a
// name made from the folder's path, as the builds before the identity named
// the channel, so that a start of such a build finds it too.
//
// What is said on it, a line each, fields apart by tabs: a start asks who
// listens ("chi", a challenge of its own) or asks the copy to show its window
// ("mostra", its launcher's startup id, its activation token, its challenge;
// the older builds send the first three fields alone). The copy's own thread
// answers who it is at once ("quintora", the proof of the challenge, "avvio"
// while it is still deciding whether it is the copy, "aperta" once it is), or
// that it is too busy for now ("occupata"); the window's thread then answers
// the request to show ("mostrata", or "chiude" when the program is ending).
//
// The gate is the peer's credentials: only a process of this user is answered
// or believed. The proof (the challenge hashed with the channel's first name)
// shows only that the other end speaks this program's requests on this
// folder's channel: it is no secret, and any program of this user could
// compute it.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace canale {

// How many names the folder's channel has.
constexpr int kNomi = 4;
// How long a start waits for whoever listens on a name to say who it is (a
// copy's own thread answers at once).
constexpr int kAttesaIdentitaMs = 1000;
// At most this many later starts are read at once, and this many wait for
// the window's answer; beyond them a start is told to ask again.
constexpr int kRichiesteInsieme = 32;
constexpr int kRichiesteInCoda = 16;

// A folder's identity, the same through every path that leads to it (a
// link, a bind mount, another mount namespace): its device and inode, and
// its birth time where the file system keeps one (a folder made anew where
// another was deleted may get its inode), as "<major>.<minor>-<inode>[-<s>.<ns>]".
// Empty when it is not a folder.
QByteArray Identita(const QString& cartella);

// The `quale`-th name (0: the first) of the channel for a data folder: the
// same for every start of one user on one folder, however the folder is
// reached, once the folder is there.
QByteArray Nome(const QString& cartellaDati, int quale = 0);
// The name the builds before the folder's identity gave the channel, from
// the folder's path.
QByteArray NomeStorico(const QString& cartellaDati, int quale = 0);

// A name to ask, with the first name of its kind, which proves the answers.
struct Indirizzo {
  QByteArray nome;
  QByteArray chiave;
};

// What listens on one name, as it says who it is.
struct Voce {
  enum class Tipo {
    Libero,       // nobody
    Copia,        // Quintora on this folder, answering with the proof
    Estraneo,     // answered as no copy of this build would, or closed
    Muto,         // said nothing in time, or takes no connection now
    AltroUtente,  // another user's
  };
  Tipo tipo = Tipo::Libero;
  // The process that listens: 0 when not known (its queue is full).
  qint64 processo = 0;
  // A copy that has decided it holds the folder (not a start still deciding).
  bool aperta = false;
};

// Who listens on each of `nomi`, asked all at once, for at most
// kAttesaIdentitaMs; done as soon as a copy has answered. `interrompi` (a
// descriptor, -1 none) ends the wait when it can be read: then `*interrotta`.
std::vector<Voce> Sonda(const std::vector<Indirizzo>& nomi, int interrompi, bool* interrotta);

// A connection to the name `nome`, made without waiting: its socket, or -1
// with errno (ECONNREFUSED: nothing listens; EAGAIN: whoever listens takes no
// more connections now).
int Collega(const QByteArray& nome);
// The process at the other end of a connection, and whether it runs as this
// user.
struct Capo {
  qint64 processo = 0;
  bool utente = false;
};
Capo Chi(int fd);
// A socket listening on `nome`: -1 with `*errore` when it cannot be had
// (EADDRINUSE: another process holds the name).
int Ascolta(const QByteArray& nome, int* errore);

// What a start asks with: its process, and what its launcher gave it to
// bring a window forward with (DESKTOP_STARTUP_ID under X,
// XDG_ACTIVATION_TOKEN under Wayland; empty when none).
struct Richiesta {
  qint64 processo = 0;
  QByteArray idAvvio;
  QByteArray gettone;
};

// How a request to show the window went, on one connection.
struct Scambio {
  enum class Esito {
    Mostrata,    // the window came forward
    InChiusura,  // the program is ending
    Occupata,    // too many starts at once: ask again in a moment
    Chiusa,      // closed without an answer this build understands
    Scaduta,     // no answer in time
    Interrotta,  // `interrompi` could be read
  };
  Esito esito = Esito::Scaduta;
  // It said who it is with the proof of this request's challenge.
  bool identita = false;
};
// Asks the process listening on the connection `fd` (to the name whose
// answers `chiave` proves) to show its window, as this build asks or, with
// `comeVecchia`, as the older builds asked (who then only answer); waits for
// the answer until `scadenza`, or until `processo` (when known) has ended.
Scambio ChiediDiMostrarsi(int fd, const QByteArray& chiave, bool comeVecchia, const QDeadlineTimer& scadenza,
                          qint64 processo, int interrompi);

// Listens on the names the copy took, on a thread of its own: every start
// that asks is told at once who listens (so that a copy whose window is
// busy, or still being made, is known all the same), and a request to show
// the window is handed to the window's thread (Consegna), which answers it.
class Ascoltatore {
 public:
  // A socket listening on a name, with the first name of its kind (which
  // proves the answers there).
  struct Ascolto {
    int fd;
    QByteArray chiave;
  };
  explicit Ascoltatore(std::vector<Ascolto> ascolti);
  ~Ascoltatore();
  Ascoltatore(const Ascoltatore&) = delete;
  Ascoltatore& operator=(const Ascoltatore&) = delete;

  // False when no thread could be had: nobody is answered.
  bool Attivo() const;
  // This copy holds the folder now: said so to whoever asks.
  void Aperta();
  // The requests to show the window are answered from now on, on the thread
  // of `owner`: `mostra` brings the window forward and returns true, or
  // false when the program is ending. A request whose start has stopped
  // waiting for the answer is not obeyed.
  bool Consegna(QObject* owner, std::function<bool(const Richiesta&)> mostra);

 private:
  class Giro;
  std::unique_ptr<Giro> giro_;
};

}  // namespace canale
