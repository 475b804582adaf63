// The pages of the main window while another program holds the archive
// exclusively (nothing of it can be read): each command that reads it gives up
// within a moment, says in Italian that another program uses the archive and
// to close it, and leaves the page as it was: the builder's grid keeps the
// numbers chosen, the saved-systems page the draw it showed and its scores,
// the archive page its draws, the banner its amounts. Once the archive is free
// the same command reads it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <functional>

#include "AltroProgramma.h"
#include "AppMain.h"
#include "ColonneMostrate.h"
#include "Controlli.h"
#include "CustButton.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "Numbers90.h"
#include "SavedSystemSupport.h"
#include "VirtualGrid.h"
#include "algorithms/contAlgoritmi.h"
#include "archive/contStorico.h"
#include "builder/contCreaSistema.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "mFunz.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

using testsupport::AltroProgramma;

QString Archivio() { return mDB::DB->DatabaseFile; }

// A message box the player was shown: its texts and how long after the
// command it came up.
struct Detto {
  QString titolo, testo, spiegazione;
  qint64 ms = 0;
};

// The program's own message boxes while it lives, each answered with the
// Return key as soon as it shows; the first is pictured over the window.
class MessaggiVeri {
 public:
  MessaggiVeri(QWidget* finestra, const QString& foto) : finestra_(finestra), foto_(foto) {
    App::InstallGuiDialogs();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Guarda(); });
    timer_.start(5);
    orologio_.start();
  }
  ~MessaggiVeri() { mFunz::SetDialogHandler({}); }

  QList<Detto> detti;

 private:
  void Guarda() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(top);
      if (!box || !box->isVisible() || risposti_.contains(box)) continue;
      risposti_ << box;
      detti << Detto{box->windowTitle(), box->text(), box->informativeText(), orologio_.elapsed()};
      if (detti.size() == 1) Fotografa(*box);
      QKeyEvent invio(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(box, &invio);
    }
  }
  // The window with the box over it, where the box stands.
  void Fotografa(QMessageBox& box) {
    QImage foto = finestra_->grab().toImage();
    const QImage messaggio = box.grab().toImage();
    QPoint dove = box.pos() - finestra_->pos();
    if (!foto.rect().contains(QRect(dove, messaggio.size())))
      dove = foto.rect().center() - messaggio.rect().center();
    QPainter p(&foto);
    p.drawImage(dove, messaggio);
    p.end();
    foto.save(guitest::ArtifactPath("main", foto_));
  }

  QWidget* finestra_;
  QString foto_;
  QTimer timer_;
  QElapsedTimer orologio_;
  QList<QMessageBox*> risposti_;
};

class HeldArchive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    guitest::StartProgram();
    DbSQLite& user = *userDB::uDB();
    user.SQLExecute("delete from SS02_COLONNE; delete from SS01_SISTEMI; delete from AL02_REGOLE;"
                    " delete from AL01_ALGORITMI;");
    ASSERT_FALSE(user.Error) << user.ErrorMessage.toStdString();
    // A system scored against the draw shown, and an algorithm whose rules
    // read the rankings of the archive.
    testsupport::SalvaSistemaDiProva("Alfa", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                     {ClsColonna{1, 1, 2, 3, 4, 5, 6}, ClsColonna{2, 5, 6, 7, 8, 9, 10}},
                                     QDate(2024, 5, 1));
    ASSERT_GT(testsupport::SalvaAlgoritmoDiProva("Ritardatari", QDate(2024, 3, 5), {{1, 10}, {20, 25}}), 0);
    wMain* w = wMain::Instance();
    w->cntSistSalvati()->RefreshData(0);
    ASSERT_TRUE(testsupport::AttendiColonne(w->cntSistSalvati()));
    w->cntAlgoritmi()->RefreshData();
  }

  wMain* w = wMain::Instance();

  contCreaSistema* Builder() const { return w->cntCreaSist(); }
  contSistemiSalvati* Sistemi() const { return w->cntSistSalvati(); }
  template <class T>
  T* Di(QWidget* page, const char* name) const {
    return guitest::Controllo<T>(page, QString::fromLatin1(name));
  }
  // The numbers selected on the builder's grid.
  QList<qint64> Scelti() const {
    QList<qint64> out;
    Numbers90* grid = Di<Numbers90>(Builder(), "oNumeri");
    for (qint64 n = 1; n <= 90; ++n)
      if (grid->Numeri[static_cast<size_t>(n)] == 1) out << n;
    return out;
  }
  void ScegliSolo(const QList<qint64>& numeri) const {
    Numbers90* grid = Di<Numbers90>(Builder(), "oNumeri");
    for (qint64 n = 1; n <= 90; ++n) grid->DeselezionaNumero(n);
    for (qint64 n : numeri) grid->SelezionaNumero(n);
    Builder()->AggiornaLabel();
  }
  // What the saved-systems page shows of the draw it scores.
  QString Estrazione() const {
    contSistemiSalvati* p = Sistemi();
    QStringList out{Di<QComboBox>(p, "cboAnno")->currentText(), Di<QComboBox>(p, "cboConcorso")->currentText(),
                    p->TitoloEstrazione()};
    for (const char* f : {"txtNum1", "txtNum2", "txtNum3", "txtNum4", "txtNum5", "txtNum6", "txtNumJ", "txtNumSS"})
      out << Di<QLineEdit>(p, f)->text();
    for (qint64 r = 0; r < Di<VirtualListGrid>(p, "grdColonne")->ListCount(); ++r) out << p->RisultatoColonna(static_cast<int>(r));
    return out.join(u'|');
  }
};

// Each command of the pages that reads the archive on the window's thread,
// as the player gives it, with the archive held: the window answers at once,
// the message names the held archive, and the page is as it was.
TEST_F(HeldArchive, EveryCommandSaysSoAtOnceAndChangesNothing) {
  const QList<qint64> scelti = {40, 41, 42};
  struct Caso {
    const char* cosa;
    std::function<void()> prepara;  // before the hold: the page as the player left it
    std::function<void()> premi;    // the command
    QString titolo, messaggio;      // what the player is told
    std::function<QString()> pagina;  // what the page shows, the same before and after
    std::function<void()> letto;    // the command again once the archive is free
  };
  auto builder = [this, scelti](const char* cmd, const char* cbo, const char* txt) {
    return std::pair<std::function<void()>, std::function<void()>>{
        [this, scelti, cbo, txt] {
          w->cmdCreaSistema_Action();
          ScegliSolo(scelti);
          Di<QComboBox>(Builder(), cbo)->setCurrentIndex(0);  // "Seleziona"
          Di<QLineEdit>(Builder(), txt)->setText("5");
        },
        [this, cmd] { Di<CustButton>(Builder(), cmd)->Push(); }};
  };
  auto numeri = [this] {
    QStringList out;
    for (qint64 n : Scelti()) out << QString::number(n);
    return out.join(u',') + " / " + QString::number(Builder()->Stato().iModifiche);
  };
  auto scelsePiuNumeri = [this, scelti] { EXPECT_GT(Scelti().size(), scelti.size()) << "the numbers were read"; };
  const auto [ritPrepara, ritPremi] = builder("cmdRitardatari", "cboRitardatari", "txtRitardatari");
  const auto [freqPrepara, freqPremi] = builder("cmdFrequenti", "cboFrequenti", "txtFrequenti");
  const auto [estrPrepara, estrPremi] = builder("cmdEstrazioni", "cboEstrazioni", "txtEstrazioni");
  auto sistemi = [this] {
    w->cmdSistemiSalvati_Action();
    Di<ListGrid>(Sistemi(), "grdSistemi")->SetListIndex(0);
    testsupport::AttendiColonne(Sistemi());
    QApplication::processEvents();
  };
  const Caso casi[] = {
      {"Numeri più ritardatari", ritPrepara, ritPremi, "Numeri più ritardatari", "Numeri non scelti", numeri,
       [ritPremi, scelsePiuNumeri] {
         ritPremi();
         scelsePiuNumeri();
       }},
      {"Numeri più frequenti", freqPrepara, freqPremi, "Numeri più frequenti", "Numeri non scelti", numeri,
       [freqPremi, scelsePiuNumeri] {
         freqPremi();
         scelsePiuNumeri();
       }},
      {"Numeri delle ultime N estrazioni", estrPrepara, estrPremi, "Numeri delle ultime N estrazioni",
       "Numeri non scelti", numeri,
       [estrPremi, scelsePiuNumeri] {
         estrPremi();
         scelsePiuNumeri();
       }},
      {"Applica algoritmo",
       [this, scelti] {
         w->cmdCreaSistema_Action();
         auto* menu = Di<QComboBox>(Builder(), "cboAlgoritmi");
         menu->setCurrentIndex(menu->findText("Ritardatari"));
         ScegliSolo(scelti);
       },
       [this] { Di<CustButton>(Builder(), "cmdEseguiAlgoritmo")->Push(); }, "Esegui algoritmo",
       "Algoritmo non eseguito", numeri,
       [this] {
         Di<CustButton>(Builder(), "cmdEseguiAlgoritmo")->Push();
         EXPECT_EQ(Scelti().size(), 16) << "the rules' ten and six most delayed numbers";
       }},
      {"Sistemi salvati: another year", sistemi,
       [this] {
         auto* anni = Di<QComboBox>(Sistemi(), "cboAnno");
         anni->setCurrentIndex(anni->findText("2020"));
       },
       "Sistemi salvati", "Estrazione non letta", [this] { return Estrazione(); },
       [this] {
         auto* anni = Di<QComboBox>(Sistemi(), "cboAnno");
         anni->setCurrentIndex(anni->findText("2020"));
         EXPECT_EQ(Di<QComboBox>(Sistemi(), "cboAnno")->currentText(), "2020");
         EXPECT_TRUE(Sistemi()->TitoloEstrazione().endsWith("anno 2020")) << Sistemi()->TitoloEstrazione().toStdString();
       }},
      {"Sistemi salvati: another draw", sistemi,
       [this] { Di<QComboBox>(Sistemi(), "cboConcorso")->setCurrentIndex(3); }, "Sistemi salvati",
       "Estrazione non letta", [this] { return Estrazione(); },
       [this] {
         auto* concorsi = Di<QComboBox>(Sistemi(), "cboConcorso");
         concorsi->setCurrentIndex(3);
         EXPECT_EQ(Sistemi()->Stato().scelta.concorso, concorsi->currentText().toLongLong());
       }},
  };
  qint64 attesaMassima = 0;
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.cosa);
    c.prepara();
    QApplication::processEvents();
    const QString prima = c.pagina();
    {
      AltroProgramma altro(Archivio());
      const QString nome = QString::fromLatin1(c.cosa).replace(QRegularExpression("[^A-Za-z]+"), "_");
      MessaggiVeri messaggi(w, "archivio_tenuto_" + nome + ".png");
      c.premi();
      // Opened without a nested event loop: it comes, and is answered, once
      // the command has returned. Nowhere near SQLite's 10 s; how short it
      // is, the benchmark measures.
      guitest::WaitUntil([&] { return !messaggi.detti.isEmpty() && !QApplication::activeModalWidget(); }, 5000);
      guitest::WaitUntil([] { return false; }, 100);
      ASSERT_EQ(messaggi.detti.size(), 1) << "one message";
      const Detto& detto = messaggi.detti[0];
      attesaMassima = std::max(attesaMassima, detto.ms);
      EXPECT_LT(detto.ms, 2000) << "the window was held";
      EXPECT_EQ(detto.titolo, c.titolo);
      EXPECT_EQ(detto.testo, c.messaggio);
      EXPECT_TRUE(detto.spiegazione.contains(QStringLiteral(" perché ") + mDB::MotivoOccupato() + "."))
          << detto.spiegazione.toStdString();
      EXPECT_FALSE(detto.spiegazione.contains("locked")) << detto.spiegazione.toStdString();
      QApplication::processEvents();
      EXPECT_EQ(c.pagina(), prima) << "the page changed";
    }
    guitest::DialogCapture nessuno;
    c.letto();
    EXPECT_TRUE(nessuno.shown.isEmpty()) << nessuno.Messages().join(" | ").toStdString();
  }
  std::printf("Longest wait of the window on the held archive: %lld ms\n", static_cast<long long>(attesaMassima));
  RecordProperty("attesa_massima_ms", static_cast<int>(attesaMassima));
  w->cmdStorico_Action();
}

// What follows a download, with the archive held meanwhile: the banner keeps
// its amounts, the archive page its draws and lists (and says why it was not
// read again); once free, both show the archive as it is.
TEST_F(HeldArchive, AfterADownloadTheBannerAndTheArchivePageKeepWhatTheyShow) {
  w->cmdStorico_Action();
  contStorico* storico = w->cntStorico();
  ListGrid* estrazioni = Di<ListGrid>(storico, "grdEstrazioni");
  ASSERT_GT(estrazioni->ListCount(), 0);
  const qint64 righe = estrazioni->ListCount();
  const QString prima = estrazioni->Cell(0, 0) + "|" + estrazioni->Cell(0, 2);
  const double montepremi = w->Stato().dTotMontepremi;
  // The newest draw's pool as a download would store it: read only once free.
  {
    DbSQLite db(Archivio());
    ASSERT_TRUE(db.Connect());
    db.SQLExecute("update ES02_MONTEPREMI set ES02_MONTEPREMIO = ES02_MONTEPREMIO + 1234567 where rowid = "
                  "(select rowid from ES02_MONTEPREMI order by ES02_ANNO desc, ES02_CONCORSO desc limit 1)");
    ASSERT_FALSE(db.Error);
  }
  {
    AltroProgramma altro(Archivio());
    MessaggiVeri messaggi(w, "archivio_tenuto_storico.png");
    QElapsedTimer t;
    t.start();
    w->RefreshMontepremio();
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(w->Stato().dTotMontepremi, montepremi) << "the amounts shown stay";
    QApplication::processEvents();
    EXPECT_TRUE(messaggi.detti.isEmpty());

    // The download window's closing reads the page again on a worker, which
    // waits there; the window answers meanwhile.
    t.restart();
    storico->RefreshDataInBackground();
    EXPECT_LT(t.elapsed(), 500);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !messaggi.detti.isEmpty(); }, 30000));
    QApplication::processEvents();
    ASSERT_EQ(messaggi.detti.size(), 1);
    EXPECT_EQ(messaggi.detti[0].titolo, "Storico estrazioni");
    EXPECT_EQ(messaggi.detti[0].testo, "Estrazioni non rilette");
    EXPECT_EQ(messaggi.detti[0].spiegazione,
              QStringLiteral("Le estrazioni non sono state rilette dall'archivio perché ") + mDB::MotivoOccupato() +
                  QStringLiteral(". La pagina mostra ancora quelle di prima."));
    EXPECT_EQ(estrazioni->ListCount(), righe);
    EXPECT_EQ(estrazioni->Cell(0, 0) + "|" + estrazioni->Cell(0, 2), prima);
    for (const char* lista : {"grdRitardatari", "grdFrequenti"})
      EXPECT_EQ(Di<VirtualListGrid>(storico, lista)->ListCount(), 90) << lista;
  }
  guitest::DialogCapture nessuno;
  w->RefreshMontepremio();
  EXPECT_EQ(w->Stato().dTotMontepremi, montepremi + 1234567);
  storico->RefreshDataInBackground();
  storico->AttendiLetturaInBackground();
  QApplication::processEvents();
  EXPECT_EQ(estrazioni->ListCount(), righe);
  EXPECT_TRUE(nessuno.shown.isEmpty()) << nessuno.Messages().join(" | ").toStdString();
  DbSQLite db(Archivio());
  ASSERT_TRUE(db.Connect());
  db.SQLExecute("update ES02_MONTEPREMI set ES02_MONTEPREMIO = ES02_MONTEPREMIO - 1234567 where rowid = "
                "(select rowid from ES02_MONTEPREMI order by ES02_ANNO desc, ES02_CONCORSO desc limit 1)");
  w->RefreshMontepremio();
}

// A draw chosen on the archive page while the archive is held: the page read
// it already, so the saved-systems page scores it all the same, its draw list
// holding it until the archive is free; then the list is the year's again.
TEST_F(HeldArchive, ADrawChosenOnTheArchivePageIsScoredWhileTheListWaits) {
  w->cmdStorico_Action();
  ListGrid* estrazioni = Di<ListGrid>(w->cntStorico(), "grdEstrazioni");
  ASSERT_GT(estrazioni->ListCount(), 400);
  auto* anni = Di<QComboBox>(Sistemi(), "cboAnno");
  auto* concorsi = Di<QComboBox>(Sistemi(), "cboConcorso");
  {
    AltroProgramma altro(Archivio());
    guitest::DialogCapture dialoghi;
    QElapsedTimer t;
    t.start();
    estrazioni->SetListIndex(400);  // a draw of an earlier year
    EXPECT_LT(t.elapsed(), 2000);
    const contStorico::StatoPagina& scelta = w->cntStorico()->Stato();
    ASSERT_GT(scelta.concorso, 0);
    EXPECT_EQ(Sistemi()->Stato().scelta.anno, scelta.anno);
    EXPECT_EQ(Sistemi()->Stato().scelta.concorso, scelta.concorso);
    EXPECT_EQ(Sistemi()->Stato().scelta.numeri, scelta.numeri);
    EXPECT_EQ(anni->currentText(), QString::number(scelta.anno));
    EXPECT_EQ(concorsi->currentText(), QString::number(scelta.concorso));
    EXPECT_EQ(concorsi->count(), 1) << "the list holds the draw chosen until it can be read";
    EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
  }
  const QString scelto = concorsi->currentText();
  guitest::DialogCapture nessuno;
  w->cmdSistemiSalvati_Action();
  EXPECT_GT(concorsi->count(), 1) << "read again once the page is shown";
  EXPECT_EQ(concorsi->currentText(), scelto);
  EXPECT_EQ(Sistemi()->Stato().scelta.concorso, scelto.toLongLong());
  EXPECT_TRUE(nessuno.shown.isEmpty()) << nessuno.Messages().join(" | ").toStdString();
  w->cmdStorico_Action();
  estrazioni->SetListIndex(0);
}

}  // namespace
