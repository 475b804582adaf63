// The commands on the selected saved system: delete (with its question, its
// message and a failure half way), rename through the naming dialog, CSV
// export through the save dialog (answered here), and what the print and
// online-play buttons hand over.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "VirtualGrid.h"
#include "DialogAnswer.h"
#include "GuiTestSupport.h"
#include "SavedSystemsFixture.h"
#include "builder/wNomeSistema.h"
#include "online/wGiocaOnline.h"
#include "printing/PrintSurface.h"
#include "printing/mStampa.h"
#include "Controlli.h"

namespace {

using systemstest::Col;
using systemstest::Integrale;
using systemstest::SavedSystemsPage;

auto* const kArchive = ::testing::AddGlobalTestEnvironment(new systemstest::TestArchive);

class SavedSystemsCommands : public SavedSystemsPage {
 protected:
  void SetUp() override {
    SavedSystemsPage::SetUp();
    a = Save("Alfa", {1, 2, 3, 4, 5, 6, 7}, Integrale({1, 2, 3, 4, 5, 6, 7}));
    b = Save("Beta", {10, 20, 30, 40, 50, 60}, {Col(1, {10, 20, 30, 40, 50, 60})});
    Aggiorna(0);
    ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListCount(), 2);
  }
  void TearDown() override {
    contSistemiSalvati::ScegliFileCsv() = saved;
    SavedSystemsPage::TearDown();
  }
  qint64 Righe(qint64 id) { return Count(QString("select count(*) from SS02_COLONNE where SS02_ID_SS01 = %1").arg(id)); }
  qint64 Testate(qint64 id) { return Count(QString("select count(*) from SS01_SISTEMI where SS01_ID = %1").arg(id)); }

  // Answers the next naming dialog: checks what it offers, then types `text`
  // and confirms, or cancels when `text` is null.
  void RispondiNome(const QString& offerto, const QString& text) {
    risposta = std::make_unique<guitest::NamingAnswer<wNomeSistema>>([offerto, text](wNomeSistema& d) {
      EXPECT_TRUE(d.isModal());
      EXPECT_EQ(d.windowTitle(), "Nome sistema");
      EXPECT_EQ(d.txtNome->text(), offerto);
      EXPECT_EQ(d.txtNome->selectedText(), offerto);  // the whole name, replaced by typing
      if (text.isNull()) {
        d.txtNome->setText("non salvare");
        d.cmdClose->Push();
      } else {
        d.txtNome->setText(text);
        d.cmdSalva->Push();
      }
    });
  }

  qint64 a = 0, b = 0;
  std::unique_ptr<guitest::NamingAnswer<wNomeSistema>> risposta;
  contSistemiSalvati::FileChooser saved = contSistemiSalvati::ScegliFileCsv();
};

TEST_F(SavedSystemsCommands, DeleteAsksFirstAndRemovesTheSystemWithItsColumns) {
  const QString before = Dump("SS01_SISTEMI") + Dump("SS02_COLONNE");
  {
    guitest::DialogCapture no(false);
    guitest::Controllo<CustButton>(page, "cmdEliminaSistema")->Push();
    ASSERT_EQ(no.shown.size(), 1);
    EXPECT_EQ(no.shown[0].title, "Elimina Sistema");
    EXPECT_EQ(no.shown[0].message, "Eliminazione sistema");
    EXPECT_EQ(no.shown[0].explanation,
              QString::fromUtf8("Stai per eliminare questo sistema.\n\nSe prosegui non potrai più recuperarlo.\n\n"
                                "Sicuro di voler cancellare?"));
  }
  EXPECT_EQ(Dump("SS01_SISTEMI") + Dump("SS02_COLONNE"), before);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex(), 0);
  EXPECT_EQ(refreshes, 1);

  {
    guitest::DialogCapture yes(true);
    guitest::Controllo<CustButton>(page, "cmdEliminaSistema")->Push();
    ASSERT_TRUE(AttendiEliminazione());
    ASSERT_EQ(yes.shown.size(), 2);
    EXPECT_EQ(yes.shown[1].title, "Sistema Eliminato");
    EXPECT_EQ(yes.shown[1].message, "Eliminazione terminata");
    EXPECT_EQ(yes.shown[1].explanation, QString::fromUtf8("Il sistema è stato eliminato."));
  }
  EXPECT_EQ(Testate(a), 0);
  EXPECT_EQ(Righe(a), 0);
  EXPECT_EQ(Righe(b), 1);
  ASSERT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListCount(), 1);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->Cell(0, 2), "Beta");
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex(), 0);
  EXPECT_EQ(page->Stato().Ridotte.size(), 1u);

  // The only system left: an empty page with its commands disabled.
  {
    guitest::DialogCapture yes(true);
    guitest::Controllo<CustButton>(page, "cmdEliminaSistema")->Push();
    ASSERT_TRUE(AttendiEliminazione());
  }
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListCount(), 0);
  EXPECT_EQ(guitest::Controllo<VirtualListGrid>(page, "grdColonne")->ListCount(), 0);
  EXPECT_TRUE(ComandiAbilitati(false));
  EXPECT_EQ(Count("select count(*) from SS02_COLONNE"), 0);
}

TEST_F(SavedSystemsCommands, ADeleteThatFailsHalfWayChangesNothingAndSaysSo) {
  // The system's row cannot go once its columns are gone.
  Exec("create trigger no_delete before delete on SS01_SISTEMI begin select raise(abort, 'bloccato'); end;");
  const QString before = Dump("SS01_SISTEMI") + Dump("SS02_COLONNE");
  guitest::DialogCapture yes(true);
  guitest::Controllo<CustButton>(page, "cmdEliminaSistema")->Push();
  ASSERT_TRUE(AttendiEliminazione());
  EXPECT_EQ(Dump("SS01_SISTEMI") + Dump("SS02_COLONNE"), before);
  ASSERT_EQ(yes.shown.size(), 2);
  EXPECT_EQ(yes.shown[1].message, "Eliminazione non riuscita");
  EXPECT_TRUE(yes.shown[1].explanation.startsWith("Sistema non eliminato")) << yes.shown[1].explanation.toStdString();
  EXPECT_NE(yes.shown[1].title, "Sistema Eliminato");
  // The system stays listed, selected, with all its columns.
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListCount(), 2);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->RowTag(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex()).Field("SS01_ID").IntegerValue(), a);
  EXPECT_EQ(page->Stato().Ridotte.size(), 7u);
}

// A delete whose worker waits for another program's lock ends with the page:
// the page goes at once, without waiting for the lock, and nothing is
// deleted nor told afterwards.
TEST_F(SavedSystemsCommands, ADeleteWaitingForAnotherProgramEndsWithThePageAndDeletesNothing) {
  const QString before = Dump("SS01_SISTEMI") + Dump("SS02_COLONNE");
  DbSQLite altro(db_.DatabaseFile);
  ASSERT_TRUE(altro.Connect());
  altro.SQLExecute("begin exclusive");
  ASSERT_FALSE(altro.Error) << altro.ErrorMessage.toStdString();
  guitest::DialogCapture yes(true);
  guitest::Controllo<CustButton>(page, "cmdEliminaSistema")->Push();
  ASSERT_GE(page->SistemaInEliminazione(), 0) << "the delete goes on on its worker";
  QElapsedTimer t;
  t.start();
  page.reset();
  // The worker would wait 3 s for the lock: the page's end stops the wait.
  EXPECT_LT(t.elapsed(), 2000);
  QApplication::processEvents();
  EXPECT_EQ(yes.shown.size(), 1) << "the question alone: " << yes.Messages().join(" | ").toStdString();
  altro.SQLExecute("rollback");
  EXPECT_EQ(Dump("SS01_SISTEMI") + Dump("SS02_COLONNE"), before);
}

TEST_F(SavedSystemsCommands, RenameOffersTheTrimmedNameAndKeepsTheSystemSelected) {
  Exec(QString("update SS01_SISTEMI set SS01_NOME = '  Beta  ' where SS01_ID = %1").arg(b));
  Aggiorna(b);
  const int row = guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex();
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->Cell(row, 2), "  Beta  ");

  struct Case {
    QString typed, stored;
  };
  const Case cases[] = {
      {"  Nuovo nome  ", "Nuovo nome"},
      {"L'ambo \"secco\"", "L'ambo \"secco\""},
      {"   ", ""},
      {QString(300, QChar(u'x')), QString(255, QChar(u'x'))},
  };
  QString offered = "Beta";
  for (const Case& k : cases) {
    RispondiNome(offered, k.typed);
    guitest::Controllo<CustButton>(page, "cmdRinominaSistema")->Push();
    EXPECT_TRUE(risposta->opened);
    auto rs = db_.SQLSelect(QString("select SS01_NOME from SS01_SISTEMI where SS01_ID = %1").arg(b));
    ASSERT_TRUE(rs.has_value());
    EXPECT_EQ(rs->Field(0, 0).StringValue(), k.stored);
    const int now = guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex();
    EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->RowTag(now).Field("SS01_ID").IntegerValue(), b);
    EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->Cell(now, 2), k.stored);
    offered = k.stored.left(255);
  }

  // Cancelling stores nothing and does not fill the list again.
  const int fills = refreshes;
  const QString before = Dump("SS01_SISTEMI");
  RispondiNome(offered, QString());
  guitest::Controllo<CustButton>(page, "cmdRinominaSistema")->Push();
  EXPECT_EQ(Dump("SS01_SISTEMI"), before);
  EXPECT_EQ(refreshes, fills);
}

TEST_F(SavedSystemsCommands, ARenameThatCannotBeStoredIsSaid) {
  Exec("create trigger no_rename before update on SS01_SISTEMI begin select raise(abort, 'bloccato'); end;");
  guitest::DialogCapture capture;
  RispondiNome("Alfa", "Gamma");
  guitest::Controllo<CustButton>(page, "cmdRinominaSistema")->Push();
  ASSERT_EQ(capture.shown.size(), 1);
  EXPECT_EQ(capture.shown[0].message, "Nome non salvato");
  // Why, in Italian, then the database's words as the detail.
  const QStringList why = capture.shown[0].explanation.split('\n');
  ASSERT_EQ(why.size(), 2) << qPrintable(capture.shown[0].explanation);
  EXPECT_EQ(why[0], "Il nuovo nome non è stato salvato perché i dati non rispettano un vincolo del database: il "
                    "sistema mantiene il nome di prima.");
  EXPECT_TRUE(why[1].contains("bloccato")) << qPrintable(why[1]);
  EXPECT_EQ(guitest::Controllo<ListGrid>(page, "grdSistemi")->Cell(guitest::Controllo<ListGrid>(page, "grdSistemi")->ListIndex(), 2), "Alfa");
}

// The real save dialog, accepted with the Return key as the user leaves it:
// the file written is the one it offered, named after the system and ending
// in ".csv", whatever the system's name holds.
TEST_F(SavedSystemsCommands, TheSaveDialogWritesTheFileItOffers) {
  const std::pair<QString, QString> casi[] = {
      {QString::fromUtf8("Sistema/uno \"città\" l'8"), QString::fromUtf8("Sistema-uno città l'8.csv")},
      {"Sistema 1.5", "Sistema 1.5.csv"},
      {"*.txt", "txt.csv"},
  };
  for (const auto& [nome, file] : casi) {
    SCOPED_TRACE(nome.toStdString());
    QTemporaryDir out;
    Exec(QString("update SS01_SISTEMI set SS01_NOME = '%1' where SS01_ID = %2").arg(QString(nome).replace("'", "''")).arg(a));
    Aggiorna(a);
    QString offerto;
    bool aperto = false;
    QTimer cerca;
    QObject::connect(&cerca, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      cerca.stop();
      aperto = true;
      auto* campo = d->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(campo, nullptr);
      offerto = campo->text();
      d->setDirectory(out.path());
      campo->setText(offerto);  // the folder changed; the name as offered
      QTest::keyClick(campo, Qt::Key_Return);
    });
    cerca.start(20);
    guitest::DialogCapture capture;
    guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->Push();
    cerca.stop();
    ASSERT_TRUE(aperto);
    EXPECT_EQ(offerto, file);
    EXPECT_TRUE(capture.shown.isEmpty()) << capture.Messages().join(";").toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList({file}));
    QFile f(out.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count('\n'), 7);
  }
}

TEST_F(SavedSystemsCommands, CsvExportWritesOneLinePerColumnToTheChosenFile) {
  QTemporaryDir out;
  QString asked;
  QStringList seen;
  contSistemiSalvati::ScegliFileCsv() = [&](QWidget*, const QString& title, const QString& prompt,
                                            const QString& name) {
    seen = {title, prompt, name};
    return asked;
  };
  Exec(QString("update SS01_SISTEMI set SS01_NOME = ' A/B:\ncinque ' where SS01_ID = %1").arg(a));
  Aggiorna(a);

  // Cancelled: no file.
  asked.clear();
  guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->Push();
  EXPECT_EQ(seen, QStringList({"Esporta sistema in CSV", "Esporta in CSV", "A-B-cinque.csv"}));

  // Written, then written again over the first file.
  asked = out.filePath("sistema.csv");
  QFile old(asked);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("vecchio contenuto che deve sparire\n");
  old.close();
  guitest::DialogCapture capture;
  guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->Push();
  QFile f(asked);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  ASSERT_EQ(lines.size(), 8);  // seven lines, each ended
  EXPECT_EQ(lines[0], "1;2;3;4;5;6");
  EXPECT_EQ(lines[6], "2;3;4;5;6;7");
  EXPECT_EQ(lines[7], "");
  for (int i = 0; i < 7; ++i) {
    const ClsColonna& c = page->Stato().Ridotte[static_cast<size_t>(i)];
    EXPECT_EQ(lines[i], QString("%1;%2;%3;%4;%5;%6").arg(c.Num1).arg(c.Num2).arg(c.Num3).arg(c.Num4).arg(c.Num5).arg(c.Num6).toLatin1());
  }
  EXPECT_TRUE(capture.shown.isEmpty());

  // A file that cannot be written is told to the user.
  asked = out.filePath("manca/dentro.csv");
  guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->Push();
  ASSERT_EQ(capture.shown.size(), 1);
  EXPECT_EQ(capture.shown[0].message, "Esportazione non riuscita");
  // Why, in Italian, first; the system's words only as the detail.
  const QStringList why = capture.shown[0].explanation.split('\n');
  ASSERT_EQ(why.size(), 2) << qPrintable(capture.shown[0].explanation);
  EXPECT_EQ(why[0], "Il file " + asked + " non è stato scritto: la cartella " +
                        QDir::toNativeSeparators(out.filePath("manca")) + " non esiste.");
  EXPECT_TRUE(why[1].startsWith("(dettaglio: ")) << qPrintable(why[1]);
  EXPECT_FALSE(QFile::exists(asked));
}

TEST_F(SavedSystemsCommands, ASystemWithoutColumnsExportsNothing) {
  const qint64 vuoto = Save("Vuoto", {1, 2, 3, 4, 5, 6}, {}, QDate(2024, 6, 1));
  Aggiorna(vuoto);
  bool asked = false;
  contSistemiSalvati::ScegliFileCsv() = [&](QWidget*, const QString&, const QString&, const QString&) {
    asked = true;
    return QString();
  };
  guitest::Controllo<CustButton>(page, "cmdEsportaCSV")->Push();
  EXPECT_FALSE(asked);
}

TEST_F(SavedSystemsCommands, PrintAndOnlinePlayGetTheSelectedSystemsColumns) {
  auto same = [](const std::vector<ClsColonna>& x, const std::vector<ClsColonna>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i].ID != y[i].ID || x[i].Num1 != y[i].Num1 || x[i].Num6 != y[i].Num6) return false;
    return true;
  };
  auto fine = [] {
    return guitest::WaitUntil([] { return !mStampa::ProspettoInPreparazione() && mStampa::InCorso() == nullptr; },
                              30000);
  };
  auto pages = [](const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray pdf = f.readAll();
    return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page\r"));
  };
  // The prints go to PDF files in place of the printer's dialogs.
  QList<mStampa::PrintJob> jobs;
  QString pdf;
  const mStampa::PrintBackend previous = mStampa::SetPrintBackend([&](const mStampa::PrintJob& job) {
    jobs << job;
    return PainterSurface::ForPdf(pdf, job.carta, job.paginaIntera);
  });

  // Seven columns: two slips of five.
  pdf = guitest::ArtifactPath("systems", "slips_of_a_saved_system.pdf");
  guitest::Controllo<CustButton>(page, "cmdStampaSistema")->Push();
  // The print shares the page's block of columns, copied nowhere.
  EXPECT_EQ(mStampa::VirtualRidotte().Blocco(), page->Stato().Ridotte.Blocco());
  ASSERT_TRUE(fine());
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0].tipo, mStampa::PrintJob::Tipo::Schedine);
  EXPECT_EQ(pages(pdf), 2);

  // The A4 summary of the selected system.
  pdf = guitest::ArtifactPath("systems", "summary_of_a_saved_system.pdf");
  guitest::Controllo<CustButton>(page, "cmdStampaProspetto")->Push();
  ASSERT_TRUE(fine());
  ASSERT_EQ(jobs.size(), 2);
  EXPECT_EQ(jobs[1].tipo, mStampa::PrintJob::Tipo::Prospetto);
  EXPECT_GE(pages(pdf), 1);
  mStampa::SetPrintBackend(previous);

  guitest::Controllo<CustButton>(page, "cmdGiocaOnline")->Push();
  wGiocaOnline* w = wGiocaOnline::Instance();
  // The window shares one compact block of the columns.
  auto columns = [](const std::shared_ptr<const ColonneCompatte>& block) {
    std::vector<ClsColonna> v;
    for (qint64 i = 0; block && i < block->Count(); ++i) v.push_back(block->ToClsColonna(i));
    return v;
  };
  EXPECT_TRUE(same(columns(w->Ridotte), page->Stato().Ridotte.Vettore()));
  EXPECT_EQ(w->ColorRowBack, page->ColorRowBack);
  EXPECT_TRUE(w->isVisible());
  // A second system while the window is open: the same window, its columns.
  Scegli(1);
  guitest::Controllo<CustButton>(page, "cmdGiocaOnline")->Push();
  EXPECT_EQ(wGiocaOnline::Instance(), w);
  ASSERT_TRUE(w->Ridotte);
  EXPECT_EQ(w->Ridotte->Count(), 1);
  w->close();
}

}  // namespace

namespace {

// The naming dialog itself: Return (on its release) confirms, Esc cancels,
// and it opens centred on its owner.
TEST(NamingDialog, ReturnConfirmsEscCancelsCentredOnTheOwner) {
  QWidget owner;
  owner.setGeometry(100, 50, 1261, 720);
  owner.show();
  struct Case {
    int key;
    bool confirmed;
    QString name;
  };
  for (const Case& k : {Case{Qt::Key_Return, true, "Sistema del lunedì"}, Case{Qt::Key_Escape, false, ""}}) {
    wNomeSistema d;
    d.txtNome->setText(QString::fromUtf8("  Sistema del lunedì "));
    d.bDaSalvare = !k.confirmed;
    QPoint at;
    QTimer::singleShot(0, [&] {
      at = d.geometry().topLeft();  // its content area, like the owner's geometry
      QWidget* target = k.key == Qt::Key_Escape ? static_cast<QWidget*>(&d) : d.txtNome;
      QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
      if (d.isVisible()) {
        EXPECT_EQ(k.key, Qt::Key_Return);  // Return acts on its release only
        QKeyEvent release(QEvent::KeyRelease, k.key, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
      }
    });
    d.ShowModalWithin(&owner);
    EXPECT_EQ(d.bDaSalvare, k.confirmed);
    EXPECT_EQ(d.NomeSistema, k.name);
    EXPECT_EQ(at, QPoint(525, 337));
    EXPECT_EQ(d.size(), QSize(410, 145));
  }
}

}  // namespace
