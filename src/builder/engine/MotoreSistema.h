#pragma once
// The system generation engine of the builder page, without any widget: the
// matrix, integral, conditions and reduction stages, their shared state, their
// progress counters and the stop request.
//
// How the page drives a run (each stage on a worker thread, polled by its timer):
//   UI thread:  if (!motore.Avvia(richiesta)) show motore.UltimoEsito();
//   worker:     motore.EseguiMatrice();              // raises bFineElabMatrice
//   worker:     motore.EseguiIntegrali();            // raises bFineElabIntegrali
//   worker:     motore.EseguiCondizionate();         // raises bFineElabCondizionate
//   worker:     motore.EseguiRidotte();              // raises bFineElabRidotte
//   UI thread:  motore.UltimoEsito() once bFineElabRidotte is seen;
//               motore.Annulla() after a stop (bFerma), once the worker has ended.
// A stage that sees bFerma returns false within a few milliseconds without
// raising its end flag. Every other end (also an empty or refused result) raises
// the end flag, and UltimoEsito() tells what the run produced.
//
// Storage: the matrix and the integral system are never materialised. Column j
// of both is the j-th combination of six positions in lexicographic order
// (Combinatorics.h); the integral column holds the shuffled numbers at those
// positions, ascending. The conditioned system is one bit per integral column
// (nothing at all when no condition is on); the reduced system is a ColonneCompatte
// of six bytes per column.

#include "data/user/ColonneCompatte.h"
#include "Combinatorics.h"
#include "Condizioni.h"
#include "RandomSource.h"

#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

// The largest system the engine keeps: the integral system of 50 numbers. A run
// whose reduced system would hold more columns is refused, with the count.
inline constexpr qint64 kMaxColonneSistema = 15'890'700;

enum class StatoEsito {
  Completato,  // Ridotte holds the complete system
  Vuoto,       // no column passes the conditions: Ridotte is empty
  Fermato,     // stopped by the user: Ridotte is empty
  Rifiutato,   // refused (bad input or too large): Ridotte is empty
};

// The outcome of a run, with the texts of the page's message box (title
// "Elaborazione sistema").
struct EsitoElaborazione {
  StatoEsito stato = StatoEsito::Completato;
  QString messaggio;    // "Elaborazione terminata", "Elaborazione annullata", ...
  QString spiegazione;  // the explanation under it
  bool Completato() const { return stato == StatoEsito::Completato; }
};

// What a run is asked to do: taken on the UI thread when the run starts.
struct Richiesta {
  // The chosen numbers as the grid returns them: element 0 the placeholder 0,
  // then the numbers (1..90, all different).
  QList<qint64> numeriSelezionati;
  // The conditions, as the page copies them from its controls.
  Condizioni condizioni;
  // Row of the guarantee popup: 0 integral (guarantee 6), 1..4 = G5..G2.
  qint64 iGaranzia = 0;
  // The page's flag: true when the selection or a condition changed since the
  // last complete run. When false, the engine keeps the matrix, the integral
  // system (with its shuffle) and the conditioned system of that run and
  // computes the reduction alone, provided that run was complete and its numbers
  // and conditions are those given here; otherwise it rebuilds all the same.
  bool bSistemaDaRiElaborare = true;
  // A given shuffle (element 0 the placeholder 0, then the chosen numbers in the
  // order the shuffle leaves them) in place of a random one; for repeating a run.
  std::optional<QList<qint64>> numeriMescolati;
};

class MotoreSistema {
 public:
  MotoreSistema();
  // Replaces the random source of the shuffle (the system generator by default).
  void ImpostaRandom(std::shared_ptr<RandomSource> rnd);

  // ---- UI thread ----------------------------------------------------------
  // Starts a run: checks the request, stores bIsCondizionato, clears what the
  // run rebuilds (always Ridotte) and the end flags, and clears bFerma.
  // Refuses, with the reason, fewer than 6 numbers, numbers outside 1..90 or
  // repeated, a guarantee outside 0..4, a given shuffle that is not one of the
  // chosen numbers, and an integral system without conditions larger than
  // kMaxColonneSistema: it then returns false, UltimoEsito() holds the
  // reason, and the stages do nothing (they return false).
  bool Avvia(const Richiesta& richiesta);

  // After a stop, once the worker has ended: drops Ridotte and whatever the run
  // had rebuilt, so nothing of it can be shown or saved. The outcome becomes
  // Fermato. (Also right when the stop came after the last stage had ended.)
  void Annulla();

  // Fills Ridotte with the columns of a saved system (restore into the page),
  // each keeping its stored number. Columns that are not six different numbers
  // of 1..90 are left out; returns how many were left out.
  qint64 CaricaRidotte(const QList<ClsColonna>& colonne);
  // The same for columns already made a store (checked and sorted).
  void ImpostaRidotte(ColonneCompatte colonne);

  // ---- worker thread: the four stages --------------------------------------
  // Each returns true when its stage has ended and raised its end flag; false
  // when it stopped at bFerma (or when Avvia refused the run).
  bool EseguiMatrice();
  bool EseguiIntegrali();
  bool EseguiCondizionate();
  bool EseguiRidotte();

  // Avvia and the four stages in turn on the calling thread (driver, tests).
  EsitoElaborazione Elabora(const Richiesta& richiesta);

  // The outcome of the last run (meaningful once bFineElabRidotte is raised, or
  // after a refusal or a stop).
  EsitoElaborazione UltimoEsito() const;

  // ---- shared state, readable from any thread -----------------------------
  std::atomic<bool> bFerma{false};
  std::atomic<bool> bFineElabMatrice{false};
  std::atomic<bool> bFineElabIntegrali{false};
  std::atomic<bool> bFineElabCondizionate{false};
  std::atomic<bool> bFineElabRidotte{false};
  std::atomic<qint64> iCurrIntegr{0};          // integral columns done
  std::atomic<qint64> iCurrCond{0};            // integral columns examined by the filter
  std::atomic<qint64> iTotRowCondizionati{0};  // conditioned columns kept
  std::atomic<qint64> iCurrRid{0};             // conditioned columns taken by the reduction
  std::atomic<qint64> iTotRowRidotti{0};       // columns in Ridotte

  // Column counts for the page's labels.
  qint64 NumColonneMatrice() const { return nMatrice_.load(std::memory_order_relaxed); }
  qint64 NumColonneIntegrali() const { return nIntegrali_.load(std::memory_order_relaxed); }
  qint64 NumColonneCondizionate() const { return iTotRowCondizionati.load(std::memory_order_relaxed); }
  qint64 NumColonneRidotte() const { return iTotRowRidotti.load(std::memory_order_relaxed); }

  // ---- results: read once the stage that makes them has ended -------------
  bool bIsCondizionato() const { return bIsCondizionato_; }
  qint64 iGaranziaRidotto() const { return iGaranzia_; }
  // The guarantee level of an index of the popup: 6, 5, 4, 3, 2 (0 outside 0..4).
  static int LivelloGaranzia(qint64 iGaranzia);
  int NumeriScelti() const { return n_; }
  // Element 0 the placeholder 0, then the chosen numbers in shuffled order.
  const QList<qint64>& NumeriMescolati() const { return mescolati_; }

  // Column `indice` (0-based) of the matrix: six positions, ID = indice.
  ClsColonna ColonnaMatrice(qint64 indice) const;
  // Column `indice` (0-based) of the integral system: numbers ascending, ID = indice + 1.
  ClsColonna ColonnaIntegrale(qint64 indice) const;
  // Every conditioned column in order, with its ID (1, 2, ...).
  void PerOgniCondizionata(const std::function<void(qint64 id, const ColonnaCompatta&)>& fn) const;

  // The reduced system: seed columns first, then the kept columns; ID = place + 1
  // (a loaded saved system keeps its stored column numbers).
  // Empty unless the last run completed (or a saved system was loaded).
  const ColonneCompatte& Ridotte() const { return ridotte_; }
  ClsColonna ColonnaRidotta(qint64 indice) const { return ridotte_.ToClsColonna(indice); }
  QList<ClsColonna> RidotteComeClsColonne() const { return ridotte_.ToClsColonne(); }
  // How many of the first columns of Ridotte are seed columns.
  qint64 NumColonneSeme() const { return nSemi_; }

  // Bytes the engine held at the end of the last run (conditioned bits, reduced
  // system and cover index), for the memory budget.
  qint64 BytesHeld() const { return bytesHeld_; }

 private:
  bool Fermato() const { return bFerma.load(std::memory_order_relaxed); }
  void Fine(std::atomic<bool>& flag) { flag.store(true, std::memory_order_release); }
  void Invalida();
  ColonnaCompatta NumeriDi(const Posizioni& p) const {
    ColonnaCompatta s{mappa_[p[0]], mappa_[p[1]], mappa_[p[2]], mappa_[p[3]], mappa_[p[4]], mappa_[p[5]]};
    OrdinaSei(s);
    return s;
  }
  bool Condizionata(qint64 indice) const;

  std::shared_ptr<RandomSource> rnd_;

  // What the current run was asked.
  bool rifiutata_ = true;
  bool ricostruisci_ = true;
  QList<qint64> numeri_;  // the chosen numbers ascending, without the placeholder
  Condizioni condizioni_;
  std::optional<QList<qint64>> mescolatiDati_;
  qint64 iGaranzia_ = 0;
  bool bIsCondizionato_ = false;

  // Matrix and integral system (virtual: N and the shuffle).
  int n_ = 0;
  QList<qint64> mescolati_;
  std::array<quint8, kMaxNumeri + 1> mappa_{};  // position -> number
  std::atomic<qint64> nMatrice_{0};
  std::atomic<qint64> nIntegrali_{0};

  // Conditioned system: all integral columns, or those whose bit is set.
  bool condTutte_ = true;
  std::vector<quint64> condBits_;
  std::optional<QString> motivoVuoto_;

  // Which stages hold complete results that a later run may reuse.
  bool stadiValidi_ = false;
  QList<qint64> numeriValidi_;
  Condizioni condizioniValide_;

  ColonneCompatte ridotte_;
  qint64 nSemi_ = 0;
  qint64 bytesHeld_ = 0;
  EsitoElaborazione esito_;
};

}  // namespace engine
