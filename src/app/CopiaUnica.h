#pragma once
// One copy of the program per data folder, whatever its build, path,
// environment or version. The folder's lock decides: a start opens the
// folder's files only while it holds a lock of the folder, and a lock held
// by anything (another copy, another program, another user's process, a
// process this one cannot see) means the folder is in use.
//
// The locks are locks of the system (flock), taken before anything else:
// first on the data folder itself (its directory, opened to be read: no file
// of its own, no permission to write, the same for every path and every
// environment that reaches the folder: a link, a bind mount, another mount
// namespace, another HOME or XDG folder), then on the lock file Quintora.lock
// in it (readable by its owner only, its process number written in it), which
// the builds before the folder's own lock take. A build just before this one
// also kept a lock of the folder in the user's runtime and state folders:
// one held there keeps a start out too, and those nobody holds are taken
// away by the copy. Neither is ever deleted while held: the system drops a
// lock the moment its holder ends, however it ends (SIGKILL, a crash, a power
// cut), so a copy that ended without a word leaves nothing to force.
//
// Then the channel (Canale.h): whoever holds a lock is asked where it
// listens, and a copy answering there (of any build, with or without the
// locks this build knows) is asked to bring its window forward, before any
// file is opened. Who holds a lock is asked of the system (Titolare.h);
// one that cannot be asked keeps the start out with one message naming it
// as the system shows it, the file or folder it holds, and what to do,
// claiming nothing it cannot know. The rule that joins them is
// DecisioneCopia.h. A start that is not the copy changes nothing in the data
// folder.
//
// Only where no lock at all can be held (neither the folder's nor
// Quintora.lock) does the program run without one, saying so. Another
// program on the channel, with the lock free, never keeps a start out.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Canale.h"

class QObject;

namespace decisione {
struct Blocchi;
}

class CopiaUnica {
 public:
  // The lock file in the data folder.
  static constexpr const char* kNomeBlocco = "Quintora.lock";
  // How many names the folder's channel has.
  static constexpr int kCanali = canale::kNomi;
  // How long a later start waits for the copy that holds the folder to
  // answer (it may still be starting, its window's thread busy).
  static constexpr int kAttesaRispostaMs = 15000;
  // How long a start waits for whoever listens on a name of the channel to
  // say who it is (a copy's own thread answers at once).
  static constexpr int kAttesaIdentitaMs = canale::kAttesaIdentitaMs;
  // How long a start waits for the holder of a lock to show up on the
  // channel (a copy listens a moment after it takes the lock), or to let it
  // go (a copy killed a moment ago is ending).
  static constexpr int kAttesaAscoltoMs = 2000;
  static constexpr int kRichiesteInsieme = canale::kRichiesteInsieme;
  static constexpr int kRichiesteInCoda = canale::kRichiesteInCoda;
  // At most this much of the lock file is read (a process number).
  static constexpr int kMassimoLetto = 64;

  enum class Esito {
    // This copy holds the folder: by its own lock and Quintora.lock, or by
    // one of them where the other cannot be used (MotivoSenzaBlocco says
    // why Quintora.lock cannot).
    Prima,
    // A copy on the channel, or whatever holds the lock and listens there,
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
  // the locks let go; the file stays.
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
  // copy of this build or of a later one, or of the builds before): only
  // then is it said to be a copy.
  bool AltraVerificata() const { return verificata_; }
  // The program that process runs, as the system names it (empty when it
  // cannot be told).
  QString ProgrammaAltro() const;
  // Whether that process was seen stopped (it answers nothing until it is
  // continued).
  bool AltroFermo() const { return fermo_; }
  // Why Quintora.lock could not be used (Prima, SenzaBlocco), as the player
  // reads it after the file's name: "al suo posto c'è una cartella", ...;
  // for InUso, who holds the lock, as it follows "è tenuto ": "dal processo
  // 4242 (/usr/bin/python3), che ..."; empty otherwise.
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
  // This copy holds the folder by the folder's own lock alone, Quintora.lock
  // being of no use (Prima).
  bool SoloConLaCartella() const { return soloCartella_; }
  // What was found held (InUso): the data folder itself, Quintora.lock, or
  // the lock an older build kept of the folder elsewhere.
  const QString& FileTenuto() const { return fileTenuto_; }
  // Whether that is the data folder itself.
  bool CartellaTenuta() const { return fileTenuto_ == cartella_; }
  // Whether the holder of the lock cannot be seen from here (InUso).
  bool FuoriVista() const { return fuoriVista_; }

  // What the process asked to show its window answered: shown (in front,
  // or marked as wanting attention, as the desktop allows), ending (it is
  // closing: the folder is free soon), or nothing (no answer within
  // `attesaMs`: it may be stuck, stopped, or still starting). NonCapisce: it
  // holds the lock and listens on the channel, but answers as no build of
  // this one would: it cannot be asked (InUso says who it is). Libera: it
  // ended meanwhile, and this copy holds the folder now. NonUnaCopia: the
  // lock is free and no lock at all can be held now (SenzaBlocco). InUso: the
  // lock is now held by something that cannot be asked. Interrotta: a
  // request from outside to end came meanwhile. After Nessuna and
  // NonCapisce, MotivoSenzaBlocco and Rimedio say the holder as for InUso.
  enum class Risposta { Mostrata, InChiusura, Nessuna, NonCapisce, Libera, NonUnaCopia, InUso, Interrotta };
  Risposta ChiediDiMostrarsi(int attesaMs = kAttesaRispostaMs);
  // Waits up to `attesaMs` for the copy that holds the folder to end, then
  // holds it: true when it does (or, no lock to be had, runs without one:
  // SenzaBlocco).
  bool AttendiEPrendi(int attesaMs);

  using Richiesta = canale::Richiesta;
  // The later starts' requests are answered from now on, on the thread of
  // `owner` (the window's): `mostra` brings the window forward and returns
  // true, or false when the program is ending. A start of any build run by
  // this user is answered, once; a request whose start has stopped waiting
  // for the answer (it gave up while this copy was stopped, say) is not
  // obeyed. False when this copy does not listen (it does not hold the
  // folder, or could take no name of the channel).
  bool Ascolta(QObject* owner, std::function<bool(const Richiesta&)> mostra);

  // The channel's name for a data folder: the same for every start of one
  // user on one folder, however the folder is reached; its `quale`-th name.
  static QByteArray NomeCanale(const QString& cartellaDati, int quale = 0) {
    return canale::Nome(cartellaDati, quale);
  }
  // The name the builds before the folder's identity gave the channel: a
  // copy listens on one of them too.
  static QByteArray NomeCanaleStorico(const QString& cartellaDati, int quale = 0) {
    return canale::NomeStorico(cartellaDati, quale);
  }
  // Where the build just before this one kept its lock of the folder for
  // this user (in the runtime and state folders, those that are there).
  static QStringList FileVecchiaRiserva(const QString& cartellaDati);

 private:
  // One lock: taken (into blocchi_), held by another (titolare_ says who: 0
  // when nobody this process can see), or not to be had (`motivo` says why).
  enum class Prova { Preso, Tenuto, Impossibile };
  decisione::Blocchi ProvaBlocchi();
  Prova ProvaCartella(QString* motivo);
  Prova ProvaFile(const QString& file, QString* motivo, QString* rimedio, bool* cartella);
  Prova ProvaVecchiaRiserva();
  // The decision, taken again when the copy asked has gone; a holder not on
  // the channel is looked for during `attesaMs` at most.
  Esito Decidi(int attesaMs);
  // The process to ask: the `quale`-th of the channel's names (this build's,
  // then the older builds').
  void Trovata(const canale::Voce& v, int quale);
  // Listens on the first free name of the channel, and one of the names the
  // earlier builds look at; false when, no lock to be had, a start of the
  // same moment took the name first (then Trovata).
  bool Occupa(const std::vector<canale::Voce>& voci, bool senzaBlocco);
  // The lock taken: the process number left in the file, if any, is
  // logged, and this one's written; the older builds' locks nobody holds are
  // taken away.
  void Tieni();
  void Chiudi();
  // The locks let go (the lock file emptied first).
  void Lascia();
  void SenzaBlocco();
  // The folder in use by the process `processo` (0: one out of sight), as
  // `stato` adds after naming it: MotivoSenzaBlocco and Rimedio.
  void InUsoDa(qint64 processo, const QString& stato);
  // Waits `ms` unless a request from outside to end comes: true then.
  bool Attendi(int ms);

  QString cartella_;
  // The channel's names, this build's then the older builds'.
  std::vector<canale::Indirizzo> nomi_;
  // The locks open and held while this copy holds the folder.
  struct Bloccato {
    int fd;
    bool file;        // Quintora.lock (else the folder)
    bool scrivibile;  // open to be written
  };
  std::vector<Bloccato> blocchi_;
  Esito esito_ = Esito::SenzaBlocco;
  qint64 altroProcesso_ = 0;
  // Where the process to ask listens, with what its answer is proved, and
  // whether it speaks this build's requests (an older build does not).
  QByteArray nomeAltro_, chiaveAltro_;
  bool altraVecchia_ = false;
  bool verificata_ = false;
  bool fermo_ = false;
  // Who held the lock at the last try that found it held (0: nobody this
  // process sees), and the process found holding it the time before (looked
  // at first).
  qint64 titolare_ = 0;
  qint64 titolarePrecedente_ = 0;
  QString motivo_, rimedio_, fileTenuto_;
  // Why the folder's own lock could not be used (empty when it could).
  QString motivoCartella_;
  bool soloCartella_ = false;
  bool perLaCartella_ = false;
  bool fuoriVista_ = false;
  bool preso_ = false;
  int interrompi_ = -1;
  bool interrotta_ = false;
  // The name of the channel this copy listens on (-1: none), with what
  // answers there.
  int canale_ = -1;
  std::unique_ptr<canale::Ascoltatore> ascoltatore_;
  QString canaleAltrui_;
};
