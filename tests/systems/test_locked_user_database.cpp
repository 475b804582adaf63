// The pages' writes in the running program while another program holds the
// user database (a connection of its own keeping a write lock): each write
// waits only briefly, says why nothing was written, stores nothing, and the
// page goes on showing what the database holds. Both kinds of hold are met:
// an exclusive one, under which the program cannot even read, and a reserved
// one, under which it can read but not write.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStackedWidget>

#include <cstdio>
#include <functional>
#include <memory>

#include "Controlli.h"
#include "CustButton.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "SavedSystemSupport.h"
#include "algorithms/contAlgoritmi.h"
#include "algorithms/wNomeAlgoritmo.h"
#include "builder/wNomeSistema.h"
#include "data/user/userDB.h"
#include "printing/contImpStampante.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

// Another program's hold on the user database, from `begin` until the end of
// the object.
class AltroProgramma {
 public:
  AltroProgramma(const QString& file, const QString& begin) : db_(file) {
    EXPECT_TRUE(db_.Connect());
    db_.SQLExecute(begin);
    EXPECT_FALSE(db_.Error) << db_.ErrorMessage.toStdString();
  }
  ~AltroProgramma() {
    db_.SQLExecute(QStringLiteral("rollback"));
    db_.Close();
  }

 private:
  DbSQLite db_;
};

class LockedUserDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    w = guitest::StartProgram().isEmpty() ? nullptr : wMain::Instance();
    ASSERT_NE(w, nullptr);
    DbSQLite& db = *userDB::uDB();
    db.SQLExecute("delete from SS02_COLONNE; delete from SS01_SISTEMI; delete from AL02_REGOLE;"
                  " delete from AL01_ALGORITMI;");
    ASSERT_FALSE(db.Error) << db.ErrorMessage.toStdString();
    testsupport::SalvaSistemaDiProva("Alfa", {1, 2, 3, 4, 5, 6, 7},
                                     {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 1, 2, 3, 4, 5, 7}},
                                     QDate(2024, 5, 1));
    testsupport::SalvaSistemaDiProva("Beta", {10, 20, 30, 40, 50, 60}, {ClsColonna{1, 10, 20, 30, 40, 50, 60}},
                                     QDate(2024, 5, 2));
    AL01_ALGORITMI a;
    a.AL01_NOME = "Ritardatari";
    a.AL01_DATA = QDate(2024, 3, 5);
    a.AL01_DESCR = "I più ritardatari";
    qint64 alg = 0;
    ASSERT_TRUE(userDB::Insert_AL01(a, &alg));
    for (int pos = 1; pos <= 2; ++pos) {
      AL02_REGOLE r;
      r.AL02_ID_AL01 = alg;
      r.AL02_POS = pos;
      r.AL02_DAL = 1;
      r.AL02_AL = 10 * pos;
      ASSERT_TRUE(userDB::Insert_AL02(r));
    }
    w->cntSistSalvati()->RefreshData(0);
    w->cntAlgoritmi()->RefreshData();
    ASSERT_EQ(Sistemi()->ListCount(), 2);
  }

  // Every row the pages write, to show that nothing changed.
  static QString Contenuto() {
    QString out;
    for (const char* t : {"SS01_SISTEMI", "SS02_COLONNE", "AL01_ALGORITMI", "AL02_REGOLE", "IM01_IMP_STAMPANTE"}) {
      auto rs = userDB::uDB()->SQLSelect(QString("select * from %1 order by 1").arg(t));
      if (!rs) return "error";
      for (int r = 0; r < rs->RecordCount(); ++r) {
        for (int c = 0; c < rs->FieldCount(); ++c) out += rs->Field(r, c).StringValue() + "|";
        out += "\n";
      }
    }
    return out;
  }
  // What a page lists, one line per row.
  static QStringList Righe(ListGrid* g, int colonna) {
    QStringList out;
    for (int r = 0; r < g->ListCount(); ++r) out << g->Cell(r, colonna);
    return out;
  }
  ListGrid* Sistemi() const { return guitest::Controllo<ListGrid>(w->cntSistSalvati(), "grdSistemi"); }

  wMain* w = nullptr;
};

TEST_F(LockedUserDatabase, EveryWriteOfThePagesWaitsBrieflySaysWhyAndKeepsWhatIsStored) {
  struct Caso {
    const char* cosa;
    std::function<void(wMain*)> prepara;  // before the hold: the page shown, a field typed
    std::function<void(wMain*)> premi;    // the command, as the user gives it
    QString messaggio;                    // what the user is told
    std::function<void(wMain*)> dopo;     // what the page shows meanwhile
  };
  auto algoritmi = [](wMain* w) { return w->cntAlgoritmi(); };
  auto regole = [algoritmi](wMain* w) { return guitest::Controllo<ListGrid>(algoritmi(w), "grdRegole"); };
  std::unique_ptr<guitest::NamingAnswer<wNomeSistema>> nomeSistema;
  std::unique_ptr<guitest::NamingAnswer<wNomeAlgoritmo>> nomeAlgoritmo;
  const Caso casi[] = {
      {"Elimina sistema", [](wMain* w) { w->cmdSistemiSalvati_Action(); },
       [](wMain* w) { guitest::Controllo<CustButton>(w->cntSistSalvati(), "cmdEliminaSistema")->Push(); },
       "Eliminazione non riuscita",
       [this](wMain*) {
         EXPECT_EQ(Righe(Sistemi(), 2), (QStringList{"Beta", "Alfa"}));
         EXPECT_EQ(Sistemi()->ListIndex(), 0);
       }},
      {"Rinomina sistema", [](wMain* w) { w->cmdSistemiSalvati_Action(); },
       [&nomeSistema](wMain* w) {
         nomeSistema = std::make_unique<guitest::NamingAnswer<wNomeSistema>>([](wNomeSistema& d) {
           d.txtNome->setText("Gamma");
           d.cmdSalva->Push();
         });
         guitest::Controllo<CustButton>(w->cntSistSalvati(), "cmdRinominaSistema")->Push();
       },
       "Nome non salvato", [this](wMain*) { EXPECT_EQ(Righe(Sistemi(), 2), (QStringList{"Beta", "Alfa"})); }},
      {"Salva algoritmo",
       [algoritmi](wMain* w) {
         w->cmdAlgoritmi_Action();
         guitest::Controllo<QLineEdit>(algoritmi(w), "txtNome")->setText("Frequenti");
       },
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdSalvaAgoritmo")->Push(); },
       "Algoritmo non salvato",
       [algoritmi](wMain* w) {
         // What was typed is still there to be saved again.
         EXPECT_EQ(guitest::Controllo<QLineEdit>(algoritmi(w), "txtNome")->text(), "Frequenti");
         EXPECT_EQ(Righe(guitest::Controllo<ListGrid>(algoritmi(w), "grdAlgoritmi"), 2), QStringList{"Ritardatari"});
       }},
      {"Nuovo algoritmo", [](wMain* w) { w->cmdAlgoritmi_Action(); },
       [algoritmi, &nomeAlgoritmo](wMain* w) {
         nomeAlgoritmo =
             std::make_unique<guitest::NamingAnswer<wNomeAlgoritmo>>([](wNomeAlgoritmo& d) { d.cmdSalva->Push(); });
         guitest::Controllo<CustButton>(algoritmi(w), "cmdNuovoAlgoritmo")->Push();
       },
       "Algoritmo non salvato",
       [algoritmi](wMain* w) {
         EXPECT_EQ(Righe(guitest::Controllo<ListGrid>(algoritmi(w), "grdAlgoritmi"), 2), QStringList{"Ritardatari"});
       }},
      {"Elimina algoritmo", [](wMain* w) { w->cmdAlgoritmi_Action(); },
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdEliminaAlgoritmo")->Push(); },
       "Eliminazione non riuscita",
       [algoritmi, regole](wMain* w) {
         EXPECT_EQ(Righe(guitest::Controllo<ListGrid>(algoritmi(w), "grdAlgoritmi"), 2), QStringList{"Ritardatari"});
         EXPECT_EQ(regole(w)->ListCount(), 2);
       }},
      {"Salva regola",
       [algoritmi](wMain* w) {
         w->cmdAlgoritmi_Action();
         guitest::Controllo<QLineEdit>(algoritmi(w), "txtAl")->setText("25");
       },
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdSalvaRegola")->Push(); },
       "Regola non salvata",
       [algoritmi, regole](wMain* w) {
         EXPECT_EQ(guitest::Controllo<QLineEdit>(algoritmi(w), "txtAl")->text(), "25");
         EXPECT_EQ(Righe(regole(w), 5), (QStringList{"10", "20"}));
       }},
      {"Nuova regola", [](wMain* w) { w->cmdAlgoritmi_Action(); },
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdNuovaRegola")->Push(); },
       "Regola non aggiunta", [regole](wMain* w) { EXPECT_EQ(regole(w)->ListCount(), 2); }},
      {"Elimina regola", [](wMain* w) { w->cmdAlgoritmi_Action(); },
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdEliminaRegola")->Push(); },
       "Regola non eliminata", [regole](wMain* w) { EXPECT_EQ(regole(w)->ListCount(), 2); }},
      {"Sposta dopo", [](wMain* w) { w->cmdAlgoritmi_Action(); },
       [algoritmi](wMain* w) { guitest::Controllo<CustButton>(algoritmi(w), "cmdGiù")->Push(); },
       "Regola non spostata",
       [regole](wMain* w) {
         EXPECT_EQ(Righe(regole(w), 5), (QStringList{"10", "20"}));
         EXPECT_EQ(regole(w)->ListIndex(), 0);
       }},
      {"Salva impostazioni di stampa",
       [](wMain* w) {
         w->cmdTestStampa_Action();
         guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->setText("1,2");
       },
       [](wMain* w) { guitest::Controllo<CustButton>(w->cntImpStampa(), "cmdSalvaImpStampa")->Push(); },
       "Impostazioni non salvate.",
       [](wMain* w) { EXPECT_EQ(guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX")->text(), "1,2"); }},
  };
  const QString file = userDB::uDB()->DatabaseFile;
  qint64 attesaMassima = 0;
  QString doveMassima;
  for (const char* presa : {"begin exclusive", "begin immediate"}) {
    for (const Caso& c : casi) {
      SCOPED_TRACE(std::string(c.cosa) + " (" + presa + ")");
      c.prepara(w);
      QApplication::processEvents();
      const QString prima = Contenuto();
      {
        AltroProgramma altro(file, QString::fromLatin1(presa));
        guitest::DialogCapture dialoghi(true);
        QElapsedTimer t;
        t.start();
        c.premi(w);
        const qint64 ms = t.elapsed();
        if (ms > attesaMassima) {
          attesaMassima = ms;
          doveMassima = QString::fromLatin1(c.cosa) + " (" + presa + ")";
        }
        // Far from the 10 s SQLite waits by default (twice: the write, then
        // the reading back), with room for a loaded machine; how short it
        // is, the benchmark measures.
        EXPECT_LT(ms, 5000);
        ASSERT_FALSE(dialoghi.shown.isEmpty());
        const guitest::ShownDialog& detto = dialoghi.shown.back();
        EXPECT_EQ(detto.message, c.messaggio);
        EXPECT_TRUE(detto.explanation.contains(QString::fromUtf8("occupato"))) << detto.explanation.toStdString();
        c.dopo(w);
        // What the player sees of a refused delete: both systems still listed.
        if (QString::fromLatin1(c.cosa) == "Elimina sistema" && QString::fromLatin1(presa) == "begin exclusive")
          guitest::SaveArtifact(w, "systems", "delete_refused_while_locked.png");
      }
      // The hold is over: nothing was written, and the page still shows it.
      EXPECT_EQ(Contenuto(), prima);
      c.dopo(w);
    }
  }
  std::printf("Longest wait of the window: %lld ms (%s)\n", static_cast<long long>(attesaMassima),
              qPrintable(doveMassima));
  RecordProperty("attesa_massima_ms", static_cast<int>(attesaMassima));
  w->cmdStorico_Action();
}

}  // namespace
