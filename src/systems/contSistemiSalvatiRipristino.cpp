// Loading the selected saved system back into the builder page: its numbers,
// guarantee, every condition, the three user groups (read here from the saved
// record) and its columns (with their stored column numbers, as the page read
// them when the system was selected), handed to the builder
// (contCreaSistema::CaricaSistema), which puts them on its own controls so
// that their handlers do what a user's clicks would do. A large system's
// columns are checked and sorted for the builder on a worker first.
//
// The record is read as the save writes it, and nothing odd in it passes
// unsaid. A value out of the range its control keeps is brought into that
// range (a sum into 0..999, a range bound into 0..6, a fixed number into
// 1..90, ...), a fraction loses it, and the change is told. Numbers outside
// 1..90, a guarantee that does not exist (the integral one is shown), invalid
// columns, and a condition that is on but lacks one of its values (a missing
// column, an empty one, or one that holds no number) are left out or put back
// to their default, and told. All of it in one message; a system loaded in
// part is shown in the builder but cannot be saved again as it is: its
// settings no longer describe its columns.

#include <QLocale>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

#include "data/user/ColonneCompatte.h"
#include "VerificaColonne.h"
#include "SistemaSalvato.h"
#include "Compito.h"
#include "builder/contCreaSistema.h"
#include "contSistemiSalvati.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "ui/main/wMain.h"

namespace {

const QString kTitolo = QStringLiteral("Crea sistema da qui...");

// A stored value read as a whole number: the value, whether a fraction was
// dropped from it, and the value as the record holds it (for the message).
struct Intero {
  std::optional<qint64> valore;  // none: NULL, or nothing a number can be read from
  bool frazione = false;
  QString scritto;
};

Intero LeggiIntero(const DatabaseField& f) {
  Intero out;
  const QVariant& v = f.Value();
  if (f.IsNull()) {
    out.scritto = QStringLiteral("vuota");
    return out;
  }
  auto daDecimale = [&out](double d) {
    // Far beyond any value the program keeps: no whole number to give.
    if (!std::isfinite(d) || std::fabs(d) > 1e15) return;
    const double t = std::trunc(d);
    out.valore = static_cast<qint64>(t);
    out.frazione = t != d;
  };
  switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
      out.valore = v.toLongLong();
      out.scritto = QString::number(*out.valore);
      return out;
    case QMetaType::Double:
      out.scritto = QString::number(v.toDouble(), 'g', 15);
      daDecimale(v.toDouble());
      return out;
    case QMetaType::QString: {
      const QString t = v.toString().trimmed();
      out.scritto = "'" + v.toString() + "'";
      bool ok = false;
      const qint64 n = t.toLongLong(&ok);
      if (ok) {
        out.valore = n;
        return out;
      }
      const double d = QLocale::c().toDouble(t, &ok);
      if (ok) daDecimale(d);
      return out;
    }
    default:
      out.scritto = QStringLiteral("non numerico");
      return out;
  }
}

// The saved record as the restore reads it; Has() tells a column the record
// lacks.
class Record {
 public:
  explicit Record(RowRecord r) : r_(std::move(r)) {}
  bool Has(const QString& column) const { return r_.Field(column).Exists(); }
  bool IsNull(const QString& column) const { return r_.Field(column).IsNull(); }
  qint64 Int(const QString& column) const { return r_.Field(column).IntegerValue(); }
  Intero Leggi(const QString& column) const { return LeggiIntero(r_.Field(column)); }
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

// What the restore had to change or leave out, in the order it met it.
struct Rilievi {
  QStringList voci;
  // A condition put back to its default: "<nome> (<why>)".
  void Lascia(const QString& nome, const QString& perche) { voci << nome + " (" + perche + ")"; }
  // A value loaded otherwise than stored: "<nome>: <COLUMN> <stored> <what became of it>".
  void Cambia(const QString& nome, const QString& colonna, const QString& scritto, const QString& esito) {
    voci << nome + ": " + colonna + " " + scritto + " " + esito;
  }
};

// A stored flag: on exactly when it holds 1. NULL and 0 are off; any other
// value (2, -1, 'x', 0.5) is off too, and told.
bool LeggiFlag(const Record& rec, const QString& nome, const QString& colonna, Rilievi& rilievi,
               const QString& comeSpento) {
  if (rec.IsNull(colonna)) return false;
  const Intero v = rec.Leggi(colonna);
  if (v.valore && !v.frazione && (*v.valore == 0 || *v.valore == 1)) return *v.valore == 1;
  rilievi.Cambia(nome, colonna, v.scritto, comeSpento);
  return false;
}

// The conditions of the record, by the saved-systems table of the builder:
// each one that can be read whole is on with its values, brought into the
// ranges the builder's controls keep; the others stay off with their
// defaults. Every change is noted in `rilievi`; the numbers of a user group
// outside 1..90 are left out and counted in *scartati.
engine::Condizioni LeggiCondizioni(const Record& rec, Rilievi& rilievi, qint64* scartati) {
  engine::Condizioni c;
  for (const salvataggio::CondizioneSalvata& cond : salvataggio::CondizioniSalvate()) {
    const QString nome = QString::fromUtf8(cond.descrizione);
    const QString flag = QString::fromLatin1(cond.interruttore.nome);
    if (!rec.Has(flag)) {
      if (!ColonnaDiVersioneSuccessiva(flag)) rilievi.Lascia(nome, QStringLiteral("manca ") + flag);
      continue;
    }
    if (!LeggiFlag(rec, nome, flag, rilievi, QStringLiteral("letto come spenta"))) continue;

    // Every value first: a condition that lacks one, or holds one that is no
    // number, is not put on with a bound of 0.
    bool leggibile = true;
    for (const salvataggio::ColonnaCondizione& col : cond.valori) {
      const QString colonna = QString::fromLatin1(col.nome);
      if (!rec.Has(colonna)) {
        rilievi.Lascia(nome, QStringLiteral("manca ") + colonna);
      } else if (col.numeri && rec.IsNull(colonna)) {
        rilievi.Lascia(nome, colonna + QStringLiteral(" vuota"));
      } else if (col.numero && !rec.Leggi(colonna).valore) {
        const Intero v = rec.Leggi(colonna);
        rilievi.Lascia(nome, colonna + (rec.IsNull(colonna) ? QStringLiteral(" vuota")
                                                            : " " + v.scritto + QStringLiteral(" non leggibile")));
      } else {
        continue;
      }
      leggibile = false;
      break;
    }
    if (!leggibile) continue;

    bool acceso = true;
    engine::Condizioni letta = c;
    for (const salvataggio::ColonnaCondizione& col : cond.valori) {
      const QString colonna = QString::fromLatin1(col.nome);
      if (col.flag) {
        letta.*col.flag = LeggiFlag(rec, nome, colonna, rilievi, QStringLiteral("letto come 0"));
      } else if (col.numero) {
        const Intero v = rec.Leggi(colonna);
        qint64 n = *v.valore;
        // A fixed number of 0 or less is no number: the condition stays off.
        if (col.numero == &engine::Condizioni::iFissaNum1 || col.numero == &engine::Condizioni::iFissaNum2) {
          if (n <= 0) {
            rilievi.Cambia(nome, colonna, v.scritto, QStringLiteral("non è un numero da 1 a 90: condizione tolta"));
            acceso = false;
            break;
          }
        }
        const qint64 entro = std::clamp(n, col.minimo, col.massimo);
        if (entro != n || v.frazione) {
          rilievi.Cambia(nome, colonna, v.scritto, QStringLiteral("portato a ") + QString::number(entro));
          n = entro;
        }
        letta.*col.numero = n;
      } else {
        letta.*col.numeri = Numeri(rec.String(colonna), u'-', scartati);
      }
    }
    if (!acceso) continue;
    letta.*cond.interruttore.flag = true;
    c = letta;
  }
  return c;
}

}  // namespace

void contSistemiSalvati::CaricaSistemaInCreaSistemi() {
  if (!ParentWindow || !ParentWindow->cntCreaSist()) return;
  contCreaSistema* b = ParentWindow->cntCreaSist();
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
  if (!ColonneDisponibili(kTitolo, [this] { CaricaSistemaInCreaSistemi(); })) return;
  const Record rec(grdSistemi->RowTag(row));
  Rilievi rilievi;
  qint64 numeriScartati = 0;
  salvataggio::ImpostazioniSistema imp;

  // Numbers.
  const QString colonnaNumeri = QStringLiteral("SS01_NUMERI");
  if (!rec.Has(colonnaNumeri)) rilievi.Lascia(QStringLiteral("i numeri del sistema"), "manca " + colonnaNumeri);
  else if (rec.IsNull(colonnaNumeri)) rilievi.Lascia(QStringLiteral("i numeri del sistema"), colonnaNumeri + " vuota");
  imp.numeriSelezionati = Numeri(rec.String(colonnaNumeri), u',', &numeriScartati);

  // Guarantee: one the builder's menu lacks shows the integral one.
  const QString colonnaGaranzia = QStringLiteral("SS01_IDX_GARANZIA");
  imp.idxGaranzia = 0;
  if (!rec.Has(colonnaGaranzia)) {
    rilievi.Lascia(QStringLiteral("la garanzia"), "manca " + colonnaGaranzia + QStringLiteral(": mostrata Integrale"));
  } else {
    const Intero g = rec.Leggi(colonnaGaranzia);
    if (g.valore && *g.valore >= 0 && *g.valore <= 4 && !g.frazione)
      imp.idxGaranzia = *g.valore;
    else
      rilievi.voci << QStringLiteral("la garanzia (") + (g.valore && !g.frazione ? QString::number(*g.valore) : g.scritto) +
                          QStringLiteral("): mostrata Integrale");
  }

  // The conditions and the three user groups.
  imp.condizioni = LeggiCondizioni(rec, rilievi, &numeriScartati);

  QStringList what;
  if (numeriScartati == 1) what << QStringLiteral("1 numero fuori da 1..90");
  else if (numeriScartati > 1) what << QStringLiteral("%1 numeri fuori da 1..90").arg(numeriScartati);
  what << rilievi.voci;

  // The builder takes the system as a user would set it, with its columns
  // checked and sorted into its own store.
  struct Pronte {
    ColonneCompatte colonne;
    std::optional<ColonneCompatte> vista;
    qint64 scartate = 0;
  };
  auto pronte = std::make_shared<Pronte>();
  const std::shared_ptr<const ColonneCompatte> blocco =
      stato_.Ridotte.Blocco() ? stato_.Ridotte.Blocco() : std::make_shared<const ColonneCompatte>();
  auto prepara = [blocco, pronte] {
    pronte->colonne = ColonneCompatte::FromColonne(
        blocco->Count(), [&blocco](qint64 i) { return blocco->ToClsColonna(i); }, &pronte->scartate);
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
                        QStringLiteral("Il sistema salvato contiene valori non validi o mancanti: quelli fuori dai "
                                       "limiti sono stati riportati nei limiti, le condizioni senza un valore "
                                       "leggibile sono azzerate, numeri e colonne non validi sono stati lasciati "
                                       "fuori. Il sistema si può guardare ma non salvare di nuovo così.\n\u2022 ") +
                            lasciati->join(QStringLiteral("\n\u2022 ")),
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
  ripristino_ = Compito::Avvia<bool>(
      this,
      [prepara](Compito::Controllo&) {
        prepara();
        return true;
      },
      [this, consegna](bool) {
        ripristino_.reset();
        stato_.ripristino = false;
        consegna();
      });
  stato_.ripristino = true;
}
