#pragma once
// One copy of the program per data folder, whatever its build, path or
// version. The folder's lock decides: a start opens the folder's files only
// while it holds a lock of the folder, and a lock held by anything (another
// copy, another program, another user's process, a process this one cannot
// see) means the folder is in use.
//
// The lock is a lock of the system (flock) on the lock file, Quintora.lock,
// readable by its owner only, held as long as the copy runs, with its process
// number written in it. The file is never deleted: the system drops the lock
// the moment its holder ends, however it ends (SIGKILL, a crash, a power
// cut), so a copy that ended without a word leaves nothing to force: the next
// start simply takes the lock. (A copy that ends as it should empties the
// file first; one that finds a process number in it says in the log what it
// was.) Beside it every start holds a lock of the folder's own in this
// user's runtime and state folders, named by the folder's identity (its
// device, inode and birth time), a file taken away as the copy ends (one a
// start opened meanwhile is known by its name leading elsewhere once it is
// locked, and tried again): where Quintora.lock cannot be used (a folder in its
// place, a read-only or full disk, a file system without locks) that lock
// still keeps a second copy out, and every path to one folder (a link, a
// bind mount, another mount namespace) meets the same locks.
//
// The channel is a local socket named after the folder's identity and the
// user, in Linux's abstract namespace (nothing is left on the disk by a copy
// killed). It has a few names (kCanali), tried in their order: a copy listens
// on the first one nobody else holds, so that another program on the first
// name keeps no later start from finding it. A copy also listens on a name
// made from the folder's path, as the builds before this one named the
// channel, so that a start of such a build finds it too. A thread of the
// copy's own answers, at once, whoever of this user asks on it who it is
// ("chi", with a challenge of the asker's), so that a copy whose window is
// busy is known as a copy all the same; bringing the window forward is the
// window's thread's. The gate is the peer's credentials: only a process of
// this user is answered or believed. The answer (the challenge hashed with
// the channel's name) proves only that the other end speaks this program's
// requests on this folder's channel: it is no secret, and any program of this
// user could compute it.
//
// A start first asks the channel: a copy that answers there holds the
// folder, and the start asks it to bring its window forward, and ends.
// Otherwise it takes the first free name of the channel (two starts of the
// same moment cannot both take it: the second finds the first there), and
// then the locks. Who holds a lock it cannot take is asked of the system, on
// every file system (/proc/locks, and the open files of the processes, through
// whatever mount they opened it): a holder that listens on the channel
// without answering as this build does (an older build, a copy stopped) is
// asked all the same; one that cannot be asked (nowhere on the channel: in
// another network namespace, say; another user's process; a process this one
// cannot see) keeps the start out too: the start ends with one message that
// names the holder as the system shows it (its process, program file and
// user, or that it cannot be seen from here) and what to do, claiming
// nothing it cannot know. A start that is not the copy changes nothing in
// the data folder.
//
// Only where no lock at all can be held (neither Quintora.lock nor one of
// the folder's own elsewhere) does the program run without one, saying so.
// Another program on the channel, with the lock free, never keeps a start
// out.

#include <QByteArray>
#include <QString>
#include <QStringList>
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
    // This copy holds the folder: Quintora.lock, or, where that cannot be
    // used (MotivoSenzaBlocco says why), the folder's own lock elsewhere
    // (Riserva).
    Prima,
    // Another copy, or whatever holds the lock and listens on the channel,
    // is to be asked (AltroProcesso, AltraVerificata).
    AltraCopia,
    // No lock at all could be held (MotivoSenzaBlocco): the program runs
    // without one, as it can, and listens all the same.
    SenzaBlocco,
    // The lock is held by something that cannot be asked (FileTenuto,
    // MotivoSenzaBlocco says by whom, Rimedio what to do): the start ends.
    InUso,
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
  // running without any lock), it listens for later starts (their requests
  // wait for the window until Ascolta). Once.
  Esito Prendi();
  Esito Stato() const { return esito_; }
  // The process to ask (AltraCopia), or that holds the lock (InUso): 0 when
  // unknown (out of sight).
  qint64 AltroProcesso() const { return altroProcesso_; }
  // Whether the process asked answered as Quintora on this folder does (a
  // copy of this build or of a later one, or of the build just before):
  // only then is it said to be a copy.
  bool AltraVerificata() const { return verificata_; }
  // The program that process runs, as the system names it (empty when it
  // cannot be told).
  QString ProgrammaAltro() const;
  // Why Quintora.lock could not be used (Prima with Riserva, SenzaBlocco),
  // as the player reads it after the file's name: "al suo posto c'è una
  // cartella", ...; for InUso, who holds the lock, as it follows "quel file è
  // tenuto ": "dal processo 4242 (/usr/bin/python3), che ..."; empty
  // otherwise.
  const QString& MotivoSenzaBlocco() const { return motivo_; }
  // What the player can do about it ("Togli o rinomina quella cartella: ...").
  const QString& Rimedio() const { return rimedio_; }
  // The lock could not be used for a fault of the data folder (it could not
  // be made, its disk is read-only or full, no permission to make a file in
  // it): said with it.
  bool PerLaCartella() const { return perLaCartella_; }
  // Who holds the channel's names when this copy could take none of them
  // ("dal processo 4242 (/usr/bin/python3)"): then it does not listen, and
  // a later start cannot ask it; empty otherwise.
  const QString& CanaleAltrui() const { return canaleAltrui_; }
  const QString& Cartella() const { return cartella_; }
  // The lock file's path.
  QString FileBlocco() const;
  // The folder's own lock held elsewhere when Quintora.lock could not be
  // used (Prima); empty otherwise.
  const QString& Riserva() const { return riserva_; }
  // The lock file found held (InUso): Quintora.lock, or the folder's own
  // lock elsewhere.
  const QString& FileTenuto() const { return fileTenuto_; }
  // Whether the holder of the lock cannot be seen from here (InUso).
  bool FuoriVista() const { return fuoriVista_; }

  // What the process asked to show its window answered: shown (in front,
  // or marked as wanting attention, as the desktop allows), ending (it is
  // closing: the folder is free soon), or nothing (no answer within
  // `attesaMs`: it may be stuck, or still starting). NonCapisce: it holds the
  // lock and listens on the channel, but answers as no build of this one
  // would: it cannot be asked (InUso says who it is). Libera: it ended
  // meanwhile, and this copy holds the folder now. NonUnaCopia: the lock is
  // free and no lock at all can be held now (SenzaBlocco). InUso: the lock is
  // now held by something that cannot be asked. Interrotta: a request from
  // outside to end came meanwhile. After Nessuna and NonCapisce,
  // MotivoSenzaBlocco and Rimedio say the holder as for InUso.
  enum class Risposta { Mostrata, InChiusura, Nessuna, NonCapisce, Libera, NonUnaCopia, InUso, Interrotta };
  Risposta ChiediDiMostrarsi(int attesaMs = kAttesaRispostaMs);
  // Waits up to `attesaMs` for the copy that holds the folder to end, then
  // holds it: true when it does (or, no lock to be had, runs without one:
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
  // user on one folder, however the folder is reached (a link, "..", a bind
  // mount), once the folder is there; its `quale`-th name (0: the first).
  static QByteArray NomeCanale(const QString& cartellaDati, int quale = 0);
  // The name the builds before this one gave the channel, from the folder's
  // path: a copy listens on one of them too.
  static QByteArray NomeCanaleStorico(const QString& cartellaDati, int quale = 0);
  // Where the folder's own locks are kept for this user (a folder of the
  // runtime and one of the state folder, those that can be used), and the
  // name of the folder's lock in them; empty when the folder is not there.
  static QStringList FileRiserva(const QString& cartellaDati);

  class Ascoltatore;

 private:
  // One try at the locks: taken (this copy holds the folder now), held by
  // another (processoTitolare_ says who: 0 when nobody this process can see;
  // fileTenuto_ which), or not to be had (motivo_ says why).
  enum class Prova { Preso, Tenuto, Impossibile };
  Prova ProvaBlocchi();
  // One lock file: `motivo`, `rimedio` and `cartella` get why it cannot be
  // used; the open file, locked, goes into blocchi_.
  Prova ProvaFile(const QString& file, QString* motivo, QString* rimedio, bool* cartella, bool riserva = false);
  // Whoever listens on the names `nomi` (the challenge answered with
  // `chiave`), as they say who they are.
  struct Voce;
  std::vector<Voce> Sonda(const std::vector<QByteArray>& nomi, const std::vector<int>& quali, bool finoAllaCopia);
  // The process to ask, on the name `nome` (its answers proved with
  // `chiave`); `verificata` when it answered as Quintora does.
  void Trovata(const Voce& v, const QByteArray& nome, const QByteArray& chiave, bool verificata);
  // The whole of Prendi, done again when the copy asked has gone.
  Esito Decidi();
  // The lock taken: the process number left in the file, if any, is
  // logged, and this one's written.
  void Tieni();
  // Takes the first free name of the channel (`liberi` as Sonda found them),
  // and one of the names the earlier builds look at; false when a copy took
  // the first meanwhile (then Trovata).
  bool Occupa(const std::vector<Voce>& voci);
  // What other programs hold of the channel, said in the log once this copy
  // knows it holds the folder.
  void DiciEstranei();
  void Chiudi();
  // The locks let go (each file emptied first).
  void Lascia();
  // Runs without the lock, listening if it can.
  void SenzaBlocco();
  // The folder in use by the process `processo` (0: one out of sight), as
  // `stato` adds after naming it: MotivoSenzaBlocco and Rimedio.
  void InUsoDa(qint64 processo, const QString& stato);
  // Waits `ms` unless a request from outside to end comes: true then.
  bool Attendi(int ms);

  QString cartella_;
  // The channel's names, and those of the builds before this one.
  std::vector<QByteArray> nomi_, storici_;
  // The lock files open and locked while this copy holds the folder; the
  // folder's own locks elsewhere (`riserva`, their path) are taken away as
  // they are let go.
  struct Bloccato {
    int fd;
    bool scrivibile;
    QByteArray riserva;
  };
  std::vector<Bloccato> blocchi_;
  Esito esito_ = Esito::SenzaBlocco;
  qint64 altroProcesso_ = 0;
  // Where the process to ask listens, with what its answer is proved, and
  // whether it speaks this build's requests (an older build does not).
  QByteArray nomeAltro_, chiaveAltro_;
  bool altraVecchia_ = false;
  bool verificata_ = false;
  // Who held the lock at the last try that found it held (0: nobody this
  // process sees), and the process found holding it the time before (looked
  // at first).
  qint64 processoTitolare_ = 0;
  qint64 titolarePrecedente_ = 0;
  QString motivo_, rimedio_, riserva_, fileTenuto_;
  bool perLaCartella_ = false;
  bool fuoriVista_ = false;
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
