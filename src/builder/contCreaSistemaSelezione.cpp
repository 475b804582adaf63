// The builder page's ways of choosing numbers besides clicks on the grid: the
// quick commands, random numbers, the pickers of archive numbers, the stored
// algorithms and the import from a text file.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>
#include <QVariantMap>

#include <algorithm>
#include <random>

#include "CustButton.h"
#include "Log.h"
#include "Motivi.h"
#include "Numbers90.h"
#include "Sql.h"
#include "algorithms/mRegole.h"
#include "contCreaSistema.h"
#include "data/archive/mDB.h"
#include "data/archive/mDB_Stats.h"
#include "data/user/AL01_ALGORITMI.h"
#include "data/user/userDB.h"
#include "mFunz.h"

namespace {

constexpr qint64 kDisabilitato = -1;
constexpr qint64 kSelezionato = 1;

}  // namespace

// ---- Quick commands ------------------------------------------------------------------

void contCreaSistema::cmdSelTutti_Action() {
  SegnaModifica();
  for (qint64 n = 1; n <= 90; ++n)
    if (oNumeri->Numeri[static_cast<size_t>(n)] != kDisabilitato) oNumeri->SelezionaNumero(n);
  AggiornaLabel();
}

void contCreaSistema::cmdSelAbilitati_Action() { cmdSelTutti_Action(); }

void contCreaSistema::cmdDeselAbilitati_Action() {
  SegnaModifica();
  for (qint64 n = 1; n <= 90; ++n)
    if (oNumeri->Numeri[static_cast<size_t>(n)] != kDisabilitato) oNumeri->DeselezionaNumero(n);
  AggiornaLabel();
}

void contCreaSistema::cmdInvertiSel_Action() {
  SegnaModifica();
  for (qint64 n = 1; n <= 90; ++n) InvertiNumero(n);
  AggiornaLabel();
}

void contCreaSistema::InvertiNumero(qint64 n) {
  const qint64 s = oNumeri->Numeri[static_cast<size_t>(n)];
  if (s == kSelezionato)
    oNumeri->DeselezionaNumero(n);
  else if (s != kDisabilitato)
    oNumeri->SelezionaNumero(n);
}

void contCreaSistema::cmdAbilitaTutti_Action() {
  SegnaModifica();
  for (qint64 n = 1; n <= 90; ++n)
    if (oNumeri->Numeri[static_cast<size_t>(n)] == kDisabilitato) oNumeri->DeselezionaNumero(n);
  AggiornaLabel();
}

void contCreaSistema::cmdDisabSel_Action() {
  SegnaModifica();
  for (qint64 n = 1; n <= 90; ++n)
    if (oNumeri->Numeri[static_cast<size_t>(n)] == kSelezionato) oNumeri->DisabilitaNumero(n);
  AggiornaLabel();
}

void contCreaSistema::cmdSelGemelli_Action() {
  SegnaModifica();
  for (qint64 n = 11; n <= 88; n += 11)
    if (oNumeri->Numeri[static_cast<size_t>(n)] != kDisabilitato) oNumeri->SelezionaNumero(n);
  AggiornaLabel();
}

void contCreaSistema::cmdNumeriCasuali_Action() {
  // 1000 draws of 1..90, shuffled 1 to 99 times; positions 1 to 30 are taken.
  std::vector<qint64> lista(1000);
  for (qint64& v : lista) v = mFunz::RandomNumber(1, 90);
  std::mt19937_64 generatore(QRandomGenerator::global()->generate64());
  const qint64 volte = mFunz::RandomNumber(1, 99);
  for (qint64 i = 0; i < volte; ++i) std::shuffle(lista.begin(), lista.end(), generatore);
  for (size_t pos = 1; pos <= 30; ++pos) {
    const qint64 n = lista[pos];
    if (oNumeri->Numeri[static_cast<size_t>(n)] != kDisabilitato) oNumeri->SelezionaNumero(n);
  }
  SegnaModifica();
  AggiornaLabel();
}

// ---- Pickers of archive numbers ----------------------------------------------------------

// "Inverti selezione" (kInvertiSelezione) does to the numbers of its list
// what "Inverti sel." does to the whole grid: each selected one becomes free,
// each free one selected, a disabled one stays as it is. A number the list
// holds twice (drawn in two of the last draws) is inverted once.
void contCreaSistema::ApplicaComando(qint64 comando, const QList<qint64>& numeri) {
  QSet<qint64> invertiti;
  for (qint64 n : numeri) {
    if (!Numbers90::IsNumero(n)) continue;
    switch (comando) {
      case mRegole::kSeleziona: oNumeri->SelezionaNumero(n); break;
      case mRegole::kDeseleziona: oNumeri->DeselezionaNumero(n); break;
      case mRegole::kDisabilita: oNumeri->DisabilitaNumero(n); break;
      case mRegole::kInvertiSelezione: {
        if (invertiti.contains(n)) break;
        invertiti.insert(n);
        InvertiNumero(n);
        break;
      }
      default: break;
    }
  }
}

namespace {

// A reading of the archive that failed on the page's handle: said to the
// player, who finds the numbers chosen as they were.
void NumeriNonLetti(const QString& titolo, const QString& messaggio, const QString& cosa) {
  const DbSQLite& db = mDB::Resolve();
  const QString perche = mDB::Occupato() ? mDB::MotivoOccupato() : motivo::Database(db.ErrorCode, db.ErrorMessage);
  mFunz::ShowDialog(titolo, messaggio,
                    motivo::ConDettaglio(cosa + QStringLiteral(" perché ") + perche +
                                             QStringLiteral(". I numeri scelti sono rimasti come erano."),
                                         mDB::Occupato() ? QString() : Sql::ErrorLine(db)),
                    false);
}

}  // namespace

void contCreaSistema::EseguiSelettore(QComboBox* cbo, QLineEdit* txt, int sorgente) {
  const qint64 n = mFunz::Val(txt->text());
  QList<qint64> numeri;
  std::optional<RecordSet> rs = sorgente == mRegole::kRitardatari ? mDB::GetRs_ST03_Ritardatari(n)
                                : sorgente == mRegole::kFrequenti ? mDB::GetRs_ST03_Frequenti(n)
                                                                  : mDB::GetRs_ESXX(n);
  // The numbers are read before the grid is touched: an archive that cannot
  // be read (another program holding it) leaves the numbers chosen, and the
  // player is told. No row (an empty archive) is nothing to apply.
  if (!rs && mDB::Resolve().Error) {
    const QLabel* riga = sorgente == mRegole::kRitardatari ? lblRitardatari
                         : sorgente == mRegole::kFrequenti ? lblFrequenti
                                                           : lblEstrazioni;
    NumeriNonLetti(riga->text(), QStringLiteral("Numeri non scelti"),
                   QStringLiteral("I numeri non sono stati letti dall'archivio"));
    return;
  }
  SegnaModifica();
  if (rs) {
    for (rs->MoveFirst(); !rs->AfterLastRow(); rs->MoveNext()) {
      if (sorgente != mRegole::kUltimeEstrazioni) {
        numeri.append(rs->Field(QStringLiteral("ST03_NUMBER")).IntegerValue());
      } else {
        for (int k = 1; k <= 6; ++k) numeri.append(rs->Field(QStringLiteral("ES01_NUM%1").arg(k)).IntegerValue());
      }
    }
  }
  ApplicaComando(cbo->currentIndex(), numeri);
  AggiornaLabel();
}

void contCreaSistema::cmdRitardatari_Action() {
  EseguiSelettore(cboRitardatari, txtRitardatari, mRegole::kRitardatari);
}
void contCreaSistema::cmdFrequenti_Action() { EseguiSelettore(cboFrequenti, txtFrequenti, mRegole::kFrequenti); }
void contCreaSistema::cmdEstrazioni_Action() {
  EseguiSelettore(cboEstrazioni, txtEstrazioni, mRegole::kUltimeEstrazioni);
}

// ---- Stored algorithms --------------------------------------------------------------------

std::optional<QList<qint64>> contCreaSistema::NumeriDellaRegola(qint64 tipo, qint64 dal, qint64 al) {
  using namespace mRegole;
  // A source of the archive gives an empty list both when it has nothing and
  // when it cannot be read: the handle's error tells them apart.
  auto lista = [](const mDB::NumberList& v) -> std::optional<QList<qint64>> {
    if (v.empty() && mDB::Resolve().Error) return std::nullopt;
    return QList<qint64>(v.begin(), v.end());
  };
  const qint64 da = std::max<qint64>(dal, 1);
  switch (tipo) {
    case kRitardatari:
    case kFrequenti: {
      // Ranking positions 1..90.
      const qint64 a = std::min<qint64>(al, 90);
      if (a < da) return QList<qint64>();
      return lista(tipo == kRitardatari ? mDB::GetRs_ST03_RitardatariDaA(da, a)
                                        : mDB::GetRs_ST03_FrequentiDaA(da, a));
    }
    case kUltimeEstrazioni:
    case kPosRitardoUltime:
    case kPosFrequenzaUltime: {
      // Draw positions from 1 (the newest); beyond the last draw there is nothing.
      if (al < da) return QList<qint64>();
      if (tipo == kUltimeEstrazioni) return lista(mDB::GetRs_UltimeEstrazioniDaA(da, al));
      if (tipo == kPosRitardoUltime) return lista(mDB::GetRs_UltimeEstrazioniPosRitardoDaA(da, al));
      return lista(mDB::GetRs_UltimeEstrazioniPosFrequenzaDaA(da, al));
    }
    case kGemelli: return QList<qint64>{11, 22, 33, 44, 55, 66, 77, 88};
    case kNumeriEsatti: {
      // The numbers from `dal` to `al` that the grid has.
      const qint64 a = std::min<qint64>(al, 90);
      QList<qint64> out;
      for (qint64 n = da; n <= a; ++n) out.append(n);
      return out;
    }
    case kDecadi: return QList<qint64>{10, 20, 30, 40, 50, 60, 70, 80, 90};
    default: return QList<qint64>();
  }
}

void contCreaSistema::cmdEseguiAlgoritmo_Action() {
  // With no algorithm chosen there is nothing to run: the grid stays as it
  // is. While the user database's opening waits, none is offered yet: said,
  // with when they come.
  const int riga = cboAlgoritmi->currentIndex();
  if (riga < 0) {
    // Held by another program, it is the hold's one message (or nothing
    // more, the hold said already).
    if (userDB::InAttesa())
      userDB::DiRifiuto(
          QStringLiteral("Esegui algoritmo"), QStringLiteral("Algoritmi non ancora letti"),
          (userDB::InControllo()
               ? "Il controllo del " + userDB::NomeFile() +
                     QStringLiteral(" è in corso: gli algoritmi compaiono appena finisce, e si possono applicare allora.")
               : "Il " + userDB::NomeFile() +
                     QStringLiteral(" è usato da un altro programma: gli algoritmi compaiono appena lo lascia libero.")) +
              QStringLiteral(" I numeri scelti sono rimasti come erano."));
    return;
  }
  const QVariantMap tag = cboAlgoritmi->itemData(riga, Qt::UserRole).toMap();
  bool ok = false;
  const qint64 id = tag.value(QStringLiteral("AL01_ID")).toLongLong(&ok);
  if (!ok) return;

  AL01_ALGORITMI algoritmo;
  algoritmo.AL01_ID = id;
  algoritmo.AL01_NOME = tag.value(QStringLiteral("AL01_NOME")).toString();
  algoritmo.AL01_DESCR = tag.value(QStringLiteral("AL01_DESCR")).toString();
  const QVariant data = tag.value(QStringLiteral("AL01_DATA"));
  if (data.isValid() && !data.isNull()) {
    const QDate d = data.typeId() == QMetaType::QDate ? data.toDate() : QDate::fromString(data.toString().left(10), Qt::ISODate);
    if (d.isValid()) algoritmo.AL01_DATA = d;
  }

  // Rules the file holds without all their columns are never applied.
  if (const QString perche = userDB::MotivoRegoleNonLeggibili(); !perche.isEmpty()) {
    mFunz::ShowDialog(QStringLiteral("Esegui algoritmo"), QStringLiteral("Regole non leggibili"),
                      QStringLiteral("L'algoritmo non è stato applicato perché ") + perche +
                          QStringLiteral(". I numeri scelti sono rimasti come erano."),
                      false);
    return;
  }
  // The rules are read before the grid is touched: rules that cannot be read
  // (the user database held by another program) leave the numbers chosen.
  userDB::RegoleLette lette = userDB::LeggiRegole(algoritmo);
  if (lette.fallita) {
    // Refused for another program's hold: the hold's one message, or nothing
    // more when it is said already; closed once the hold ends.
    userDB::DiRifiuto(QStringLiteral("Esegui algoritmo"), QStringLiteral("Algoritmo non eseguito"),
                      motivo::ConDettaglio(QStringLiteral("Le regole dell'algoritmo non sono state lette perché ") +
                                               userDB::Motivo() +
                                               QStringLiteral(". I numeri scelti sono rimasti come erano."),
                                           userDB::Dettaglio()));
    return;
  }
  // A stored value that is not what its column holds (a NULL kind, a text
  // range, a command outside the list) has no meaning to run: said, and the
  // numbers stay.
  if (const QString perche = lette.MotivoIlleggibili(); !perche.isEmpty()) {
    mFunz::ShowDialog(QStringLiteral("Esegui algoritmo"), QStringLiteral("Regole non leggibili"),
                      QStringLiteral("L'algoritmo non è stato applicato perché ") + perche +
                          QStringLiteral(". I numeri scelti sono rimasti come erano."),
                      false);
    return;
  }
  std::optional<RecordSet>& regole = lette.regole;
  // Every rule's numbers are read from the archive too before the grid is
  // cleared: one source that cannot be read leaves the numbers chosen.
  std::vector<std::pair<qint64, QList<qint64>>> passi;
  if (regole) {
    for (regole->MoveFirst(); !regole->AfterLastRow(); regole->MoveNext()) {
      std::optional<QList<qint64>> numeri =
          NumeriDellaRegola(regole->Field(QStringLiteral("AL02_TIPO")).IntegerValue(),
                            regole->Field(QStringLiteral("AL02_DAL")).IntegerValue(),
                            regole->Field(QStringLiteral("AL02_AL")).IntegerValue());
      if (!numeri) {
        NumeriNonLetti(QStringLiteral("Esegui algoritmo"), QStringLiteral("Algoritmo non eseguito"),
                       QStringLiteral("I numeri delle regole non sono stati letti dall'archivio"));
        return;
      }
      passi.emplace_back(regole->Field(QStringLiteral("AL02_COMANDO")).IntegerValue(), std::move(*numeri));
    }
  }
  SegnaModifica();
  cmdAzzera->Push();
  for (const auto& [comando, numeri] : passi) ApplicaComando(comando, numeri);
  AggiornaLabel();
}

// ---- Import from a text file --------------------------------------------------------------

void contCreaSistema::ImportaNumeriCSV() {
  QFileDialog dialogo(nullptr, QStringLiteral("Importa numeri da CSV"));
  dialogo.setWindowModality(Qt::ApplicationModal);
  dialogo.setFileMode(QFileDialog::ExistingFile);
  dialogo.setAcceptMode(QFileDialog::AcceptOpen);
  dialogo.setLabelText(QFileDialog::Accept, QStringLiteral("Importa da CSV"));
  dialogo.setNameFilters({QStringLiteral("Tutti i file (*)"), QStringLiteral("File CSV (*.csv)"),
                          QStringLiteral("File di testo (*.txt)")});
  if (dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty()) {
    ImportaNumeriDaFile(dialogo.selectedFiles().first());
    return;
  }
  AggiornaLabel();
}

bool contCreaSistema::ImportaNumeriDaFile(const QString& percorso) {
  QFile file(percorso);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    Log::Write("contCreaSistema.ImportaNumeriCSV - " + percorso + " - " + motivo::DelSistema(file.errorString()));
    mFunz::ShowDialog(QStringLiteral("Importa numeri da CSV"), QStringLiteral("Impossibile leggere il file."),
                      QStringLiteral("Il file \"%1\" non esiste o non si può aprire.")
                          .arg(QDir::toNativeSeparators(percorso)),
                      false);
    AggiornaLabel();
    return false;
  }
  QTextStream in(&file);
  const QString riga = in.readLine();
  // Numbers read from a file change the selection like any other command.
  SegnaModifica();
  for (const QString& voce : riga.split(u';')) {
    if (mFunz::ValDecimale(voce) == 0) continue;
    Log::Write("Numero: " + voce);
    const qint64 n = mFunz::Val(voce);
    if (!Numbers90::IsNumero(n)) {
      // Only numbers of the grid are selected; a 0 left by the truncation is no number either.
      if (n != 0) Log::Write("contCreaSistema.ImportaNumeriCSV - numero fuori da 1..90 saltato: " + voce);
      continue;
    }
    oNumeri->SelezionaNumero(n);
  }
  AggiornaLabel();
  return true;
}
