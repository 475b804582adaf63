/*
 * Turns the settings of a system into a database record, compares two sets of settings, and writes
 * a record with its columns. One table pairs record fields with condition fields through member
 * pointers; ScriviCondizioni and ConCondizioni both walk it, so a condition added there reaches
 * both. A save normally starts with RecordSistema, then Salva obtains the name and passes the
 * record to Scrivi. Both work on a copy and touch the caller's record only after success.
 */
#include "SistemaSalvato.h"

#include <algorithm>

#include <QFileInfo>

namespace salvataggio {

namespace {

QString Unisci(const QList<qint64>& numeri, QChar separatore, bool saltaZeri) {
  QString out;
  for (qint64 n : numeri) {
    // The zero is dropped before the separator is considered: 0, 5, 12 joined by a comma gives
    // "5,12", and "0,5,12" when saltaZeri is false.
    if (saltaZeri && n == 0) continue;
    if (!out.isEmpty()) out += separatore;
    out += QString::number(n);
  }
  return out;
}

// The chosen numbers without the placeholder, ascending.
QList<qint64> Scelti(const QList<qint64>& numeriSelezionati) {
  QList<qint64> out;
  for (qint64 n : numeriSelezionati)
    if (n != 0) out.append(n);
  // Sorting makes the comparison in Confronta independent of order: 0, 7, 3 and 3, 7 end up equal.
  // Repeated numbers stay, so they still make a difference.
  std::sort(out.begin(), out.end());
  return out;
}

using C = engine::Condizioni;
using S = SS01_SISTEMI;

// Each of these three builders sets exactly one of the pointers flag, numero and numeri, together
// with the record field of the matching type. ScriviCondizioni relies on this to tell the kinds
// apart.
constexpr ColonnaCondizione Flag(const char* nome, qint64 S::*campo, bool C::*flag) {
  return {nome, campo, nullptr, flag, nullptr, nullptr, 0, 1};
}
constexpr ColonnaCondizione Numero(const char* nome, qint64 S::*campo, qint64 C::*numero, qint64 minimo,
                                   qint64 massimo) {
  return {nome, campo, nullptr, nullptr, numero, nullptr, minimo, massimo};
}
constexpr ColonnaCondizione Numeri(const char* nome, QString S::*campo, QList<qint64> C::*numeri) {
  return {nome, nullptr, campo, nullptr, nullptr, numeri, 1, 90};
}

}  // namespace

bool StessoSistema(const ImpostazioniSistema& a, const ImpostazioniSistema& b) { return Confronta(a, b).Nessuna(); }

Differenze Confronta(const ImpostazioniSistema& a, const ImpostazioniSistema& b) {
  Differenze d;
  d.numeri = Scelti(a.numeriSelezionati) != Scelti(b.numeriSelezionati);
  d.garanzia = a.idxGaranzia != b.idxGaranzia;
  d.condizioni = !a.condizioni.StesseColonne(b.condizioni);
  return d;
}

// ---- the conditions as SS01_SISTEMI stores them --------------------------------

const std::vector<CondizioneSalvata>& CondizioniSalvate() {
// The column's identifier serves both as the text of nome and as the member pointer, so the two
// cannot drift apart.
#define QNT_FLAG(col, campo) Flag(#col, &S::col, &C::campo)
#define QNT_NUMERO(col, campo, minimo, massimo) Numero(#col, &S::col, &C::campo, minimo, massimo)
// The range is pasted into every identifier: 01_15 yields SS01_GRP_01_15 with bGrp01_15, and
// SS01_GRP_01_15_MIN with iGrp01_15_Min. A new range therefore needs fields named on this pattern
// in both structures.
#define QNT_INTERVALLO(r, testo)                                                                          \
  CondizioneSalvata {                                                                                     \
    "l'intervallo " testo, "Gruppo (" testo "): ", QNT_FLAG(SS01_GRP_##r, bGrp##r), {                     \
      QNT_NUMERO(SS01_GRP_##r##_MIN, iGrp##r##_Min, 0, 6), QNT_NUMERO(SS01_GRP_##r##_MAX, iGrp##r##_Max, 0, 6) \
    }                                                                                                     \
  }
// Besides its two limits a group has a text column for its numbers, which Numeri describes, so its
// name is spelled out as a string here.
#define QNT_GRUPPO(n)                                                                                     \
  CondizioneSalvata {                                                                                     \
    "il " #n "° gruppo di numeri", "Gruppo " #n " ", QNT_FLAG(SS01_GRUPPO##n, bGrpNum##n), {              \
      QNT_NUMERO(SS01_GRUPPO##n##_MIN, GrpNum##n##Min, 0, 6), QNT_NUMERO(SS01_GRUPPO##n##_MAX, GrpNum##n##Max, 0, 6), \
          Numeri("SS01_GRUPPO" #n "_NUMS", &S::SS01_GRUPPO##n##_NUMS, &C::GrpNums##n)                    \
    }                                                                                                     \
  }
  // Built once, at the first call; the reference handed out stays valid until the program ends.
  static const std::vector<CondizioneSalvata> condizioni = {
      {"la condizione sulla somma", "Somma: ", QNT_FLAG(SS01_SOMMA_MIN_MAX, bUsaSomme),
       {QNT_NUMERO(SS01_SOMMA_MIN_VAL, iSommaMin, 0, 999), QNT_NUMERO(SS01_SOMMA_MAX_VAL, iSommaMax, 0, 999)}},
      {"la condizione pari/dispari", "Pari/Disp.: ", QNT_FLAG(SS01_PARI_DISP, bUsaPariDispari),
       {QNT_FLAG(SS01_PARI_DISP_06, bUsaPariDisp06), QNT_FLAG(SS01_PARI_DISP_15, bUsaPariDisp15),
        QNT_FLAG(SS01_PARI_DISP_24, bUsaPariDisp24), QNT_FLAG(SS01_PARI_DISP_33, bUsaPariDisp33),
        QNT_FLAG(SS01_PARI_DISP_42, bUsaPariDisp42), QNT_FLAG(SS01_PARI_DISP_51, bUsaPariDisp51),
        QNT_FLAG(SS01_PARI_DISP_60, bUsaPariDisp60)}},
      {"la distanza minima", "Distanza Minima: ", QNT_FLAG(SS01_DISTANZA_MIN, bUsaDistMin),
       {QNT_NUMERO(SS01_DISTANZA_MIN_VAL, iDistanzaMin, 1, 16)}},
      {"la distanza massima", "Distanza Massima: ", QNT_FLAG(SS01_DISTANZA_MAX, bUsaDistMax),
       {QNT_NUMERO(SS01_DISTANZA_MAX_VAL, iDistanzaMax, 16, 84)}},
      QNT_INTERVALLO(01_15, "01-15"),
      QNT_INTERVALLO(16_30, "16-30"),
      QNT_INTERVALLO(31_45, "31-45"),
      QNT_INTERVALLO(46_60, "46-60"),
      QNT_INTERVALLO(61_75, "61-75"),
      QNT_INTERVALLO(76_90, "76-90"),
      QNT_INTERVALLO(01_30, "01-30"),
      QNT_INTERVALLO(31_60, "31-60"),
      QNT_INTERVALLO(61_90, "61-90"),
      QNT_INTERVALLO(01_45, "01-45"),
      QNT_INTERVALLO(46_90, "46-90"),
      {"la condizione sui gemelli", "Gemelli: ", QNT_FLAG(SS01_GEMELLI, bGemelli),
       {QNT_NUMERO(SS01_GEMELLI_MIN, iGemelliMin, 0, 8), QNT_NUMERO(SS01_GEMELLI_MAX, iGemelliMax, 0, 8)}},
      {"il numero fisso 1", "Fissa 1: ", QNT_FLAG(SS01_FISSA1, bUsaFissa1),
       {QNT_NUMERO(SS01_FISSA1_NUM, iFissaNum1, 1, 90)}},
      {"il numero fisso 2", "Fissa 2: ", QNT_FLAG(SS01_FISSA2, bUsaFissa2),
       {QNT_NUMERO(SS01_FISSA2_NUM, iFissaNum2, 1, 90)}},
      QNT_GRUPPO(1),
      QNT_GRUPPO(2),
      QNT_GRUPPO(3),
  };
#undef QNT_GRUPPO
#undef QNT_INTERVALLO
#undef QNT_NUMERO
#undef QNT_FLAG
  return condizioni;
}

void ScriviCondizioni(const engine::Condizioni& c, SS01_SISTEMI& s) {
  auto scrivi = [&c, &s](const ColonnaCondizione& col) {
    // The non-null pointer decides the kind, and numeri is what remains when the other two are
    // null. A group of 4, 8, 15 is stored as "4-8-15"; zeros are kept here, unlike in the list of
    // chosen numbers.
    if (col.flag) s.*col.intero = c.*col.flag ? 1 : 0;
    else if (col.numero) s.*col.intero = c.*col.numero;
    else s.*col.testo = Unisci(c.*col.numeri, u'-', false);
  };
  for (const CondizioneSalvata& cond : CondizioniSalvate()) {
    scrivi(cond.interruttore);
    // The values are written even when the switch is off, so that a restore can bring them back.
    for (const ColonnaCondizione& col : cond.valori) scrivi(col);
  }
}

bool ConCondizioni(const SS01_SISTEMI& s) {
  // Only the switch of each condition is looked at, and only 1 counts as on; any other stored
  // value reads as off.
  for (const CondizioneSalvata& cond : CondizioniSalvate())
    if (s.*cond.interruttore.intero == 1) return true;
  return false;
}

SS01_SISTEMI ToSS01(const RecordSet& rs, int row) {
  SS01_SISTEMI s = userDB::LeggiSS01(rs, row);
  // Derived from the flags, so it has to follow the reading of the row.
  s.ConCondizioni = ConCondizioni(s);
  return s;
}

// ---- the record of a save --------------------------------------------------------

qint64 GaranziaDel(qint64 idxGaranzia) { return idxGaranzia >= 0 && idxGaranzia <= 4 ? 6 - idxGaranzia : 0; }

SS01_SISTEMI RecordSistema(const ImpostazioniSistema& imp, qint64 totColonne, const QDate& giorno) {
  SS01_SISTEMI s;
  s.SS01_DATA = giorno;
  // Counted without the placeholder, in step with the text below: 0, 5, 12 gives 2 and "5,12".
  s.SS01_TOT_NUMERI = Scelti(imp.numeriSelezionati).size();
  s.SS01_NUMERI = Unisci(imp.numeriSelezionati, u',', true);
  s.SS01_IDX_GARANZIA = imp.idxGaranzia;
  // Row 2 of the popup gives level 4 out of 6; a row outside 0..4 leaves both guarantee fields at
  // 0.
  s.SS01_GARANZIA_DEL = GaranziaDel(imp.idxGaranzia);
  s.SS01_GARANZIA_CON = s.SS01_GARANZIA_DEL > 0 ? 6 : 0;
  s.SS01_TOT_COLONNE = totColonne;
  ScriviCondizioni(imp.condizioni, s);
  // Must come after ScriviCondizioni, which fills the flags it reads.
  s.ConCondizioni = ConCondizioni(s);
  return s;
}

QString NomeProposto(const SS01_SISTEMI& s) {
  QString nome = QString::number(s.SS01_TOT_NUMERI) + "N - G" + QString::number(s.SS01_GARANZIA_DEL) + " - C" +
                 QString::number(s.SS01_TOT_COLONNE);
  if (s.ConCondizioni) nome += QStringLiteral(" - Condizionato");
  return nome;
}

EsitoSalvataggio Salva(SS01_SISTEMI& record, const ColonneCompatte& colonne, const ChiediNome& chiediNome, DbRef db) {
  SS01_SISTEMI r = record;
  // The header always counts the columns that are written with it.
  r.SS01_TOT_COLONNE = colonne.Count();
  // Without a chiediNome function the save counts as cancelled, and the default result already
  // says Annullato with an empty message.
  const std::optional<QString> nome = chiediNome ? chiediNome(NomeProposto(r)) : std::nullopt;
  if (!nome) return EsitoSalvataggio();
  r.SS01_NOME = *nome;
  const EsitoSalvataggio esito = Scrivi(r, colonne, db);
  // After a failure the caller's record keeps its former name and count, so the same save can be
  // tried again.
  if (esito.stato == EsitoSalvataggio::Salvato) record = r;
  return esito;
}

EsitoSalvataggio Scrivi(SS01_SISTEMI& record, const ColonneCompatte& colonne, DbRef db, userDB::Avanzamento* avanzamento) {
  EsitoSalvataggio esito;
  SS01_SISTEMI r = record;
  r.SS01_TOT_COLONNE = colonne.Count();
  // Columns are converted one by one as the callback is asked for them, so no second full list is
  // built here. The lambda holds colonne by reference, which must therefore stay alive and
  // unchanged during the call, also on a worker thread.
  const userDB::EsitoScrittura e = userDB::SalvaSistema(
      r, colonne.Count(), [&colonne](qint64 i) { return colonne.ToClsColonna(i); }, db, avanzamento);
  // Tested before ok, so that a stop asked for by the user is reported as Fermato and not as a
  // failure.
  if (e.fermato) {
    esito.stato = EsitoSalvataggio::Fermato;
    esito.messaggio = QStringLiteral("Il salvataggio è stato fermato: il ") + userDB::NomeFile() +
                      QStringLiteral(" è rimasto com'era.");
    return esito;
  }
  if (!e.ok) {
    // The database's reason without the heading the caller shows anyway.
    QString causa = e.messaggio;
    const QString intestazione = QStringLiteral("Sistema non salvato: ");
    if (causa.startsWith(intestazione)) causa = causa.mid(intestazione.size());
    esito.stato = EsitoSalvataggio::NonSalvato;
    esito.tenuto = e.presa;
    // The file is said to be as it was only once it is (the cause then says
    // what to do), and only when there is one (none can "stay as it was").
    esito.messaggio = e.ripristinoIncompleto || !QFileInfo::exists(userDB::Resolve(db).DatabaseFile)
                          ? "Il sistema non è stato salvato. Causa: " + causa
                          : "Il sistema non è stato scritto nel " + userDB::NomeFile() +
                                ", che è rimasto com'era. Causa: " + causa;
    return esito;
  }
  esito.messaggio = e.messaggio;
  esito.stato = EsitoSalvataggio::Salvato;
  esito.id = e.id;
  // Reached only after a successful write: the stop and failure branches return earlier and leave
  // the caller's record as it was.
  record = r;
  return esito;
}

}  // namespace salvataggio
