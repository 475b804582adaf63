#include "SistemaSalvato.h"

#include <algorithm>

namespace salvataggio {

namespace {

qint64 Flag(bool b) { return b ? 1 : 0; }

QString Unisci(const QList<qint64>& numeri, QChar separatore, bool saltaZeri) {
  QString out;
  for (qint64 n : numeri) {
    if (saltaZeri && n == 0) continue;
    if (!out.isEmpty()) out += separatore;
    out += QString::number(n);
  }
  return out;
}

}  // namespace

ImpostazioniSistema Essenziali(const ImpostazioniSistema& imp) {
  ImpostazioniSistema e;
  for (qint64 n : imp.numeriSelezionati)
    if (n != 0) e.numeriSelezionati.append(n);
  std::sort(e.numeriSelezionati.begin(), e.numeriSelezionati.end());
  e.idxGaranzia = imp.idxGaranzia;
  if (imp.somme) {
    e.somme = true;
    e.sommaMin = imp.sommaMin;
    e.sommaMax = imp.sommaMax;
  }
  if (imp.pariDispari) {
    e.pariDispari = true;
    e.pariDisp = imp.pariDisp;
  }
  if (imp.distanzaMin) {
    e.distanzaMin = true;
    e.distanzaMinVal = imp.distanzaMinVal;
  }
  if (imp.distanzaMax) {
    e.distanzaMax = true;
    e.distanzaMaxVal = imp.distanzaMaxVal;
  }
  for (size_t i = 0; i < e.intervalli.size(); ++i)
    if (imp.intervalli[i].attivo) e.intervalli[i] = imp.intervalli[i];
  if (imp.gemelli) {
    e.gemelli = true;
    e.gemelliMin = imp.gemelliMin;
    e.gemelliMax = imp.gemelliMax;
  }
  if (imp.fissa1 && imp.fissa1Num > 0) {
    e.fissa1 = true;
    e.fissa1Num = imp.fissa1Num;
  }
  if (imp.fissa2 && imp.fissa2Num > 0) {
    e.fissa2 = true;
    e.fissa2Num = imp.fissa2Num;
  }
  for (size_t g = 0; g < e.gruppi.size(); ++g)
    if (imp.gruppi[g].attivo) e.gruppi[g] = imp.gruppi[g];
  return e;
}

bool StessoSistema(const ImpostazioniSistema& a, const ImpostazioniSistema& b) {
  return Essenziali(a) == Essenziali(b);
}

qint64 GaranziaDel(qint64 idxGaranzia) { return idxGaranzia >= 0 && idxGaranzia <= 4 ? 6 - idxGaranzia : 0; }

SS01_SISTEMI RecordSistema(const ImpostazioniSistema& imp, qint64 totColonne, const QDate& giorno) {
  SS01_SISTEMI s;
  s.SS01_DATA = giorno;
  s.ConCondizioni = false;

  qint64 scelti = 0;
  for (qint64 n : imp.numeriSelezionati)
    if (n != 0) ++scelti;
  s.SS01_TOT_NUMERI = scelti;
  s.SS01_NUMERI = Unisci(imp.numeriSelezionati, u',', true);

  s.SS01_IDX_GARANZIA = imp.idxGaranzia;
  s.SS01_GARANZIA_DEL = GaranziaDel(imp.idxGaranzia);
  s.SS01_GARANZIA_CON = s.SS01_GARANZIA_DEL > 0 ? 6 : 0;
  s.SS01_TOT_COLONNE = totColonne;

  // Every bound is kept, ticked or not; only the boxes below count as conditions.
  bool condizionato = false;
  auto conta = [&condizionato](bool attivo) {
    condizionato = condizionato || attivo;
    return Flag(attivo);
  };

  s.SS01_SOMMA_MIN_MAX = conta(imp.somme);
  s.SS01_SOMMA_MIN_VAL = imp.sommaMin;
  s.SS01_SOMMA_MAX_VAL = imp.sommaMax;
  s.SS01_PARI_DISP = conta(imp.pariDispari);
  qint64 SS01_SISTEMI::*const split[7] = {&SS01_SISTEMI::SS01_PARI_DISP_06, &SS01_SISTEMI::SS01_PARI_DISP_15,
                                          &SS01_SISTEMI::SS01_PARI_DISP_24, &SS01_SISTEMI::SS01_PARI_DISP_33,
                                          &SS01_SISTEMI::SS01_PARI_DISP_42, &SS01_SISTEMI::SS01_PARI_DISP_51,
                                          &SS01_SISTEMI::SS01_PARI_DISP_60};
  for (int i = 0; i < 7; ++i) s.*split[i] = Flag(imp.pariDisp[static_cast<size_t>(i)]);
  s.SS01_DISTANZA_MIN = conta(imp.distanzaMin);
  s.SS01_DISTANZA_MIN_VAL = imp.distanzaMinVal;
  s.SS01_DISTANZA_MAX = conta(imp.distanzaMax);
  s.SS01_DISTANZA_MAX_VAL = imp.distanzaMaxVal;

  struct CampiIntervallo {
    qint64 SS01_SISTEMI::*flag;
    qint64 SS01_SISTEMI::*minimo;
    qint64 SS01_SISTEMI::*massimo;
  };
#define QNT_RANGE(r) {&SS01_SISTEMI::SS01_GRP_##r, &SS01_SISTEMI::SS01_GRP_##r##_MIN, &SS01_SISTEMI::SS01_GRP_##r##_MAX}
  const CampiIntervallo intervalli[11] = {QNT_RANGE(01_15), QNT_RANGE(16_30), QNT_RANGE(31_45), QNT_RANGE(46_60),
                                          QNT_RANGE(61_75), QNT_RANGE(76_90), QNT_RANGE(01_30), QNT_RANGE(31_60),
                                          QNT_RANGE(61_90), QNT_RANGE(01_45), QNT_RANGE(46_90)};
#undef QNT_RANGE
  for (size_t i = 0; i < 11; ++i) {
    s.*intervalli[i].flag = conta(imp.intervalli[i].attivo);
    s.*intervalli[i].minimo = imp.intervalli[i].minimo;
    s.*intervalli[i].massimo = imp.intervalli[i].massimo;
  }

  s.SS01_GEMELLI = conta(imp.gemelli);
  s.SS01_GEMELLI_MIN = imp.gemelliMin;
  s.SS01_GEMELLI_MAX = imp.gemelliMax;
  s.SS01_FISSA1 = conta(imp.fissa1);
  s.SS01_FISSA1_NUM = imp.fissa1Num;
  s.SS01_FISSA2 = conta(imp.fissa2);
  s.SS01_FISSA2_NUM = imp.fissa2Num;

  struct CampiGruppo {
    qint64 SS01_SISTEMI::*flag;
    qint64 SS01_SISTEMI::*minimo;
    qint64 SS01_SISTEMI::*massimo;
    QString SS01_SISTEMI::*numeri;
  };
  const CampiGruppo gruppi[3] = {
      {&SS01_SISTEMI::SS01_GRUPPO1, &SS01_SISTEMI::SS01_GRUPPO1_MIN, &SS01_SISTEMI::SS01_GRUPPO1_MAX,
       &SS01_SISTEMI::SS01_GRUPPO1_NUMS},
      {&SS01_SISTEMI::SS01_GRUPPO2, &SS01_SISTEMI::SS01_GRUPPO2_MIN, &SS01_SISTEMI::SS01_GRUPPO2_MAX,
       &SS01_SISTEMI::SS01_GRUPPO2_NUMS},
      {&SS01_SISTEMI::SS01_GRUPPO3, &SS01_SISTEMI::SS01_GRUPPO3_MIN, &SS01_SISTEMI::SS01_GRUPPO3_MAX,
       &SS01_SISTEMI::SS01_GRUPPO3_NUMS},
  };
  for (size_t g = 0; g < 3; ++g) {
    const ImpostazioniSistema::Gruppo& gr = imp.gruppi[g];
    s.*gruppi[g].flag = conta(gr.attivo);
    s.*gruppi[g].minimo = gr.minimo;
    s.*gruppi[g].massimo = gr.massimo;
    s.*gruppi[g].numeri = Unisci(gr.numeri, u'-', false);
  }

  s.ConCondizioni = condizionato;
  return s;
}

QString NomeProposto(const SS01_SISTEMI& s) {
  QString nome = QString::number(s.SS01_TOT_NUMERI) + "N - G" + QString::number(s.SS01_GARANZIA_DEL) + " - C" +
                 QString::number(s.SS01_TOT_COLONNE);
  if (s.ConCondizioni) nome += QStringLiteral(" - Condizionato");
  return nome;
}

Esito Salva(SS01_SISTEMI& record, const engine::ColumnStore& colonne, const ChiediNome& chiediNome, DbSQLite* db) {
  SS01_SISTEMI r = record;
  // The header always counts the columns that are written with it.
  r.SS01_TOT_COLONNE = colonne.Count();
  const std::optional<QString> nome = chiediNome ? chiediNome(NomeProposto(r)) : std::nullopt;
  if (!nome) return Esito();
  r.SS01_NOME = *nome;
  const Esito esito = Scrivi(r, colonne, db);
  if (esito.stato == Esito::Salvato) record = r;
  return esito;
}

Esito Scrivi(SS01_SISTEMI& record, const engine::ColumnStore& colonne, DbSQLite* db,
             userDB::Avanzamento* avanzamento) {
  Esito esito;
  SS01_SISTEMI r = record;
  r.SS01_TOT_COLONNE = colonne.Count();
  const userDB::Esito e = userDB::SalvaSistema(
      r, colonne.Count(), [&colonne](qint64 i) { return colonne.ToClsColonna(i); }, db, avanzamento);
  if (e.Fermato) {
    esito.stato = Esito::Fermato;
    esito.messaggio = QStringLiteral("Il salvataggio è stato fermato: il database utente è rimasto com'era.");
    return esito;
  }
  if (!e.Ok) {
    // The database's reason without the heading the caller shows anyway.
    QString causa = e.Messaggio;
    const QString intestazione = QStringLiteral("Sistema non salvato: ");
    if (causa.startsWith(intestazione)) causa = causa.mid(intestazione.size());
    esito.stato = Esito::NonSalvato;
    esito.messaggio = "Il sistema non è stato scritto nel database utente, che è rimasto com'era. Causa: " + causa;
    return esito;
  }
  esito.messaggio = e.Messaggio;
  esito.stato = Esito::Salvato;
  esito.id = e.ID;
  record = r;
  return esito;
}

}  // namespace salvataggio
