// The program started on a user database large enough for SQLite's check of
// it to run after the window shows, off the window's thread: the lists of
// algorithms and of saved systems, opened while the check goes on, show
// their column headings over the check's notice, and keep them once they
// are read. The check is held back by the test
// (avvio::FileUtente::TrattieniAperture) until the pages have been looked
// at, whatever the machine's load. The start runs in a process of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>

#include "Controlli.h"
#include "CustTabButton.h"
#include "DamagedDataFolders.h"
#include "DbSQLite.h"
#include "FileUtente.h"
#include "GuiTestSupport.h"
#include "ListGrid.h"
#include "SistemaIntegraleSql.h"
#include "algorithms/contAlgoritmi.h"
#include "data/user/userDB.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"

namespace {

QStringList Intestazioni(const ListGrid* g) {
  QStringList out;
  for (int c = 0; c < g->ColumnCount(); ++c) out << g->Heading(c);
  return out;
}

// The dark ink of the heading row.
QRect InchiostroIntestazioni(const QImage& img, const ListGrid* g) {
  const QRect riga(g->horizontalHeader()->mapTo(g, QPoint(0, 0)), g->horizontalHeader()->size());
  return guitest::Inchiostro(img, riga);
}

struct Lista {
  const char* scheda;  // the tab that shows its page
  const char* griglia;
  QStringList intestazioni;
  const char* larghezze;
  int righe;  // once read
  QWidget* (*pagina)(wMain*);
};

}  // namespace

TEST(ListsDuringTheCheckChild, DISABLED_Start) {
  if (!qEnvironmentVariableIsSet("QUINTORA_TEST_CONTROLLO")) GTEST_SKIP() << "started by ListsDuringTheCheck";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString appData = dir.filePath("data/");
  const QString file = damagedfolders::FirstStart(appData) + "UserData.s3db";
  {
    DbSQLite user(file);
    ASSERT_TRUE(user.Connect());
    damagedfolders::Exec(user,
                         "insert into AL01_ALGORITMI (AL01_DATA, AL01_NOME, AL01_DESCR) values "
                         "('2024-03-05', 'Ritardatari', 'I dieci più in ritardo'), "
                         "('2024-03-06', 'Decine', 'Le decine senza il 90');");
  }
  // A saved system of 26 numbers makes the file larger than the start
  // checks before the window.
  QString errore;
  ASSERT_GT(testsupport::SalvaIntegraleConSql(file, 26, QStringLiteral("Integrale di 26 numeri"), &errore), 0)
      << errore.toStdString();
  avvio::FileUtente::TrattieniAperture(true);
  guitest::StartProgramIn(appData);
  wMain* w = wMain::Instance();
  ASSERT_TRUE(userDB::InControllo());

  const Lista liste[] = {
      {"cmdAlgoritmi", "grdAlgoritmi", {"ID", "Data", "Nome", "Descrizione"}, "0,80,200,*", 2,
       [](wMain* m) -> QWidget* { return m->cntAlgoritmi(); }},
      {"cmdSistemiSalvati", "grdSistemi",
       {"ID", "Data", "Nome", "Tot.Numeri", "Garanzia del", "con X numeri", "Tot.Colonne"}, "0,80,*,100,100,100,100", 1,
       [](wMain* m) -> QWidget* { return m->cntSistSalvati(); }},
  };
  guitest::DialogCapture dialoghi;
  std::vector<QRect> durante;
  for (const Lista& l : liste) {
    SCOPED_TRACE(l.griglia);
    guitest::Controllo<CustTabButton>(w, l.scheda)->Push();
    QCoreApplication::processEvents();
    auto* lista = guitest::Controllo<ListGrid>(l.pagina(w), l.griglia);
    ASSERT_TRUE(userDB::InControllo());
    EXPECT_TRUE(lista->Avviso().startsWith("Controllo del ")) << lista->Avviso().toStdString();
    EXPECT_EQ(lista->ListCount(), 0);
    EXPECT_EQ(Intestazioni(lista), l.intestazioni);
    EXPECT_EQ(lista->ColumnWidths(), QString::fromLatin1(l.larghezze));
    const QImage img =
        guitest::SaveArtifact(lista, "algorithms", QStringLiteral("%1_durante_il_controllo.png").arg(l.griglia));
    durante.push_back(InchiostroIntestazioni(img, lista));
    // The headings written across the heading row ("ID" is hidden).
    EXPECT_GT(durante.back().width(), 280) << "no headings while the file is checked";
    guitest::SaveArtifact(w, "algorithms", QStringLiteral("pagina_%1_durante_il_controllo.png").arg(l.griglia));
  }

  // The verdict: the lists are read under the same headings.
  avvio::FileUtente::TrattieniAperture(false);
  for (size_t i = 0; i < std::size(liste); ++i) {
    const Lista& l = liste[i];
    SCOPED_TRACE(l.griglia);
    guitest::Controllo<CustTabButton>(w, l.scheda)->Push();
    auto* lista = guitest::Controllo<ListGrid>(l.pagina(w), l.griglia);
    ASSERT_TRUE(guitest::WaitUntil([lista, &l] { return lista->ListCount() == l.righe; }, 60000));
    EXPECT_TRUE(lista->Avviso().isEmpty()) << lista->Avviso().toStdString();
    EXPECT_EQ(Intestazioni(lista), l.intestazioni);
    const QImage img =
        guitest::SaveArtifact(lista, "algorithms", QStringLiteral("%1_dopo_il_controllo.png").arg(l.griglia));
    EXPECT_EQ(InchiostroIntestazioni(img, lista), durante[i]);
  }
  EXPECT_TRUE(dialoghi.shown.isEmpty()) << dialoghi.Messages().join(" | ").toStdString();
}

TEST(ListsDuringTheCheck, KeepTheirHeadings) {
  qputenv("QUINTORA_TEST_CONTROLLO", "1");
  QString output;
  EXPECT_TRUE(guitest::RunInOwnProcess("ListsDuringTheCheckChild.DISABLED_Start", &output)) << output.toStdString();
}
