#pragma once
// One copy of the program per data folder, whatever its build, path or
// version. A copy is this user's Quintora on the folder: it is known by what
// it answers on the folder's channel, and by holding the folder's lock, never
// by its executable file (a clone built elsewhere, an installed program, the
// program file copied to another folder are copies all the same).
//
// The channel is a local socket named after the folder and the user, in
// Linux's abstract namespace (nothing is left on the disk by a copy killed).
// It has a few names (kCanali), tried in their order: a copy listens on the
// first one nobody else holds, so that another program on the first name
// keeps no later start from finding it. A thread of the copy's own answers,
// at once, whoever asks on it who it is ("chi", with a challenge of the
// asker's: the answer proves that it is Quintora on this folder), so that a
// copy whose window is busy is known as a copy all the same; bringing the
// window forward is the window's thread's, and it answers a start of any
// build of this user's, the older ones' request included.
//
// The lock is a lock of the system (flock) on the lock file, Quintora.lock,
// held as long as the copy runs, with its process number written in it. The
// file is never deleted: the system drops the lock the moment its holder
// ends, however it ends (SIGKILL, a crash, a power cut), so a copy that ended
// without a word leaves nothing to force: the next start simply takes the
// lock. (A copy that ends as it should empties the file first; one that finds
// a process number in it says in the log what it was.)
//
// A start first asks the channel: a copy that answers there holds the
// folder, and the start asks it to bring its window forward, and ends.
// Otherwise it takes the first free name of the channel (two starts of the
// same moment cannot both take it: the second finds the first there), and
// then the lock. Who holds a lock it cannot take is asked of the system, on
// every file system (/proc/locks, and the open files of the processes, for a
// file system whose device numbers /proc/locks writes otherwise, as overlayfs
// and btrfs do): a holder that listens on the channel without answering as
// this build does is a copy of an older build (the start says that Quintora
// is already open, naming the program); one that is nowhere on the channel is
// another program, and the start goes on without the lock, saying so. A lock
// whose holder cannot be seen from this computer (another computer on a
// network folder) is no folder to open: the start says so, naming the folder,
// and ends. A start that is not the copy changes nothing in the data folder.
//
// A lock that cannot be taken for another reason than a running copy (a
// folder where the file should be, a file the user cannot write, a file
// system without locks) never keeps the program from starting: it runs
// without the lock, says why naming the file, and still listens on the
// channel, where a later start finds it. Nothing but a copy of this user's on
// this folder ends a start or keeps it waiting more than a few seconds.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;

class CopiaUnica {
 public:
  // The lock file in the data folder.
  static constexpr const char* kNomeBlocco = "Quintora.lock";
  // How many names the folder's channel has.
  static constexpr int kCanali = 4;
  // How long a later start waits for the copy that holds the folder to
  // answer (it may still be starting, its window's thread busy).
  static constexpr int kAttesaRispostaMs = 15000;
  // How long a start waits for whoever listens on a name of the channel to
  // say who it is (a copy's own thread answers at once), and for the holder
  // of a lock that cannot be seen (a copy killed a moment ago is ending) to
  // let it go.
  static constexpr int kAttesaIdentitaMs = 1000;
  static constexpr int kAttesaAscoltoMs = 2000;
  // At most this many later starts are read at once, and this many wait for
  // the window's answer; beyond them a start is told to ask again.
  static constexpr int kRichiesteInsieme = 32;
  static constexpr int kRichiesteInCoda = 16;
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
    // The lock is held by a program that cannot be seen from this computer
    // (MotivoSenzaBlocco, Rimedio): the start ends.
    TenutaAltrove,
  };

  // For the data folder `cartellaDati` ("/" at the end), made when missing.
  explicit CopiaUnica(const QString& cartellaDati);
  // Holding the lock, the file is emptied (the copy ended as it should) and
  // the lock let go; the file stays.
  ~CopiaUnica();
  CopiaUnica(const CopiaUnica&) = delete;
  CopiaUnica& operator=(const CopiaUnica&) = delete;

  // A wait of this object's ends at once when `fd` can be read: the pipe a
  // request from outside to end writes to.
  void InterrompiCon(int fd) { interrompi_ = fd; }
  // A wait ended so.
  bool Interrotta() const { return interrotta_; }

  // Finds the copy on the folder, or becomes it: holding the folder (or
  // running without the lock), it listens for later starts (their requests
  // wait for the window until Ascolta). Once.
  Esito Prendi();
  Esito Stato() const { return esito_; }
  // The process of the copy that holds the folder (AltraCopia): the one that
  // answers on the channel, or holds the lock; 0 when unknown.
  qint64 AltroProcesso() const { return altroProcesso_; }
  // The program that copy runs, as the system names it (empty when it
  // cannot be told).
  QString ProgrammaAltro() const;
  // Why the lock could not be taken (SenzaBlocco, TenutaAltrove), as the
  // player reads it after the file's name: "al suo posto c'è una cartella",
  // "è tenuto da un altro programma", ...; empty otherwise.
  const QString& MotivoSenzaBlocco() const { return motivo_; }
  // What the player can do about it ("Togli o rinomina quella cartella: ...").
  const QString& Rimedio() const { return rimedio_; }
  // The lock could not be used for a fault of the data folder (it could not
  // be made, its disk is read-only or full, no permission to make a file in
  // it): said with it.
  bool PerLaCartella() const { return perLaCartella_; }
  // Who holds the channel's names when this copy could take none of them
  // ("un altro programma (processo 4242: /usr/bin/python3)"): then it does
  // not listen, and a later start cannot ask it; empty otherwise.
  const QString& CanaleAltrui() const { return canaleAltrui_; }
  const QString& Cartella() const { return cartella_; }
  // The lock file's path.
  QString FileBlocco() const;

  // What the copy that holds the folder answered when asked to show its
  // window: shown (in front, or marked as wanting attention, as the desktop
  // allows), ending (it is closing: the folder is free soon), or nothing (no
  // answer within `attesaMs`: it may be stuck, or still starting).
  // NonCapisce: it is a copy of a build that does not understand this one's
  // request (it holds the lock and listens on the channel, but answers as no
  // build of this one would): it cannot be asked. Libera: it ended
  // meanwhile, and this copy holds the folder now. NonUnaCopia: what holds
  // the lock is no copy after all (it has gone from the channel): this copy
  // runs without the lock (SenzaBlocco). Altrove: the lock is now held where
  // it cannot be seen (TenutaAltrove). Interrotta: a request from outside to
  // end came meanwhile. CanaleAltrui: a copy holds the folder, but other
  // programs hold every name of the channel (CanaleAltrui()), so the copy
  // cannot be asked.
  enum class Risposta {
    Mostrata,
    InChiusura,
    Nessuna,
    NonCapisce,
    Libera,
    NonUnaCopia,
    Altrove,
    Interrotta,
    CanaleAltrui
  };
  Risposta ChiediDiMostrarsi(int attesaMs = kAttesaRispostaMs);
  // Waits up to `attesaMs` for the copy that holds the folder to end, then
  // holds it: true when it does (or, the lock not to be had, runs without it:
  // SenzaBlocco).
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
  // true, or false when the program is ending. A start of any build run by
  // this user is answered, once; a request whose start has stopped waiting
  // for the answer (it gave up while this copy was stopped, say) is not
  // obeyed. False when this copy does not listen (it does not hold the
  // folder, or could take no name of the channel).
  bool Ascolta(QObject* owner, std::function<bool(const Richiesta&)> mostra);

  // The channel's name for a data folder: the same for every start of one
  // user on one folder, however the folder is written (a link, ".."); its
  // `quale`-th name (0: the first, the one every build knows).
  static QByteArray NomeCanale(const QString& cartellaDati, int quale = 0);

  class Ascoltatore;

 private:
  // One try at the lock: taken (this copy holds the folder now), held by
  // another (processoTitolare_ says who: 0 when nobody on this computer), or
  // not to be had (motivo_ says why).
  enum class Prova { Preso, Tenuto, Impossibile };
  Prova ProvaBlocco();
  // Whoever listens on the channel's names, as they say who they are.
  struct Voce;
  std::vector<Voce> Sonda(const std::vector<int>& quali, bool finoAllaCopia);
  // The copy found on the channel: the one to ask.
  void Trovata(const Voce& v, int quale);
  // The whole of Prendi, done again when the copy asked has gone.
  Esito Decidi();
  // The lock taken: the process number left in the file, if any, is
  // logged, and this one's written.
  void Tieni();
  // Takes the first free name of the channel (`liberi` as Sonda found them);
  // false when a copy took it first (then Trovata).
  bool Occupa(const std::vector<Voce>& voci);
  // What other programs hold of the channel, said in the log once this copy
  // knows it holds the folder.
  void DiciEstranei();
  void Chiudi();
  // The lock let go (the file emptied first).
  void Lascia();
  // Runs without the lock, listening if it can.
  void SenzaBlocco();
  // Waits `ms` unless a request from outside to end comes: true then.
  bool Attendi(int ms);

  QString cartella_;
  // The lock file, open and locked while this copy holds the folder (-1:
  // not held).
  int fd_ = -1;
  Esito esito_ = Esito::SenzaBlocco;
  qint64 altroProcesso_ = 0;
  // The name of the channel the copy to ask listens on, and whether it
  // speaks this build's requests (an older build does not).
  int canaleAltro_ = 0;
  bool altraVecchia_ = false;
  // Who held the lock at the last try that found it held (0: nobody on this
  // computer), and the process found holding it the time before (looked at
  // first).
  qint64 processoTitolare_ = 0;
  qint64 titolarePrecedente_ = 0;
  QString motivo_, rimedio_;
  bool perLaCartella_ = false;
  bool preso_ = false;
  int interrompi_ = -1;
  bool interrotta_ = false;
  // The name of the channel this copy listens on (-1: none), with what
  // answers there.
  int canale_ = -1;
  std::unique_ptr<Ascoltatore> ascoltatore_;
  QString canaleAltrui_;
  // The names of the channel other programs hold, and their processes.
  std::vector<std::pair<int, qint64>> estranei_;
};
