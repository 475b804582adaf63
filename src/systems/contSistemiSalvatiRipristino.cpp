// Loading the selected saved system back into the builder page: its numbers,
// guarantee, every condition, the three user groups and its columns (with
// their stored column numbers), through the builder's own controls so that
// their handlers do what a user's clicks would do.
//
// What cannot be read is left out and told in one message: numbers outside
// 1..90, a guarantee that does not exist, invalid columns, and a condition
// that is on but lacks one of its values (a missing column, or an empty one)
// is put back to its default rather than run with an empty bound. A system
// loaded in part is shown in the builder but cannot be saved again as it is:
// its settings no longer describe its columns.

#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QSlider>

#include "CustButton.h"
#include "CustTabButton.h"
#include "Numbers90.h"
#include "VerificaColonne.h"
#include "builder/contCreaSistema.h"
#include "contCheckBox.h"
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
  // The stored integer in decimal, "" for none.
  QString Text(const QString& column) const {
    const DatabaseField f = r_.Field(column);
    return f.IsNull() ? QString() : QString::number(f.IntegerValue());
  }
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

// A condition with its box and the fields the box enables, each with the
// column of its value.
struct Condizione {
  QString nome;
  QString flag;
  contCheckBox* box;
  std::vector<std::pair<QLineEdit*, QString>> campi;
};

// Ticks the box when the condition can be read whole (its handler runs either
// way) and writes its fields (their handlers run on a change); otherwise the
// box is unticked and the fields keep the reset's texts.
void Ripristina(const Record& rec, Lettura& lettura, const Condizione& c) {
  QStringList colonne;
  for (const auto& campo : c.campi) colonne << campo.second;
  const bool on = lettura.Attiva(c.nome, c.flag, colonne);
  c.box->SetValue(on);
  if (!on) return;
  for (const auto& [campo, colonna] : c.campi) campo->setText(rec.Text(colonna));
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

  // The builder cleared: every number free, the conditions at their defaults.
  b->cmdAzzera->Push();
  b->cmdAzzeraCondizioni->Push();
  const int row = grdSistemi->ListIndex();
  if (row == -1) return;
  const Record rec(grdSistemi->RowTag(row));
  Lettura lettura(rec);
  qint64 numeriScartati = 0;

  // Numbers.
  const QString colonnaNumeri = QStringLiteral("SS01_NUMERI");
  if (!rec.Has(colonnaNumeri)) lettura.Lascia(QStringLiteral("i numeri del sistema (manca SS01_NUMERI)"));
  for (qint64 n : Numeri(rec.String(colonnaNumeri), u',', &numeriScartati)) b->oNumeri->SelezionaNumero(n);

  // Guarantee.
  const QString colonnaGaranzia = QStringLiteral("SS01_IDX_GARANZIA");
  const qint64 garanzia = rec.Int(colonnaGaranzia);
  const bool garanziaPresente = rec.Has(colonnaGaranzia);
  const bool garanziaValida =
      garanziaPresente && garanzia >= 0 && garanzia <= 4 && garanzia < b->cboRiduzione->count();
  if (garanziaValida) b->cboRiduzione->setCurrentIndex(static_cast<int>(garanzia));
  if (!garanziaPresente) lettura.Lascia(QStringLiteral("la garanzia (manca SS01_IDX_GARANZIA)"));

  // Sum and even/odd split.
  Ripristina(rec, lettura,
             {QStringLiteral("la condizione sulla somma"), "SS01_SOMMA_MIN_MAX", b->chkSomme,
              {{b->txtSommaMin, "SS01_SOMMA_MIN_VAL"}, {b->txtSommaMax, "SS01_SOMMA_MAX_VAL"}}});
  const std::pair<contCheckBox*, const char*> split[] = {
      {b->chkPariDisp06, "SS01_PARI_DISP_06"}, {b->chkPariDisp15, "SS01_PARI_DISP_15"},
      {b->chkPariDisp24, "SS01_PARI_DISP_24"}, {b->chkPariDisp33, "SS01_PARI_DISP_33"},
      {b->chkPariDisp42, "SS01_PARI_DISP_42"}, {b->chkPariDisp51, "SS01_PARI_DISP_51"},
      {b->chkPariDisp60, "SS01_PARI_DISP_60"}};
  QStringList colonneSplit;
  for (const auto& s : split) colonneSplit << QString::fromLatin1(s.second);
  // A split's flag reads NULL as off, as every flag does: it needs only to exist.
  b->chkPariDispari->SetValue(
      lettura.Attiva(QStringLiteral("la condizione pari/dispari"), "SS01_PARI_DISP", {}, colonneSplit));
  if (b->chkPariDispari->Value())
    for (const auto& [box, column] : split) box->SetValue(rec.On(QString::fromLatin1(column)));

  // Distances.
  const std::tuple<QString, contCheckBox*, QSlider*, const char*, const char*> distanze[] = {
      {QStringLiteral("la distanza minima"), b->chkDistanzaMin, b->sldDistanzaMin, "SS01_DISTANZA_MIN",
       "SS01_DISTANZA_MIN_VAL"},
      {QStringLiteral("la distanza massima"), b->chkDistanzaMax, b->sldDistanzaMax, "SS01_DISTANZA_MAX",
       "SS01_DISTANZA_MAX_VAL"}};
  for (const auto& [nome, box, slider, flag, value] : distanze) {
    const bool on = lettura.Attiva(nome, QString::fromLatin1(flag), {QString::fromLatin1(value)});
    box->SetValue(on);
    if (on) slider->setValue(static_cast<int>(rec.Int(QString::fromLatin1(value))));
  }

  // The eleven number ranges.
  for (const auto& [box, min, max, name] : b->CampiIntervalli()) {
    const QString column = QStringLiteral("SS01_GRP_") + QString::fromLatin1(name);
    Ripristina(rec, lettura,
               {QStringLiteral("l'intervallo ") + QString::fromLatin1(name).replace(u'_', u'-'), column, box,
                {{min, column + QStringLiteral("_MIN")}, {max, column + QStringLiteral("_MAX")}}});
  }

  // Twins and the two fixed numbers.
  Ripristina(rec, lettura,
             {QStringLiteral("la condizione sui gemelli"), "SS01_GEMELLI", b->chkGemelli,
              {{b->txtGemelliMin, "SS01_GEMELLI_MIN"}, {b->txtGemelliMax, "SS01_GEMELLI_MAX"}}});
  Ripristina(rec, lettura, {QStringLiteral("il numero fisso 1"), "SS01_FISSA1", b->chkFissa1, {{b->txtFissa1, "SS01_FISSA1_NUM"}}});
  Ripristina(rec, lettura, {QStringLiteral("il numero fisso 2"), "SS01_FISSA2", b->chkFissa2, {{b->txtFissa2, "SS01_FISSA2_NUM"}}});

  // The three user groups.
  struct Gruppo {
    contCheckBox* box;
    bool& on;
    qint64& min;
    qint64& max;
    QList<qint64>& nums;
  };
  Gruppo gruppi[] = {{b->chkGrpNum1, b->bGrpNum1, b->GrpNum1Min, b->GrpNum1Max, b->GrpNums1},
                     {b->chkGrpNum2, b->bGrpNum2, b->GrpNum2Min, b->GrpNum2Max, b->GrpNums2},
                     {b->chkGrpNum3, b->bGrpNum3, b->GrpNum3Min, b->GrpNum3Max, b->GrpNums3}};
  for (int g = 0; g < 3; ++g) {
    Gruppo& gr = gruppi[g];
    const QString column = QStringLiteral("SS01_GRUPPO%1").arg(g + 1);
    const bool on = lettura.Attiva(QStringLiteral("il %1° gruppo di numeri").arg(g + 1), column,
                                   {column + QStringLiteral("_MIN"), column + QStringLiteral("_MAX")},
                                   {column + QStringLiteral("_NUMS")});
    gr.box->SetValue(on);
    gr.on = on;
    gr.min = on ? rec.Int(column + QStringLiteral("_MIN")) : 0;
    gr.max = on ? rec.Int(column + QStringLiteral("_MAX")) : 1;
    gr.nums = on ? Numeri(rec.String(column + QStringLiteral("_NUMS")), u'-', &numeriScartati) : QList<qint64>();
  }
  b->AggiornaLabel();

  // The columns, with their stored numbers, shown in the result grid. The
  // page's settings as restored become the system's.
  const std::vector<ClsColonna> colonne = userDB::CaricaColonne(rec.Int(QStringLiteral("SS01_ID")));
  const qint64 colonneScartate =
      std::max<qint64>(0, b->CaricaRidotte(QList<ClsColonna>(colonne.begin(), colonne.end())));

  QStringList what;
  if (numeriScartati > 0) what << QStringLiteral("%1 numeri fuori da 1..90").arg(numeriScartati);
  if (garanziaPresente && !garanziaValida) what << QStringLiteral("la garanzia (%1)").arg(garanzia);
  if (colonneScartate > 0) what << QStringLiteral("%1 colonne non valide").arg(colonneScartate);
  what << lettura.lasciati;
  if (!what.isEmpty())
    b->SegnaRisultatoIncompleto(
        QStringLiteral("Il sistema è stato caricato in parte (") + what.join(QStringLiteral(", ")) +
        QStringLiteral("): le impostazioni della pagina non descrivono con certezza le sue colonne, perciò non "
                       "può essere salvato di nuovo così. Premi \"Elabora sistema\" per generarne uno nuovo."));

  b->cmdVisualRidotto->Push();
  ParentWindow->cmdCreaSistema->Push();

  if (!what.isEmpty()) {
    mFunz::ShowDialog(kTitolo, QStringLiteral("Sistema caricato in parte"),
                      QStringLiteral("Il sistema salvato contiene dati non validi o mancanti, che non sono stati "
                                     "caricati (le condizioni che ne dipendono sono azzerate): ") +
                          what.join(QStringLiteral(", ")) + QStringLiteral("."),
                      false);
  }
}
