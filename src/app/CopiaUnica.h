#pragma once
// One copy of the program per data folder. The copy that starts first on a
// folder holds a lock of the system (flock) on its lock file, Quintora.lock,
// made before any database is opened or any file copied there, as long as it
// runs, with its process number written in it; and it listens on a local
// socket named after the folder and the user. A later start on that folder
// finds the lock held, asks that copy through the socket to bring its window
// forward, and ends.
//
// The lock file is never deleted: the system's lock on it is what counts,
// and the system drops it the moment its holder ends, however it ends
// (SIGKILL, a crash, a power cut). A copy that ended without a word leaves
// nothing to force, then: the next start simply takes the lock. (A copy that
// ends as it should empties the file first; one that finds a process number
// in it knows that the copy before it did not, and says so in the log.)
// A copy on another data folder (another XDG_DATA_HOME) has another lock and
// another socket.
//
// A lock that cannot be taken for another reason than a running copy (a
// folder where the file should be, a file the user cannot write, a file
// system without locks, another program holding the file) never keeps the
// program from starting: it runs without the lock, says why naming the file,
// and still listens on the socket, where a later start finds it.
//
// The socket is in Linux's abstract namespace (nothing left on the disk by
// a copy killed), and each side checks that the other runs as the same user.

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <functional>

class CopiaUnica {
 public:
  // The lock file in the data folder.
  static constexpr const char* kNomeBlocco = "Quintora.lock";
  // How long a later start waits for the copy that holds the folder to
  // answer (it may still be starting, its window's thread busy).
  static constexpr int kAttesaRispostaMs = 15000;
  // How long a later start waits for the holder of the lock to listen on the
  // socket (a copy does it at once once it holds the lock) before it takes
  // that holder for another program, unless the file names a running copy.
  static constexpr int kAttesaAscoltoMs = 2000;
  // At most this much of the lock file is read (a process number).
  static constexpr int kMassimoLetto = 64;

  enum class Esito {
    // This copy holds the folder.
    Prima,
    // Another copy, still running, holds it (AltroProcesso).
    AltraCopia,
    // The lock cannot be taken for another reason (MotivoSenzaBlocco): the
    // program runs without it, as it can, and listens all the same.
    SenzaBlocco,
  };

  // For the data folder `cartellaDati` ("/" at the end), made when missing.
  explicit CopiaUnica(const QString& cartellaDati);
  // Holding the lock, the file is emptied (the copy ended as it should) and
  // the lock let go; the file stays.
  ~CopiaUnica();
  CopiaUnica(const CopiaUnica&) = delete;
  CopiaUnica& operator=(const CopiaUnica&) = delete;

  // A wait of this object's (ChiediDiMostrarsi, AttendiEPrendi) ends at once
  // when `fd` can be read: the pipe a request from outside to end writes to.
  void InterrompiCon(int fd) { interrompi_ = fd; }
  // A wait ended so.
  bool Interrotta() const { return interrotta_; }

  // Takes the folder's lock; holding it, listens for later starts (their
  // requests wait until Ascolta). Once.
  Esito Prendi();
  Esito Stato() const { return esito_; }
  // The process of the copy that holds the folder (AltraCopia): the one that
  // answers on the socket once reached, the one the lock file names before;
  // 0 when unknown.
  qint64 AltroProcesso() const { return altroProcesso_; }
  // Why the lock could not be taken (SenzaBlocco), as the player reads it
  // after the file's name: "al suo posto c'è una cartella", "è tenuto da un
  // altro programma", ...; empty otherwise.
  const QString& MotivoSenzaBlocco() const { return motivo_; }
  // What the player can do about it ("Togli o rinomina quella cartella: ...").
  const QString& Rimedio() const { return rimedio_; }
  const QString& Cartella() const { return cartella_; }
  // The lock file's path.
  QString FileBlocco() const;

  // What the copy that holds the folder answered when asked to show its
  // window: shown (in front, or marked as wanting attention, as the desktop
  // allows), ending (it is closing: the folder is free soon), or nothing
  // (no answer within `attesaMs`: it may be stuck, or still starting).
  // Libera: it ended meanwhile, and this copy holds the folder now (or, with
  // no lock to be had, runs in its place). NonUnaCopia: what holds the lock
  // is no copy of the program (nothing listens, and the file names no
  // running copy): this copy runs without the lock (SenzaBlocco). Interrotta:
  // a request from outside to end came meanwhile.
  enum class Risposta { Mostrata, InChiusura, Nessuna, Libera, NonUnaCopia, Interrotta };
  Risposta ChiediDiMostrarsi(int attesaMs = kAttesaRispostaMs);
  // Waits up to `attesaMs` for the folder to be free (the copy that held it
  // ending), then holds it: true when it does (or, the lock not to be had,
  // runs without it: SenzaBlocco).
  bool AttendiEPrendi(int attesaMs);

  // What a later start asks with: its process, and what its launcher gave
  // it to bring a window forward with (DESKTOP_STARTUP_ID under X,
  // XDG_ACTIVATION_TOKEN under Wayland; empty when none: started from a
  // terminal, say).
  struct Richiesta {
    qint64 processo = 0;
    QByteArray idAvvio;
    QByteArray gettone;
  };
  // The later starts' requests are answered from now on, on the thread of
  // `owner` (the window's): `mostra` brings the window forward and returns
  // true, or false when the program is ending. A request whose start has
  // stopped waiting for the answer (it gave up while this copy was stopped,
  // say) is not obeyed. False when this copy does not listen (it does not
  // hold the folder, or the name was taken).
  bool Ascolta(QObject* owner, std::function<bool(const Richiesta&)> mostra);

  // The socket's name for a data folder: the same for every start of one
  // user on one folder, however the folder is written (a link, "..").
  static QByteArray NomeCanale(const QString& cartellaDati);

 private:
  // One try at the lock: taken (this copy holds the folder now), held by
  // another, or not to be had (motivo_ says why).
  enum class Prova { Preso, Tenuto, Impossibile };
  Prova ProvaBlocco();
  // The lock taken: the process number of the copy before, if it left one,
  // is logged, and this one's written.
  void Tieni();
  // Runs without the lock, listening: true; false when another copy of the
  // same moment listens already (AltraCopia, found on the socket alone).
  bool SenzaBlocco();
  void Apri();
  // Takes the folder's lock when no running copy holds it any more.
  bool PrendiSeLibero();
  // The lock let go (the file emptied first).
  void Lascia();
  // The copy found on the socket alone has gone: this one takes the lock
  // if it can, and runs without it if it cannot; false when another start
  // has taken it meanwhile (to be waited for in turn).
  bool Subentra();
  // Waits `ms` unless a request from outside to end comes: true then.
  bool Attendi(int ms);

  QString cartella_;
  // The lock file, open and locked while this copy holds the folder (-1:
  // not held).
  int fd_ = -1;
  Esito esito_ = Esito::SenzaBlocco;
  qint64 altroProcesso_ = 0;
  // The process number the lock file held at the last try that found it
  // held.
  qint64 nelFile_ = 0;
  QString motivo_, rimedio_;
  bool preso_ = false;
  int interrompi_ = -1;
  bool interrotta_ = false;
  // The copy that holds the folder was found on the socket alone (it runs
  // without the lock): no lock tells when it has gone.
  bool soloCanale_ = false;
  // The listening socket (-1: none), and whether its name was taken (by a
  // copy that listens there).
  int ascolto_ = -1;
  bool canaleOccupato_ = false;
  QPointer<QSocketNotifier> notifier_;
};
