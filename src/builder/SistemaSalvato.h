#pragma once
// Saving a generated system, without any widget: the settings of the builder
// page as plain values, the SS01_SISTEMI record made from them, the name
// proposed to the user, and the save itself (header and columns in one
// transaction), with the naming step handed in by the caller.

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "ColumnStore.h"
#include "data/user/SS01_SISTEMI.h"
#include "data/user/userDB.h"

class DbSQLite;

namespace salvataggio {

// The settings of the builder page when "Salva sistema" is pressed. Numbers of
// fields are already read from their texts; a flag is a ticked box.
struct ImpostazioniSistema {
  // The chosen numbers as the grid gives them: element 0 a placeholder 0, then
  // the numbers ascending (any 0 is skipped).
  QList<qint64> numeriSelezionati;
  // Row of the guarantee popup: 0 integral, 1..4 = G5..G2.
  qint64 idxGaranzia = 0;

  bool somme = false;
  qint64 sommaMin = 0, sommaMax = 0;
  bool pariDispari = false;
  // The seven splits 0-6, 1-5, 2-4, 3-3, 4-2, 5-1, 6-0.
  std::array<bool, 7> pariDisp{};
  bool distanzaMin = false;
  qint64 distanzaMinVal = 0;
  bool distanzaMax = false;
  qint64 distanzaMaxVal = 0;

  struct Intervallo {
    bool attivo = false;
    qint64 minimo = 0, massimo = 0;
    bool operator==(const Intervallo&) const = default;
  };
  // 1-15, 16-30, 31-45, 46-60, 61-75, 76-90, 1-30, 31-60, 61-90, 1-45, 46-90.
  std::array<Intervallo, 11> intervalli{};

  bool gemelli = false;
  qint64 gemelliMin = 0, gemelliMax = 0;
  bool fissa1 = false;
  qint64 fissa1Num = 0;
  bool fissa2 = false;
  qint64 fissa2Num = 0;

  struct Gruppo {
    bool attivo = false;
    qint64 minimo = 0, massimo = 0;
    QList<qint64> numeri;  // in the order the page keeps them
    bool operator==(const Gruppo&) const = default;
  };
  std::array<Gruppo, 3> gruppi{};

  bool operator==(const ImpostazioniSistema&) const = default;
};

// What of the settings makes the columns: the chosen numbers (ascending, no
// placeholder), the guarantee, and every condition that is on with its bounds.
// What an unticked condition keeps (bounds, splits, a group's numbers) is left
// out, and a fixed number counts only when its box is ticked over a number
// above 0 (as a run reads it).
ImpostazioniSistema Essenziali(const ImpostazioniSistema& imp);
// Whether two sets of settings make the same system.
bool StessoSistema(const ImpostazioniSistema& a, const ImpostazioniSistema& b);

// The guarantee level of a row of the popup: 6, 5, 4, 3, 2 (0 outside 0..4).
qint64 GaranziaDel(qint64 idxGaranzia);

// The header of the system to save, dated `giorno`, with `totColonne` columns
// and no name yet. ConCondizioni is true when a condition box other than the
// seven splits is ticked.
SS01_SISTEMI RecordSistema(const ImpostazioniSistema& imp, qint64 totColonne, const QDate& giorno);

// "<numbers>N - G<guarantee> - C<columns>", then " - Condizionato" when some
// condition is in use: "10N - G6 - C210".
QString NomeProposto(const SS01_SISTEMI& s);

// How a save ended.
struct Esito {
  enum Stato { Annullato, Salvato, NonSalvato, Fermato };
  Stato stato = Annullato;
  qint64 id = -1;     // the new system's id when saved
  // What happened, in Italian, for the user (empty when cancelled); after a
  // failure it says that nothing was written and why.
  QString messaggio;
};

// Asks for the name (the proposal in, the confirmed name out; nullopt when the
// user cancels) and then writes the header and every column of `colonne`
// (SS02_NCOL = place + 1) in one transaction. On success the record's SS01_ID
// and SS01_NOME are set; on a cancel or a failure nothing is written.
using ChiediNome = std::function<std::optional<QString>(const QString& proposto)>;
Esito Salva(SS01_SISTEMI& record, const engine::ColumnStore& colonne, const ChiediNome& chiediNome,
            DbSQLite* db = nullptr);
// The writing alone, for a record already named: header and columns in one
// transaction, SS01_TOT_COLONNE set to the columns written. With `avanzamento`
// it can run on a worker thread (on a connection of its own) that tells how
// far it got and can be stopped: then it ends Fermato and writes nothing.
Esito Scrivi(SS01_SISTEMI& record, const engine::ColumnStore& colonne, DbSQLite* db = nullptr,
             userDB::Avanzamento* avanzamento = nullptr);

}  // namespace salvataggio
