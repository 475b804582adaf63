// Loading the selected saved system back into the builder page: its numbers,
// guarantee, every condition, the three user groups (read here from the saved
// record) and its columns (with their stored column numbers, as the page read
// them when the system was selected), handed to the builder
// (contCreaSistema::CaricaSistema), which puts them on its own controls so
// that their handlers do what a user's clicks would do. A large system's
// columns are checked and sorted for the builder on a worker first.
//
// What cannot be read is left out and told in one message: numbers outside
// 1..90, a guarantee that does not exist, invalid columns, and a condition
// that is on but lacks one of its values (a missing column, or an empty one)
// is put back to its default rather than run with an empty bound. A system
// loaded in part is shown in the builder but cannot be saved again as it is:
// its settings no longer describe its columns.

#include <QSet>
#include <QTimer>

#include "ColumnStore.h"
#include "VerificaColonne.h"
#include "SistemaSalvato.h"
#include "builder/contCreaSistema.h"
#include "contSistemiSalvati.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

namespace {

const QString kTitolo = QStringLiteral("Crea sistema da qui...");

// The saved record as the restore reads it: a NULL reads as 0 or as the empty
// text; a column the record lacks reads the same, and Has() tells it apart.
class Record {
 public:
  explicit Record(RowRecord r) : r_(std::move(r)) {}
  bool Has(const QString& column) const { return r_.Field(column).Exists(); }
  bool IsNull(const QString& column) const { return r_.Field(column).IsNull(); }
  qint64 Int(const QString& column) const { return r_.Field(column).IntegerValue(); }
  // A condition is on only when its flag holds exactly 1.
  bool On(const QString& column) const { return Int(column) == 1; }
  QString String(const QString& column) const { return r_.Field(column).StringValue(); }

 private:
  RowRecord r_;
};

// The columns that user databases of older versions lack (the conditions they
// did not have yet): a record without one of those flags had the condition off.
bool ColonnaDiVersioneSuccessiva(const QString& column) {
  static const QSet<QString> nomi = [] {
    QSet<QString> s;
    for (const userDB::ColonnaAggiunta& c : userDB::ColonneAggiunteSS01()) s.insert(QString::fromLatin1(c.Nome));
    return s;
  }();
  return nomi.contains(column.toUpper());
}

// The numbers of a text joined by `separator`, each item read for the number
// at its start; those outside 1..90 are left out and counted in *scartati.
QList<qint64> Numeri(const QString& testo, QChar separator, qint64* scartati) {
  QList<qint64> out;
  if (testo.isEmpty()) return out;
  for (const QString& pezzo : testo.split(separator)) {
    const qint64 n = verifica::LeggiNumero(pezzo);
    if (n >= 1 && n <= 90) out.append(n);
    else ++*scartati;
  }
  return out;
}

// The restore's reading of the record, with what it had to leave out.
class Lettura {
 public:
  explicit Lettura(const Record& rec) : rec_(rec) {}

  // Whether a condition can be put back on: its flag is 1 and every value it
  // needs is there. A condition that cannot is reset (the caller leaves its
  // box off) and told: "<nome> (manca SS01_X)" or "(SS01_X vuota)".
  // `numerici` need a value (an empty one would be read as 0); `testi` only
  // need to exist.
  bool Attiva(const QString& nome, const QString& flag, const QStringList& numerici,
              const QStringList& testi = {}) {
    if (!rec_.Has(flag)) {
      if (!ColonnaDiVersioneSuccessiva(flag)) Lascia(nome + QStringLiteral(" (manca ") + flag + ")");
      return false;
    }
    if (!rec_.On(flag)) return false;
    for (const QString& c : numerici + testi) {
      if (!rec_.Has(c)) return Lascia(nome + QStringLiteral(" (manca ") + c + ")");
      if (numerici.contains(c) && rec_.IsNull(c)) return Lascia(nome + " (" + c + QStringLiteral(" vuota)"));
    }
    return true;
  }

  bool Lascia(const QString& cosa) {
    lasciati << cosa;
    return false;
  }

  QStringList lasciati;

 private:
  const Record& rec_;
};

// The conditions of the record, by the saved-systems table of the builder:
// each one that can be read whole is on with its values; the others stay off
// with their defaults (the reason told through `lettura`). The numbers of a
// user group outside 1..90 are left out and counted in *scartati.
engine::Condizioni LeggiCondizioni(const Record& rec, Lettura& lettura, qint64* scartati) {
  engine::Condizioni c;
  for (const salvataggio::CondizioneSalvata& cond : salvataggio::CondizioniSalvate()) {
    QStringList numerici, testi;
    for (const salvataggio::ColonnaCondizione& col : cond.valori)
      (col.numero ? numerici : testi) << QString::fromLatin1(col.nome);
    if (!lettura.Attiva(QString::fromUtf8(cond.descrizione), QString::fromLatin1(cond.interruttore.nome), numerici,
                        testi))
      continue;
    c.*cond.interruttore.flag = true;
    for (const salvataggio::ColonnaCondizione& col : cond.valori) {
      const QString nome = QString::fromLatin1(col.nome);
      if (col.flag) c.*col.flag = rec.On(nome);
      else if (col.numero) c.*col.numero = rec.Int(nome);
      else c.*col.numeri = Numeri(rec.String(nome), u'-', scartati);
    }
  }
  return c;
}

}  // namespace

void contSistemiSalvati::CaricaSistemaInCreaSistemi() {
  if (!ParentWindow || !ParentWindow->cntCreaSist) return;
  contCreaSistema* b = ParentWindow->cntCreaSist;
  if (b->ElaborazioneInCorso()) {
    mFunz::ShowDialog(kTitolo, QStringLiteral("Elaborazione in corso"),
                      QStringLiteral("Il costruttore sta elaborando un sistema: fermalo o attendi la fine "
                                     "dell'elaborazione, poi carica di nuovo il sistema salvato."),
                      false);
    return;
  }
  if (b->SalvataggioInCorso()) {
    mFunz::ShowDialog(kTitolo, QStringLiteral("Salvataggio in corso"),
                      QStringLiteral("Il costruttore sta salvando un sistema: attendi la fine del salvataggio, "
                                     "poi carica di nuovo il sistema salvato."),
                      false);
    return;
  }
  if (ripristino_) {
    mFunz::ShowDialog(kTitolo, QStringLiteral("Caricamento in corso"),
                      QStringLiteral("Un sistema salvato sta già passando al costruttore: attendi un momento."),
                      false);
    return;
  }

  const int row = grdSistemi->ListIndex();
  if (row == -1) {
    // The builder cleared: every number free, the conditions at their defaults.
    b->Svuota();
    return;
  }
  // The columns come from the page, as read when the system was selected:
  // none is loaded while they are read, nor when they cannot be read.
  if (!ColonneDisponibili(kTitolo)) return;
  const Record rec(grdSistemi->RowTag(row));
  Lettura lettura(rec);
  qint64 numeriScartati = 0;
  salvataggio::ImpostazioniSistema imp;

  // Numbers.
  const QString colonnaNumeri = QStringLiteral("SS01_NUMERI");
  if (!rec.Has(colonnaNumeri)) lettura.Lascia(QStringLiteral("i numeri del sistema (manca SS01_NUMERI)"));
  imp.numeriSelezionati = Numeri(rec.String(colonnaNumeri), u',', &numeriScartati);

  // Guarantee: one the builder's menu lacks leaves the builder's as it is.
  const QString colonnaGaranzia = QStringLiteral("SS01_IDX_GARANZIA");
  const qint64 garanzia = rec.Int(colonnaGaranzia);
  const bool garanziaPresente = rec.Has(colonnaGaranzia);
  const bool garanziaValida = garanziaPresente && garanzia >= 0 && garanzia <= 4;
  imp.idxGaranzia = garanziaValida ? garanzia : -1;
  if (!garanziaPresente) lettura.Lascia(QStringLiteral("la garanzia (manca SS01_IDX_GARANZIA)"));

  // The conditions and the three user groups.
  imp.condizioni = LeggiCondizioni(rec, lettura, &numeriScartati);

  QStringList what;
  if (numeriScartati == 1) what << QStringLiteral("1 numero fuori da 1..90");
  else if (numeriScartati > 1) what << QStringLiteral("%1 numeri fuori da 1..90").arg(numeriScartati);
  if (garanziaPresente && !garanziaValida) what << QStringLiteral("la garanzia (%1)").arg(garanzia);
  what << lettura.lasciati;

  // The builder takes the system as a user would set it, with its columns
  // checked and sorted into its own store.
  struct Pronte {
    engine::ColumnStore colonne;
    std::optional<engine::ColumnStore> vista;
    qint64 scartate = 0;
  };
  auto pronte = std::make_shared<Pronte>();
  const std::shared_ptr<const ColonneCompatte> blocco =
      stato_.Ridotte.Blocco() ? stato_.Ridotte.Blocco() : std::make_shared<const ColonneCompatte>();
  auto prepara = [blocco, pronte] {
    pronte->colonne = engine::ColumnStore::FromColonne(
        blocco->Count(), [&blocco](qint64 i) { return blocco->At(i); }, &pronte->scartate);
    // The result grid's own copy, made here too rather than on the window's thread.
    pronte->vista = pronte->colonne;
  };
  auto consegna = [this, b, imp, what, pronte] {
    const std::optional<QStringList> lasciati =
        b->CaricaSistema(imp, std::move(pronte->colonne), pronte->scartate, what, std::move(pronte->vista));
    if (!lasciati) {
      mFunz::ShowDialog(kTitolo, QStringLiteral("Costruttore occupato"),
                        QStringLiteral("Il costruttore ha iniziato un'elaborazione o un salvataggio: il sistema "
                                       "salvato non è stato caricato. Caricalo di nuovo alla fine."),
                        false);
      return;
    }
    if (ParentWindow) ParentWindow->MostraCreaSistema();
    if (!lasciati->isEmpty()) {
      mFunz::ShowDialog(kTitolo, QStringLiteral("Sistema caricato in parte"),
                        QStringLiteral("Il sistema salvato contiene dati non validi o mancanti, che non sono stati "
                                       "caricati (le condizioni che ne dipendono sono azzerate): ") +
                            lasciati->join(QStringLiteral(", ")) + QStringLiteral("."),
                        false);
    }
  };
  if (blocco->Count() <= kColonneSubito) {
    prepara();
    consegna();
    return;
  }
  // Millions of columns are checked and sorted on a worker; the builder takes
  // them when they are ready.
  ripristino_ = std::make_unique<Lavoro>();
  ripristino_->fine = consegna;
  ripristino_->thread = std::thread([prepara, l = ripristino_.get()] {
    prepara();
    l->finito.store(true, std::memory_order_release);
  });
  stato_.ripristino = true;
  tmrLavori->start();
}
