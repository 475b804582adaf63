// Loading the selected saved system back into the builder page: its numbers,
// guarantee, every condition, the three user groups and its columns, through
// the builder's own controls so that their handlers do what a user's clicks
// would do.

#include <QComboBox>
#include <QLineEdit>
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

// The saved record as the restore reads it: a column that is missing (a user
// database older than the column) or NULL reads as 0 or as the empty text.
class Record {
 public:
  explicit Record(RowRecord r) : r_(std::move(r)) {}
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

// A condition with its box and the value controls the box enables.
struct Condizione {
  QString flag;
  contCheckBox* box;
  std::vector<std::pair<QLineEdit*, QString>> campi;  // field, column of its value
};

// Ticks or unticks the box (its handler runs either way) and, when the
// condition is on, writes its fields (their handlers run on a change).
void Ripristina(const Record& rec, const Condizione& c) {
  const bool on = rec.On(c.flag);
  c.box->SetValue(on);
  if (!on) return;
  for (const auto& [campo, colonna] : c.campi) campo->setText(rec.Text(colonna));
}

}  // namespace

void contSistemiSalvati::CaricaSistemaInCreaSistemi() {
  if (!ParentWindow || !ParentWindow->cntCreaSist) return;
  contCreaSistema* b = ParentWindow->cntCreaSist;
  if (b->ElaborazioneInCorso()) {
    mFunz::ShowDialog(QStringLiteral("Crea sistema da qui..."), QStringLiteral("Elaborazione in corso"),
                      QStringLiteral("Il costruttore sta elaborando un sistema: fermalo o attendi la fine "
                                     "dell'elaborazione, poi carica di nuovo il sistema salvato."),
                      false);
    return;
  }

  // The builder cleared: every number free, the conditions at their defaults.
  b->cmdAzzera->Push();
  b->cmdAzzeraCondizioni->Push();
  const int row = grdSistemi->ListIndex();
  if (row == -1) return;
  const Record rec(grdSistemi->RowTag(row));
  qint64 numeriScartati = 0;

  // Numbers.
  for (qint64 n : Numeri(rec.String(QStringLiteral("SS01_NUMERI")), u',', &numeriScartati))
    b->oNumeri->SelezionaNumero(n);

  // Guarantee.
  const qint64 garanzia = rec.Int(QStringLiteral("SS01_IDX_GARANZIA"));
  const bool garanziaValida = garanzia >= 0 && garanzia <= 4 && garanzia < b->cboRiduzione->count();
  if (garanziaValida) b->cboRiduzione->setCurrentIndex(static_cast<int>(garanzia));

  // Sum and even/odd split.
  Ripristina(rec, {"SS01_SOMMA_MIN_MAX", b->chkSomme,
                   {{b->txtSommaMin, "SS01_SOMMA_MIN_VAL"}, {b->txtSommaMax, "SS01_SOMMA_MAX_VAL"}}});
  b->chkPariDispari->SetValue(rec.On(QStringLiteral("SS01_PARI_DISP")));
  if (b->chkPariDispari->Value()) {
    const std::pair<contCheckBox*, const char*> split[] = {
        {b->chkPariDisp06, "SS01_PARI_DISP_06"}, {b->chkPariDisp15, "SS01_PARI_DISP_15"},
        {b->chkPariDisp24, "SS01_PARI_DISP_24"}, {b->chkPariDisp33, "SS01_PARI_DISP_33"},
        {b->chkPariDisp42, "SS01_PARI_DISP_42"}, {b->chkPariDisp51, "SS01_PARI_DISP_51"},
        {b->chkPariDisp60, "SS01_PARI_DISP_60"}};
    for (const auto& [box, column] : split) box->SetValue(rec.On(QString::fromLatin1(column)));
  }

  // Distances.
  const std::tuple<contCheckBox*, QSlider*, const char*, const char*> distanze[] = {
      {b->chkDistanzaMin, b->sldDistanzaMin, "SS01_DISTANZA_MIN", "SS01_DISTANZA_MIN_VAL"},
      {b->chkDistanzaMax, b->sldDistanzaMax, "SS01_DISTANZA_MAX", "SS01_DISTANZA_MAX_VAL"}};
  for (const auto& [box, slider, flag, value] : distanze) {
    const bool on = rec.On(QString::fromLatin1(flag));
    box->SetValue(on);
    if (on) slider->setValue(static_cast<int>(rec.Int(QString::fromLatin1(value))));
  }

  // The eleven number ranges.
  for (const auto& [box, min, max, name] : b->CampiIntervalli()) {
    const QString column = QStringLiteral("SS01_GRP_") + QString::fromLatin1(name);
    Ripristina(rec, {column, box, {{min, column + QStringLiteral("_MIN")}, {max, column + QStringLiteral("_MAX")}}});
  }

  // Twins and the two fixed numbers.
  Ripristina(rec, {"SS01_GEMELLI", b->chkGemelli,
                   {{b->txtGemelliMin, "SS01_GEMELLI_MIN"}, {b->txtGemelliMax, "SS01_GEMELLI_MAX"}}});
  Ripristina(rec, {"SS01_FISSA1", b->chkFissa1, {{b->txtFissa1, "SS01_FISSA1_NUM"}}});
  Ripristina(rec, {"SS01_FISSA2", b->chkFissa2, {{b->txtFissa2, "SS01_FISSA2_NUM"}}});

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
    const bool on = rec.On(column);
    gr.box->SetValue(on);
    gr.on = on;
    gr.min = on ? rec.Int(column + QStringLiteral("_MIN")) : 0;
    gr.max = on ? rec.Int(column + QStringLiteral("_MAX")) : 1;
    gr.nums = on ? Numeri(rec.String(column + QStringLiteral("_NUMS")), u'-', &numeriScartati) : QList<qint64>();
  }
  b->AggiornaLabel();

  // The columns, shown in the result grid.
  const std::vector<ClsColonna> colonne = userDB::CaricaColonne(rec.Int(QStringLiteral("SS01_ID")));
  const qint64 colonneScartate =
      std::max<qint64>(0, b->CaricaRidotte(QList<ClsColonna>(colonne.begin(), colonne.end())));
  b->cmdVisualRidotto->Push();
  ParentWindow->cmdCreaSistema->Push();

  if (numeriScartati > 0 || !garanziaValida || colonneScartate > 0) {
    QStringList what;
    if (numeriScartati > 0) what << QStringLiteral("%1 numeri fuori da 1..90").arg(numeriScartati);
    if (!garanziaValida) what << QStringLiteral("la garanzia (%1)").arg(garanzia);
    if (colonneScartate > 0) what << QStringLiteral("%1 colonne non valide").arg(colonneScartate);
    mFunz::ShowDialog(QStringLiteral("Crea sistema da qui..."), QStringLiteral("Sistema caricato in parte"),
                      QStringLiteral("Il sistema salvato contiene dati non validi, che non sono stati caricati: ") +
                          what.join(QStringLiteral(", ")) + QStringLiteral("."),
                      false);
  }
}
