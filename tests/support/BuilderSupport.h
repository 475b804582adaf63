#pragma once
// The builder page's condition boxes as a user sees them: the 21 boxes in the
// order of the page, each with the controls it enables, found by object name.

#include <QList>
#include <QString>
#include <QWidget>
#include <vector>

#include <QLabel>
#include <gtest/gtest.h>

#include "Controlli.h"
#include "CustButton.h"
#include "CustTabButton.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "builder/contCreaSistema.h"
#include "builder/wNomeSistema.h"
#include "contCheckBox.h"
#include "ui/main/wMain.h"

namespace testsupport {

struct CasellaCondizione {
  QString casella;
  QStringList dipendenti;
};

// The 21 boxes: sums, even/odd (its seven splits), least and greatest
// distance, the eleven number ranges, twins, the two fixed numbers and the
// three user groups.
inline const std::vector<CasellaCondizione>& CaselleDelCostruttore() {
  static const std::vector<CasellaCondizione> caselle = [] {
    std::vector<CasellaCondizione> c = {
        {"chkSomme", {"txtSommaMin", "txtSommaMax"}},
        {"chkPariDispari",
         {"chkPariDisp06", "chkPariDisp15", "chkPariDisp24", "chkPariDisp33", "chkPariDisp42", "chkPariDisp51",
          "chkPariDisp60"}},
        {"chkDistanzaMin", {"sldDistanzaMin"}},
        {"chkDistanzaMax", {"sldDistanzaMax"}},
    };
    for (const char* r : {"01_15", "16_30", "31_45", "46_60", "61_75", "76_90", "01_30", "31_60", "61_90", "01_45",
                          "46_90"}) {
      const QString n = QString::fromLatin1(r);
      c.push_back({"chkGrp_" + n, {"txtGrp" + n + "_Min", "txtGrp" + n + "_Max"}});
    }
    c.push_back({"chkGemelli", {"txtGemelliMin", "txtGemelliMax"}});
    c.push_back({"chkFissa1", {"txtFissa1"}});
    c.push_back({"chkFissa2", {"txtFissa2"}});
    for (int g = 1; g <= 3; ++g) c.push_back({QStringLiteral("chkGrpNum%1").arg(g), {QStringLiteral("cmdGrpNum%1").arg(g)}});
    return c;
  }();
  return caselle;
}

// The page's 21 condition boxes, in that order.
inline QList<contCheckBox*> CaselleCondizioni(const QObject* pagina) {
  QList<contCheckBox*> out;
  for (const CasellaCondizione& c : CaselleDelCostruttore()) out << guitest::Controllo<contCheckBox>(pagina, c.casella);
  return out;
}
template <class P>
QList<contCheckBox*> CaselleCondizioni(const P& pagina) {
  return CaselleCondizioni(static_cast<const QObject*>(&*pagina));
}

// The controls a condition box of the page enables.
inline QList<QWidget*> DipendentiDi(const QObject* pagina, const contCheckBox* casella) {
  QList<QWidget*> out;
  for (const CasellaCondizione& c : CaselleDelCostruttore())
    if (casella && c.casella == casella->objectName())
      for (const QString& d : c.dipendenti) out << guitest::Controllo<QWidget>(pagina, d);
  return out;
}
template <class P>
QList<QWidget*> DipendentiDi(const P& pagina, const contCheckBox* casella) {
  return DipendentiDi(static_cast<const QObject*>(&*pagina), casella);
}

// The builder's system of `numeri` made as "Elabora sistema" makes it, on
// its page (its tab pushed), the numbers chosen afresh: true once the run has
// ended with the system there.
inline bool ElaboraSistema(wMain* w, const std::vector<qint64>& numeri, int attesaMs = 120000) {
  guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->Push();
  contCreaSistema* p = w->cntCreaSist();
  guitest::Controllo<CustButton>(p, "cmdAzzera")->Push();
  p->ImportaNumeri(numeri);
  guitest::Controllo<CustButton>(p, "cmdElabora")->Push();
  return guitest::WaitUntil([p] { return !p->ElaborazioneInCorso(); }, attesaMs) && p->SistemaDisponibile();
}

// "Salva sistema" on the builder, the name given; returns once the page has
// taken it (the save itself may wait).
inline void SalvaSistema(wMain* w, const QString& nome) {
  guitest::NamingAnswer<wNomeSistema> risposta([nome](wNomeSistema& d) {
    d.txtNome->setText(nome);
    d.cmdSalva->Push();
  });
  guitest::Controllo<CustTabButton>(w, "cmdCreaSistema")->Push();
  guitest::Controllo<CustButton>(w->cntCreaSist(), "cmdSalvaSistema")->Push();
  EXPECT_TRUE(risposta.opened);
}

// What the builder's result label says.
inline QString StatoRisultato(wMain* w) {
  return guitest::Controllo<QLabel>(w->cntCreaSist(), "lblStatoRisultato")->text();
}

}  // namespace testsupport
