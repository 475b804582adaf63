/*
 * Runs one print job off the window's thread, as an optional reading of columns followed by the
 * drawing of the pages. Worker lambdas hand their result to a callback on this object, and that
 * callback starts the next phase or ends the job. Progress is polled: a 100 ms timer emits
 * Avanzata, and listeners then ask for Testo, Fatte or Totale. A stop request stays in ferma_, so
 * it also holds between the two phases. Endings pass through Termina, except at the program's end
 * or on direct deletion, where the destructor waits for the worker.
 */
#include "StampaInCorso.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <algorithm>

#include "Log.h"
#include "PrintSurface.h"
#include "data/user/LetturaColonne.h"
#include "mFunz.h"
#include "mStampa.h"

namespace mStampa {

namespace {

// How long the worker's reading waits for a lock another connection holds
// (a save being committed) before it tells that the file is held.
constexpr int kAttesaLetturaMs = 2000;

// The QPointer turns null by itself when the job is destroyed, so InCorso() cannot return a
// dangling pointer.
QPointer<StampaInCorso>& Corrente() {
  static QPointer<StampaInCorso> corrente;
  return corrente;
}

QString Numero(qint64 n) { return QLocale(QLocale::Italian, QLocale::Italy).toString(n); }

}  // namespace

QString TestoPagine(qint64 n) { return n == 1 ? QStringLiteral("1 pagina") : Numero(n) + QStringLiteral(" pagine"); }

StampaInCorso* InCorso() { return Corrente().data(); }

void FermaStampa() {
  StampaInCorso* s = InCorso();
  if (!s) return;
  Log::Write(QStringLiteral("mStampa - stampa fermata alla chiusura: ") + s->Titolo());
  // Cleared before the delete, so InCorso() already gives nothing while the destructor waits for
  // the worker.
  Corrente() = nullptr;
  // Its worker is asked to stop and waited for; what it drew is ended as for
  // a stop.
  delete s;
}

QString NonRiuscita(const QString& file, const QString& errore, bool cEraGia) {
  const QString why = errore.isEmpty() ? QStringLiteral("errore della stampa") : errore;
  if (!file.isEmpty())
    return QStringLiteral("Il file ") + QDir::toNativeSeparators(file) + QStringLiteral(" non è stato scritto: ") + why +
           (cEraGia ? QStringLiteral(". Il file che c'era già con quel nome è rimasto com'era.") : QStringLiteral("."));
  return QStringLiteral("La stampa non è stata mandata alla stampante: ") + why + QStringLiteral(".");
}

bool CEraGia(const QString& file) { return !file.isEmpty() && QFileInfo::exists(file); }

StampaInCorso::StampaInCorso(const QString& titolo, std::unique_ptr<PrintSurface> g)
    : QObject(QCoreApplication::instance()), titolo_(titolo), g_(std::move(g)) {
  // The static initializer runs once, so later jobs add no second connection; its context is the
  // application, which outlives the job that made it.
  static const bool allaFine = [] {
    // The program's end stops a print going on before the windows go.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { FermaStampa(); });
    return true;
  }();
  (void)allaFine;
  Corrente() = this;
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, &StampaInCorso::Avanzata);
}

StampaInCorso::~StampaInCorso() {
  if (Corrente() == this) Corrente() = nullptr;
  // The reading worker holds raw pointers to lette_ and ferma_. Both are declared after compito_
  // and would be destroyed before it, hence the explicit reset here.
  ferma_.store(true);
  // The worker stops and is waited for; the surface it drew on goes with it.
  compito_.reset();
}

qint64 StampaInCorso::Fatte() const {
  if (fase_ == Fase::Lettura) return lette_.load(std::memory_order_relaxed);
  return compito_ ? compito_->Fatto() : fatte_;
}

qint64 StampaInCorso::Totale() const { return fase_ == Fase::Lettura ? previste_ : pagine_; }

QString StampaInCorso::Testo() const {
  const qint64 fatte = Fatte();
  const qint64 totale = Totale();
  if (fase_ == Fase::Lettura) {
    // The row's count may be lower than what is read, so the percentage is capped: 450 of 1000
    // gives 45, 1200 of 1000 gives 100. An unknown total gives 0.
    const qint64 per100 = totale > 0 ? std::min<qint64>(100, fatte * 100 / totale) : 0;
    return QStringLiteral("Lettura delle colonne: %1%").arg(per100);
  }
  // Names the page being drawn: with 0 of 12 done it says 1, and with all 12 done it stays at 12.
  return QStringLiteral("Stampa: pagina %1 di %2").arg(Numero(std::min(fatte + 1, totale)), Numero(totale));
}

void StampaInCorso::Ferma() {
  ferma_.store(true);
  if (compito_) compito_->Ferma();
}

void StampaInCorso::AvviaLettura(const QString& fileDatabase, qint64 id, qint64 previste,
                                 std::function<void(const userDB::ColonneLette&)> poi) {
  fase_ = Fase::Lettura;
  previste_ = std::max<qint64>(previste, 0);
  lette_.store(0);
  compito_ = Compito::Avvia<userDB::ColonneLette>(
      this,
      [fileDatabase, id, previste = previste_, lette = &lette_, ferma = &ferma_](Compito::Controllo&) {
        return userDB::LeggiColonneDalFile(fileDatabase, id, previste, kAttesaLetturaMs, lette, ferma);
      },
      [this, poi = std::move(poi)](userDB::ColonneLette e) {
        // Released before poi runs, because poi may call AvviaStampa, which puts a new task in
        // compito_; a later reset would drop that one.
        compito_.reset();
        poi(e);
      });
  timer_.start();
  emit Avanzata();
}

void StampaInCorso::AvviaStampa(qint64 pagine, Disegno disegno) {
  fase_ = Fase::Stampa;
  pagine_ = pagine;
  fatte_ = 0;
  if (ferma_.load()) {
    // Stopped before the drawing began: nothing was drawn.
    Risultato r;
    r.chiusa = g_ ? g_->Chiudi(false) : true;
    r.file = g_ ? g_->File() : QString();
    r.cEraGia = CEraGia(r.file);
    FineStampa(r, 0);
    return;
  }
  // From here g_ is null and the worker's closure holds the surface, so Superficie() gives
  // nullptr.
  std::shared_ptr<PrintSurface> g(std::move(g_));
  compito_ = Compito::Avvia<Risultato>(
      this,
      [g, disegno = std::move(disegno), pagine](Compito::Controllo& c) mutable {
        c.Totale(pagine);
        Risultato r;
        r.completa = disegno(*g, c);
        // A stopped drawing passes false, which discards a PDF. Errore() and CEraGia are asked
        // only afterwards, since closing can fail and decides whether the name was taken.
        r.chiusa = g->Chiudi(r.completa);
        r.errore = g->Errore();
        r.file = g->File();
        if (!(r.completa && r.chiusa)) r.cEraGia = CEraGia(r.file);
        // The printer (its file, its connection to the queue) goes here, on
        // the thread that drew on it.
        g.reset();
        return r;
      },
      [this](Risultato r) {
        // The count is taken before the task that holds it goes.
        const qint64 fatte = compito_ ? compito_->Fatto() : 0;
        compito_.reset();
        FineStampa(r, fatte);
      });
  timer_.start();
  emit Avanzata();
}

void StampaInCorso::FineStampa(const Risultato& r, qint64 fatte) {
  fatte_ = fatte;
  if (r.completa && r.chiusa) {
    Termina();
    return;
  }
  // Tested before the stop: a job both stopped and failed is reported as failed, with its reason.
  if (!r.chiusa) {
    Log::Write(QStringLiteral("mStampa - stampa non riuscita: ") + r.errore);
    Termina(QStringLiteral("Stampa non riuscita"), NonRiuscita(r.file, r.errore, r.cEraGia));
    return;
  }
  const QString file = QDir::toNativeSeparators(r.file);
  Log::Write(QStringLiteral("mStampa - stampa fermata dopo %1 di %2 pagine").arg(fatte).arg(pagine_));
  const QString dopo = fatte == 0 ? QStringLiteral("La stampa è stata fermata prima della fine della prima pagina")
                                  : QStringLiteral("La stampa è stata fermata dopo ") + TestoPagine(fatte) +
                                        QStringLiteral(" di ") + Numero(pagine_);
  QString spiegazione;
  if (!file.isEmpty()) {
    spiegazione = dopo + QStringLiteral(": il file ") + file +
                  (r.cEraGia ? QStringLiteral(" non è stato scritto (il file che c'era già con quel nome è rimasto "
                                              "com'era).")
                             : QStringLiteral(" non è stato scritto."));
  } else if (fatte == 0) {
    spiegazione = dopo + QStringLiteral(": alla stampante non è stato mandato nulla.");
  } else {
    spiegazione = dopo + (fatte == 1 ? QStringLiteral(": alla stampante è stata mandata solo la prima pagina")
                                     : QStringLiteral(": alla stampante sono state mandate solo le prime ") +
                                           TestoPagine(fatte)) +
                  QStringLiteral(", le altre non verranno stampate. Le pagine già mandate non si possono richiamare "
                                 "dal programma.");
  }
  Termina(QStringLiteral("Stampa fermata"), spiegazione);
}

void StampaInCorso::Termina(const QString& messaggio, const QString& spiegazione) {
  timer_.stop();
  compito_.reset();
  // A surface never drawn on sends nothing.
  g_.reset();
  // Cleared before Finita, so a listener already finds InCorso() empty. Deletion is deferred
  // because callers are still inside this object's methods, and titolo_ is read below.
  if (Corrente() == this) Corrente() = nullptr;
  emit Finita();
  deleteLater();
  if (!messaggio.isEmpty()) mFunz::DiDaSolo(titolo_, messaggio, spiegazione);
}

}  // namespace mStampa
