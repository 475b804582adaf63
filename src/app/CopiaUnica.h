#pragma once
// One copy of the program per data folder. The copy that starts first on a
// folder holds its lock file (Quintora.lock, made before any database is
// opened or any file copied there) as long as it runs, and listens on a
// local socket named after the folder and the user; a later start on that
// folder finds the lock held, asks that copy through the socket to bring its
// window forward, and ends. A lock left by a copy that ended without a word
// (SIGKILL, a crash, a power cut) never blocks: its process is gone, is
// another program, or ran before the last boot (QLockFile's checks), and in
// any case no longer keeps the file lock the holder has on it, so it is
// taken over. A copy on another data folder (another XDG_DATA_HOME) has
// another lock and another socket.
//
// The socket is in Linux's abstract namespace (nothing left on the disk by
// a copy killed), and each side checks that the other runs as the same user.

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>

class QLockFile;

class CopiaUnica {
 public:
  // The lock file in the data folder.
  static constexpr const char* kNomeBlocco = "Quintora.lock";
  // How long a later start waits for the copy that holds the folder to
  // answer (it may still be starting, its window's thread busy).
  static constexpr int kAttesaRispostaMs = 15000;

  enum class Esito {
    // This copy holds the folder.
    Prima,
    // Another copy, still running, holds it (AltroProcesso).
    AltraCopia,
    // No lock can be made there (a folder that cannot be written, a full
    // disk): the program runs without it, as it can.
    SenzaBlocco,
  };

  // For the data folder `cartellaDati` ("/" at the end), made when missing.
  explicit CopiaUnica(const QString& cartellaDati);
  ~CopiaUnica();
  CopiaUnica(const CopiaUnica&) = delete;
  CopiaUnica& operator=(const CopiaUnica&) = delete;

  // Takes the folder's lock, a lock left by a copy that ended without a
  // word taken over; holding it, listens for later starts (their requests
  // wait until Ascolta). Once.
  Esito Prendi();
  Esito Stato() const { return esito_; }
  // The process of the copy that holds the folder (AltraCopia), when its
  // lock says it; 0 otherwise.
  qint64 AltroProcesso() const { return altroProcesso_; }
  const QString& Cartella() const { return cartella_; }
  // The lock file's path.
  QString FileBlocco() const;

  // What the copy that holds the folder answered when asked to show its
  // window: shown (in front, or marked as wanting attention, as the desktop
  // allows), ending (it is closing: the folder is free soon), or nothing
  // (no answer within `attesaMs`: it may be stuck, or still starting).
  // Libera: it ended meanwhile, and this copy holds the folder now.
  enum class Risposta { Mostrata, InChiusura, Nessuna, Libera };
  Risposta ChiediDiMostrarsi(int attesaMs = kAttesaRispostaMs);
  // Waits up to `attesaMs` for the folder to be free (the copy that held it
  // ending), then holds it: true when it does.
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
  // true, or false when the program is ending. False when this copy does
  // not listen (it does not hold the folder, or the name was taken).
  bool Ascolta(QObject* owner, std::function<bool(const Richiesta&)> mostra);

  // The socket's name for a data folder: the same for every start of one
  // user on one folder, however the folder is written (a link, "..").
  static QByteArray NomeCanale(const QString& cartellaDati);

 private:
  void Apri();
  // Takes the folder's lock when no running copy holds it any more.
  bool PrendiSeLibero();

  QString cartella_;
  std::unique_ptr<QLockFile> blocco_;
  Esito esito_ = Esito::SenzaBlocco;
  qint64 altroProcesso_ = 0;
  bool preso_ = false;
  // The listening socket (-1: none).
  int ascolto_ = -1;
  QPointer<QSocketNotifier> notifier_;
};
