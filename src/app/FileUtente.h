#pragma once
// The user database of the data folder from the start on, in one place: its
// opening (at once for a small file; after the window, once SQLite's check
// of the file off the window's thread has its verdict, for a large one or one
// whose last write did not end), the watch on another program's hold, a
// journal that cannot be rolled back, and the pages' commands that wait for
// any of them. The window only shows what it says: its signals give the
// state for the pages' notices, the messages for the player, the moment the
// pages may read the file, and what a close would leave unsaved.
//
// Order once the file opens: the commands that waited run first, in the
// order given, and the readings the program starts itself (the lists, the
// print settings) come only after them and after the writes they started,
// so that no command meets the program's own reading and is refused for it.
// A command also waits while a reading of the program's own holds the file
// (a system's columns).
//
// The watch looks at the held file every userDB::kRiprovaMs on a thread of
// its own, with no lock that keeps another program from reading; nothing of
// the file is opened, read or locked on the window's thread meanwhile.
//
// For the window's thread. The main window owns the one instance; it sets
// userDB's coordination (userDB::ConDatabaseAperto and the like) while it
// lives.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "AvvioDati.h"

class QTimer;

namespace avvio {

class FileUtente : public QObject {
  Q_OBJECT
 public:
  enum class Stato {
    // The opening is done: the file open, or not to be opened (damaged, not
    // a database, ...: the opening's messages said so).
    Aperto,
    // SQLite's check of the file runs, or waits for the window's first
    // paint: the opening follows its verdict.
    InControllo,
    // Another program holds the file: the opening follows once it is free.
    Tenuto,
    // A journal beside the file cannot be rolled back: the file is neither
    // read nor written until the program starts again (said once).
    GiornaleBloccato,
  };

  explicit FileUtente(QObject* parent = nullptr);
  ~FileUtente() override;

  // At start: the data folder's user database opened now, or its opening
  // left for after the window (Stato). The messages are the start's, to be
  // said over the painted window.
  QList<Messaggio> Apri(const QString& cartellaDati, const QString& cartellaSpedita);
  // The window has painted: a check left for after it may begin (it begins
  // kAttesaFinestraMs after Apri all the same).
  void FinestraDipinta();
  static constexpr int kAttesaFinestraMs = 2000;

  Stato StatoAttuale() const { return stato_; }
  // True while the opening, or the readings the program starts itself after
  // it, are still to come: a page opened now is read by them.
  bool InApertura() const { return stato_ == Stato::InControllo || letturePendenti_; }

  // A page that reads the file is shown: a file another program held is
  // looked at now (off the window's thread, waited for a moment) and, when
  // free, opened, after its check. True while the opening goes on (the page
  // is read when it is done: Aperto).
  bool Guarda();
  // A page's command (userDB::ConDatabaseAperto): at once, or once nothing
  // keeps it from working; true when it ran at once.
  bool Esegui(QObject* contesto, std::function<void()> comando, const QString& scrittura);
  // A list a hold kept from being read, the file open: read again once the
  // file is free (Libero, and `comando` for QuandoLibero).
  void RileggiQuandoLibero();
  void QuandoLibero(QObject* contesto, std::function<void()> comando);
  // A page's message on a hold (userDB::DiPresa): once for one hold.
  void DiPresa(const QString& titolo, const QString& messaggio, const QString& spiegazione);

  // What the commands that wait would write, as a question names it ("il
  // sistema \"Alfa\""), in their order.
  QStringList ScrittureInAttesa() const;
  // The commands that wait dropped, each written one said in the debug log
  // with `perche` (the program closes).
  void AbbandonaComandi(const QString& perche);
  // While held, no command that waits runs (a question of the close is
  // open); let go, they run if they may.
  void Trattieni(bool trattieni);
  // True while a command waits or a write of the program's runs.
  bool ComandiInCorso() const;

  // Everything ends at once: the check interrupted, the watch stopped, the
  // commands that wait dropped. What no interruption ends (the rollback of a
  // large journal) is left to run out (avvio::LavoriLasciati).
  void Ferma();

 signals:
  // The state changed (the pages' notices follow it).
  void StatoCambiato();
  // What the opening found, or a journal that cannot be rolled back, to be
  // said to the player.
  void DaDire(const QList<avvio::Messaggio>& messaggi);
  // The file opened after the start: the pages read what they show.
  void Aperto();
  // A hold that kept lists from being read, the file open, has ended.
  void Libero();
  // The message said of a hold is no longer so: closed if shown, dropped if
  // still to be said.
  void PresaFinita(const QString& messaggio);
  // No command waits and no write of the program's runs any more.
  void ComandiFiniti();

 private:
  struct Comando {
    QPointer<QObject> contesto;
    std::function<void()> comando;
    QString scrittura;
    quint64 id = 0;
  };
  class Sentinella;

  void Tick();
  // Begins SQLite's check of the file (true), or takes its verdict on the
  // file unchanged since (false); a journal it may not roll back blocks it.
  bool AvviaControllo();
  void FinisciApertura();
  void Blocca(const Messaggio& messaggio, bool dire);
  void Tieni(bool perScrittura);
  void Riapri();
  void Risposta(bool tenuto, quint64 sguardo);
  void GestisciRisposta(bool tenuto);
  // Asks the watch to look now and waits at most `attesaMs` for its answer
  // (handled then, here).
  void SondaOra(int attesaMs);
  void EseguiCoda();
  void DopoComandi();
  void FinePresa();
  void Avanza();

  Stato stato_ = Stato::Aperto;
  QString cartellaDati_, cartellaSpedita_, percorso_;
  // The last opening found the file held (a new one that does too is not
  // logged again).
  bool tenutoPrima_ = false;
  bool finestraDipinta_ = false;
  bool controlloIniziato_ = false;
  QElapsedTimer dallApertura_;
  QTimer* tmr_ = nullptr;
  QList<Comando> coda_;
  bool eseguendo_ = false;
  bool trattenuto_ = false;
  bool letturePendenti_ = false;
  bool listeDaRileggere_ = false;
  QList<Comando> quandoLibero_;
  bool presaDetta_ = false;
  QString messaggioPresa_;
  quint64 ultimaGestita_ = 0;
  quint64 ultimoComando_ = 0;
  // Ferma has ended everything: nothing more is started.
  bool fermato_ = false;
  std::shared_ptr<Sentinella> sentinella_;
};

}  // namespace avvio
