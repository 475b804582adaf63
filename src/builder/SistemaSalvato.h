#pragma once
// Saving a generated system, without any widget: the settings a system is
// made of, the one table of how SS01_SISTEMI stores its conditions (which the
// save, the restore into the builder and the printed summary share), the
// record made from them, the name proposed to the user, and the save itself
// (header and columns in one transaction), with the naming step handed in by
// the caller.

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "data/user/ColonneCompatte.h"
#include "Condizioni.h"
#include "RecordSet.h"
#include "data/user/SS01_SISTEMI.h"
#include "data/user/userDB.h"

namespace salvataggio {

// What a system is made of: the chosen numbers, the guarantee and the
// conditions, as the builder page held them for a run (or a restore).
struct ImpostazioniSistema {
  // The chosen numbers as the grid gives them: element 0 a placeholder 0, then
  // the numbers ascending (any 0 is skipped).
  QList<qint64> numeriSelezionati;
  // Row of the guarantee popup: 0 integral, 1..4 = G5..G2.
  qint64 idxGaranzia = 0;
  engine::Condizioni condizioni;
};

// Whether two sets of settings make the same system: the same numbers (in any
// order), the same guarantee and conditions that let the same columns through
// (engine::Condizioni::StesseColonne).
bool StessoSistema(const ImpostazioniSistema& a, const ImpostazioniSistema& b);
// Which of those three differ between two sets of settings.
struct Differenze {
  bool numeri = false;
  bool garanzia = false;
  bool condizioni = false;
  bool Nessuna() const { return !numeri && !garanzia && !condizioni; }
};
Differenze Confronta(const ImpostazioniSistema& a, const ImpostazioniSistema& b);

// ---- the conditions as SS01_SISTEMI stores them --------------------------------

// One column of SS01_SISTEMI that holds a condition setting: its field in
// the record and the field of engine::Condizioni it stores. A column holds a
// flag (0 or 1), a number, or numbers joined by "-" (a user group's).
struct ColonnaCondizione {
  const char* nome;                                     // "SS01_SOMMA_MIN_VAL"
  qint64 SS01_SISTEMI::*intero = nullptr;               // the record's field (flag and number)
  QString SS01_SISTEMI::*testo = nullptr;               // the record's field (numbers)
  bool engine::Condizioni::*flag = nullptr;
  qint64 engine::Condizioni::*numero = nullptr;
  QList<qint64> engine::Condizioni::*numeri = nullptr;
  // The values a number may take, as the builder's control for it keeps them.
  qint64 minimo = 0;
  qint64 massimo = 0;
};

// One condition of a saved system: the column that says whether it is on and
// the columns of its values, with the words that name it to the user.
struct CondizioneSalvata {
  const char* descrizione;  // in a message: "la condizione sulla somma"
  const char* didascalia;   // at the head of its line in the printed summary: "Somma: "
  ColonnaCondizione interruttore;
  std::vector<ColonnaCondizione> valori;  // in column order
};

// The 21 conditions in the column order of SS01_SISTEMI: sum, even/odd (its
// values the seven splits), least and greatest distance, the eleven number
// ranges, twins, the two fixed numbers and the three user groups.
const std::vector<CondizioneSalvata>& CondizioniSalvate();

// Writes every condition column of the record from the conditions, whatever
// their flags (an unticked condition keeps its values).
void ScriviCondizioni(const engine::Condizioni& c, SS01_SISTEMI& s);
// Whether some condition's flag column of the record holds 1 (the seven
// splits do not count): the record's ConCondizioni.
bool ConCondizioni(const SS01_SISTEMI& s);
// The record of one row of a SS01_SISTEMI record set, ConCondizioni included.
SS01_SISTEMI ToSS01(const RecordSet& rs, int row);

// The guarantee level of a row of the popup: 6, 5, 4, 3, 2 (0 outside 0..4).
qint64 GaranziaDel(qint64 idxGaranzia);

// The header of the system to save, dated `giorno`, with `totColonne` columns
// and no name yet; ConCondizioni as the record's flags say.
SS01_SISTEMI RecordSistema(const ImpostazioniSistema& imp, qint64 totColonne, const QDate& giorno);

// "<numbers>N - G<guarantee> - C<columns>", then " - Condizionato" when some
// condition is in use: "10N - G6 - C210".
QString NomeProposto(const SS01_SISTEMI& s);

// How a save ended.
struct EsitoSalvataggio {
  enum Stato { Annullato, Salvato, NonSalvato, Fermato };
  Stato stato = Annullato;
  qint64 id = -1;     // the new system's id when saved
  // Not saved because another program holds the file, found so before
  // anything was begun: nothing written, nothing waited; the same save can
  // be made once the file is free.
  bool tenuto = false;
  // What happened, in Italian, for the user (empty when cancelled); after a
  // failure it says that nothing was written and why.
  QString messaggio;
};

// Asks for the name (the proposal in, the confirmed name out; nullopt when the
// user cancels) and then writes the header and every column of `colonne`
// (SS02_NCOL = place + 1) in one transaction. On success the record's SS01_ID
// and SS01_NOME are set; on a cancel or a failure nothing is written.
using ChiediNome = std::function<std::optional<QString>(const QString& proposto)>;
EsitoSalvataggio Salva(SS01_SISTEMI& record, const ColonneCompatte& colonne, const ChiediNome& chiediNome, DbRef db = {});
// The writing alone, for a record already named: header and columns in one
// transaction, SS01_TOT_COLONNE set to the columns written. With `avanzamento`
// it can run on a worker thread (on a connection of its own) that tells how
// far it got and can be stopped: then it ends Fermato and writes nothing.
EsitoSalvataggio Scrivi(SS01_SISTEMI& record, const ColonneCompatte& colonne, DbRef db = {},
                        userDB::Avanzamento* avanzamento = nullptr);

}  // namespace salvataggio
