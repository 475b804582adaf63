#pragma once
// A print going on off the window's thread: the slips or the A4 summary of a
// saved system. The page-setup and print dialogs (and, for a large job, the
// question) have been answered on the window's thread; the job's pages are
// then drawn on a worker, and the summary reads its columns on a worker
// first, with a connection of its own to the user database. At most one
// print goes on at a time (mStampa::InCorso()).
//
// The page that started it follows it through Avanzata (every 100 ms),
// stops it with Ferma and learns its end through Finita. A job that ends
// complete says nothing; otherwise the player is told what it left: a PDF is
// kept only whole (a stopped job leaves no file of its own, and a file that
// had the chosen name stays as it was), while the pages a printer was given
// are printed and cannot be taken back from here.
//
// The object belongs to the application: it deletes itself once the job has
// ended, and FermaStampa stops and waits for a job still going on at the
// program's end.

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

#include "Compito.h"

class PrintSurface;
namespace userDB {
struct ColonneLette;
}

namespace mStampa {

class StampaInCorso : public QObject {
  Q_OBJECT
 public:
  enum class Fase { Lettura, Stampa };
  // Draws the job's pages on the surface, following `c`; false when stopped.
  using Disegno = std::function<bool(PrintSurface& g, Compito::Controllo& c)>;

  // The job titled `titolo` ("Stampa schedine"), on the surface the dialogs
  // gave; it becomes the print going on.
  StampaInCorso(const QString& titolo, std::unique_ptr<PrintSurface> g);
  ~StampaInCorso() override;

  const QString& Titolo() const { return titolo_; }
  Fase FaseCorrente() const { return fase_; }
  // Lettura: the columns read, of those the system's row gives; Stampa: the
  // pages drawn, of those the job makes.
  qint64 Fatte() const;
  qint64 Totale() const;
  // What a progress bar says: "Lettura delle colonne: 45%", "Stampa: pagina
  // 1.235 di 30.858".
  QString Testo() const;
  // Asks the job to stop: it ends with the pages it has drawn (see above).
  void Ferma();

  // The surface the job will draw on (nullptr once the drawing has started).
  PrintSurface* Superficie() { return g_.get(); }
  // Reads the columns of system `id` (`previste` by its row) from the
  // database file on a worker; then `poi` runs here with what was read, and
  // goes on with AvviaStampa or ends with Termina.
  void AvviaLettura(const QString& fileDatabase, qint64 id, qint64 previste,
                    std::function<void(const userDB::ColonneLette&)> poi);
  // Draws the job's `pagine` pages on a worker; at its end the player is
  // told what a stopped or failed job left, and the job is over.
  void AvviaStampa(qint64 pagine, Disegno disegno);
  // Ends the job here, with a message when `messaggio` is not empty; the
  // surface goes without printing anything more.
  void Termina(const QString& messaggio = {}, const QString& spiegazione = {});

 signals:
  // Every 100 ms while the job goes on.
  void Avanzata();
  // The job is over (InCorso() no longer gives it); its message follows.
  void Finita();

 private:
  struct Risultato {
    bool completa = false;  // every page drawn
    bool chiusa = true;     // handed to the printer, or the file in place
    QString errore;
    QString file;
    bool cEraGia = false;  // a file had the chosen name, and kept it
  };
  void FineStampa(const Risultato& r, qint64 fatte);

  QString titolo_;
  std::unique_ptr<PrintSurface> g_;
  Fase fase_ = Fase::Stampa;
  std::unique_ptr<Compito> compito_;
  QTimer timer_;
  // The reading's progress and its stop.
  std::atomic<qint64> lette_{0};
  std::atomic<bool> ferma_{false};
  qint64 previste_ = 0;
  qint64 pagine_ = 0;
  qint64 fatte_ = 0;  // pages drawn, once the drawing is over
};

// What a job that could not be printed says: the file not written (none: the
// printer that did not take it), `errore`, why, and whether a file that
// already had that name (`cEraGia`) kept its bytes.
QString NonRiuscita(const QString& file, const QString& errore, bool cEraGia);
// Whether a file has the name a PDF job was to take, once the job has ended
// without taking it: then it is the one that was there before, left as it was.
bool CEraGia(const QString& file);
// "1 pagina", "12 pagine", "1.049.158 pagine".
QString TestoPagine(qint64 n);

}  // namespace mStampa
