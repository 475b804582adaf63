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
// in it says in the log what it was.) A copy on another data folder (another
// XDG_DATA_HOME) has another lock and another socket.
//
// Only this user's own copy counts. Who holds the lock is asked of the
// system (/proc/locks names the process that holds a flock): a process that
// runs this program's file as this user is a copy; anything else is another
// program, and the start goes on without the lock, saying so. The number in
// the file and the names of processes are never believed. Both ends of the
// socket check the other: a start asks only a copy, and a copy answers only
// a copy's start; a name of the socket that anyone else holds is said as
// such. Nothing but a copy of this user's on this folder ends a start or
// keeps it waiting more than a few seconds: connects, reads and accepts
// never wait.
//
// A lock that cannot be taken for another reason than a running copy (a
// folder where the file should be, a file the user cannot write, a file
// system without locks, another program holding the file) never keeps the
// program from starting: it runs without the lock, says why naming the file,
// and still listens on the socket, where a later start finds it.
//
// The socket is in Linux's abstract namespace (nothing left on the disk by
// a copy killed).

#include <QByteArray>
#include <QElapsedTimer>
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
  // How long a later start waits for a holder of the lock that the system
  // does not name (another user's, say) to answer on the socket as a copy
  // (a copy listens as soon as it holds the lock) before it takes that
  // holder for another program.
  static constexpr int kAttesaAscoltoMs = 2000;
  // At most this many later starts are taken from the socket at one go on
  // the window's thread (the others at its next turn), and at most this
  // many are answered at once.
  static constexpr int kAccettiPerVolta = 8;
  static constexpr int kRichiesteInsieme = 8;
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
  // answers on the socket once reached, the one the system names as the
  // holder of the lock before; 0 when unknown.
  qint64 AltroProcesso() const { return altroProcesso_; }
  // Why the lock could not be taken (SenzaBlocco), as the player reads it
  // after the file's name: "al suo posto c'è una cartella", "è tenuto da un
  // altro programma", ...; empty otherwise.
  const QString& MotivoSenzaBlocco() const { return motivo_; }
  // What the player can do about it ("Togli o rinomina quella cartella: ...").
  const QString& Rimedio() const { return rimedio_; }
  // The lock could not be used for a fault of the data folder (its disk
  // read-only or full, no permission to make a file in it): said with it.
  bool PerLaCartella() const { return perLaCartella_; }
  // Who holds the socket's name when it is not a copy of this program's on
  // this folder ("un altro programma (processo 4242: /usr/bin/python3)"):
  // then this copy does not listen, and a later start cannot ask it; empty
  // when the name is this copy's, or a copy's of this user.
  const QString& CanaleAltrui() const { return canaleAltrui_; }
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
  // a request from outside to end came meanwhile. CanaleAltrui: a copy holds
  // the folder, but another program holds the socket's name (CanaleAltrui()),
  // so the copy cannot be asked.
  enum class Risposta { Mostrata, InChiusura, Nessuna, Libera, NonUnaCopia, Interrotta, CanaleAltrui };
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
  // true, or false when the program is ending. Only a start of this program
  // run by this user is answered, once; a request whose start has stopped
  // waiting for the answer (it gave up while this copy was stopped, say) is
  // not obeyed. False when this copy does not listen (it does not hold the
  // folder, or the name was taken).
  bool Ascolta(QObject* owner, std::function<bool(const Richiesta&)> mostra);

  // The socket's name for a data folder: the same for every start of one
  // user on one folder, however the folder is written (a link, "..").
  static QByteArray NomeCanale(const QString& cartellaDati);

 private:
  // One try at the lock: taken (this copy holds the folder now), held by
  // another (titolare_ says who), or not to be had (motivo_ says why).
  enum class Prova { Preso, Tenuto, Impossibile };
  Prova ProvaBlocco();
  // Who holds the lock, as the system names it: nobody, a copy of this
  // user's, another program, or a process that cannot be told (one the
  // system does not show, or one that is ending).
  enum class Titolare { Nessuno, Copia, Altro, Ignoto };
  void Segna(Titolare chi);
  // The lock taken: the process number left in the file, if any, is
  // logged, and this one's written.
  void Tieni();
  // Runs without the lock, listening: true; false when another copy of the
  // same moment listens already (AltraCopia, found on the socket alone).
  bool SenzaBlocco();
  // Held by another program: said so, and this copy runs without the lock
  // (SenzaBlocco's answer).
  bool TenutoDaAltri();
  void Apri();
  // Takes the folder's lock when no running copy holds it any more.
  bool PrendiSeLibero();
  // The lock let go (the file emptied first).
  void Lascia();
  // The copy found on the socket alone has gone: this one takes the lock
  // if it can, and runs without it if it cannot; false when another start
  // has taken it meanwhile (to be waited for in turn).
  bool Subentra();
  // The lock taken in place of the copy that held it, which has gone: said,
  // and this copy listens.
  void Subentrata();
  // Waits `ms` unless a request from outside to end comes: true then.
  bool Attendi(int ms);

  QString cartella_;
  // The lock file, open and locked while this copy holds the folder (-1:
  // not held).
  int fd_ = -1;
  Esito esito_ = Esito::SenzaBlocco;
  qint64 altroProcesso_ = 0;
  // Who held the lock at the last try that found it held, and its process
  // (0: none named).
  Titolare titolare_ = Titolare::Nessuno;
  qint64 processoTitolare_ = 0;
  // Since when the holder is one that cannot be told: a copy answers on the
  // socket at once, and ends at once when killed; after kAttesaAscoltoMs it
  // is taken for another program.
  QElapsedTimer ignotoDa_;
  QString motivo_, rimedio_;
  bool perLaCartella_ = false;
  bool preso_ = false;
  int interrompi_ = -1;
  bool interrotta_ = false;
  // The copy that holds the folder was found on the socket alone (it runs
  // without the lock): no lock tells when it has gone.
  bool soloCanale_ = false;
  // The listening socket (-1: none); whether its name was taken by a copy of
  // this user's (which holds the folder), and by which process.
  int ascolto_ = -1;
  bool canaleDiUnaCopia_ = false;
  qint64 processoCanale_ = 0;
  QString canaleAltrui_;
  QPointer<QSocketNotifier> notifier_;
};
