// The simulator of the download window on the shipped archive: the draw
// replay of the latest stored draw with its voice (a recording fake), the
// system-win replay of a saved system (counts checked against a count made in
// SQL), pause and resume, the buttons and the close rule around a replay, the
// two replays' own counters, and the refusal to start without a stored draw.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <memory>

#include "CustButton.h"
#include "DbSQLite.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "Log.h"
#include "SingleWindow.h"
#include "archive/wSync.h"
#include "data/archive/mDB.h"
#include "data/user/userDB.h"
#include "simulation/VoceProcesso.h"
#include "ui/main/wMain.h"

namespace {

// Records every announcement handed to any window's voice.
QStringList* gSaid = nullptr;
struct RecordingVoice : simulazione::Voce {
  void Annuncia(const QString& testo) override {
    if (gSaid) gSaid->append(testo);
  }
};

struct Drawn {
  std::array<qint64, 6> num;
  qint64 jolly, superstar;
};

// The newest draw read straight from the archive's draw table.
Drawn LatestDraw() {
  auto rs = mDB::DB->SQLSelect(
      "select ES01_NUM1, ES01_NUM2, ES01_NUM3, ES01_NUM4, ES01_NUM5, ES01_NUM6, ES01_NUMJ, ES01_NUMSS "
      "from ES01_ESTRAZIONI order by ES01_ANNO desc, ES01_CONCORSO desc limit 1");
  Drawn d{};
  if (!rs || rs->RecordCount() == 0) return d;
  for (int i = 0; i < 6; ++i) d.num[static_cast<size_t>(i)] = rs->Field(0, i).IntegerValue();
  d.jolly = rs->Field(0, 6).IntegerValue();
  d.superstar = rs->Field(0, 7).IntegerValue();
  return d;
}

class ReplayWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    guitest::StartProgram();
    simulazione::SetFabbricaVoce([] { return std::make_unique<RecordingVoice>(); });
  }
  static void TearDownTestSuite() { simulazione::SetFabbricaVoce(nullptr); }

  void SetUp() override {
    said.clear();
    gSaid = &said;
    Exec(*userDB::uDB(), "delete from SS02_COLONNE; delete from SS01_SISTEMI;");
  }
  void TearDown() override {
    Close();
    gSaid = nullptr;
  }

  static void Exec(DbSQLite& db, const QString& sql) {
    db.SQLExecute(sql);
    ASSERT_FALSE(db.Error) << qPrintable(db.ErrorMessage) << " in " << qPrintable(sql);
  }

  // Opens the window as the archive page does (without the modal loop).
  void Open() {
    w = SingleInstance<wSync>();
    w->ParentWindow = wMain::Instance();
    w->BackColor = wMain::Instance()->Stato().cColorBackground;
    w->Prepara();
    w->show();
  }
  // Until the system's columns, read on a worker, have been scored and the
  // replay started (or the player told why not).
  bool AttendiLettura() {
    return guitest::WaitUntil([this] { return w && !w->letturaSistema_; }, 30000);
  }
  void Close() {
    if (!w) return;
    w->tmrSimulaEstraz->stop();
    w->tmrSimulaVerSist->stop();
    w->close();
    guitest::WaitUntil([this] { return w.isNull(); }, 5000);
  }

  // Counts the ticks a timer gives by itself from now on: a test's wait for
  // a state lets the window's own timers run, as many times as the machine's
  // load makes it, so a replay's length is the ticks counted here and those
  // run by hand together.
  static std::shared_ptr<int> CountTicks(QTimer* t) {
    auto n = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, t, [n] { ++*n; });
    return n;
  }

  // Ticks of a timer run by hand until it stops; returns how many.
  static int RunTimer(QTimer* t, void (wSync::*tick)(), wSync* w, int limit = 2000) {
    int n = 0;
    while (t->isActive() && n < limit) {
      (w->*tick)();
      ++n;
    }
    return n;
  }

  void ExpectReplayButtons(bool drawRunning, bool systemRunning) {
    const bool idle = !drawRunning && !systemRunning;
    // The system's commands only with a saved system listed.
    const bool listed = w->cboSistemi->count() > 0;
    EXPECT_EQ(w->cmdSimulaEstrazione->isEnabled(), idle);
    EXPECT_EQ(w->cmdSimulaSistema->isEnabled(), idle && listed);
    EXPECT_EQ(w->cboSistemi->isEnabled(), idle);
    EXPECT_EQ(w->cmdSync->isEnabled(), idle);
    EXPECT_EQ(w->cmdClose->isEnabled(), idle);
    EXPECT_EQ(w->cmdPausaEstraz->isEnabled(), !systemRunning);
    EXPECT_EQ(w->cmdPausaVerSist->isEnabled(), !drawRunning && listed);
    EXPECT_EQ(w->tmrSimulaEstraz->isActive(), drawRunning);
    EXPECT_EQ(w->tmrSimulaVerSist->isActive(), systemRunning);
    EXPECT_FALSE(w->Event_CancelClose()) << "a replay never keeps the window open";
  }

  // A saved system of the drawn numbers, the Jolly and more up to `size`
  // numbers: every combination of six of them, so that every score occurs.
  qint64 SaveSystem(const Drawn& d, const QString& name, QString* numbers, int size = 15) {
    std::vector<qint64> pool(d.num.begin(), d.num.end());
    pool.push_back(d.jolly);
    for (qint64 n = 1; static_cast<int>(pool.size()) < size; ++n)
      if (std::find(pool.begin(), pool.end(), n) == pool.end()) pool.push_back(n);
    QStringList list;
    for (qint64 n : pool) list << QString::number(n);
    *numbers = list.join(',');
    std::vector<ClsColonna> cols;
    std::array<int, 6> k{0, 1, 2, 3, 4, 5};
    for (;;) {
      ClsColonna col;
      col.ID = static_cast<qint64>(cols.size()) + 1;
      col.Num1 = pool[k[0]], col.Num2 = pool[k[1]], col.Num3 = pool[k[2]];
      col.Num4 = pool[k[3]], col.Num5 = pool[k[4]], col.Num6 = pool[k[5]];
      cols.push_back(col);
      int i = 5;
      while (i >= 0 && k[i] == size - 6 + i) --i;
      if (i < 0) break;
      ++k[i];
      for (int j = i + 1; j < 6; ++j) k[j] = k[j - 1] + 1;
    }
    SS01_SISTEMI s;
    s.SS01_DATA = QDate(2026, 10, 9);
    s.SS01_NOME = name;
    s.SS01_NUMERI = *numbers;
    s.SS01_TOT_NUMERI = size;
    s.SS01_GARANZIA_DEL = 6;
    s.SS01_TOT_COLONNE = static_cast<qint64>(cols.size());
    const userDB::EsitoScrittura e = userDB::SalvaSistema(s, cols);
    EXPECT_TRUE(e.ok) << e.messaggio.toStdString();
    return e.id;
  }

  // The counts of system `id` against draw `d`, made by the database.
  static simulazione::Vincite CountedInSql(qint64 id, const Drawn& d) {
    QStringList in;
    for (qint64 n : d.num) in << QString::number(n);
    const QString set = "(" + in.join(',') + ")";
    QString hits, jolly;
    for (int i = 1; i <= 6; ++i) {
      hits += QString("%1(SS02_NUM%2 in %3)").arg(i > 1 ? " + " : "").arg(i).arg(set);
      jolly += QString("%1SS02_NUM%2 = %3").arg(i > 1 ? " or " : "").arg(i).arg(d.jolly);
    }
    auto rs = userDB::uDB()->SQLSelect(
        "select sum(h = 2), sum(h = 3), sum(h = 4), sum(h = 5 and not j), sum(h = 5 and j), sum(h = 6) from (select " +
        hits + " as h, (" + jolly + ") as j from SS02_COLONNE where SS02_ID_SS01 = " + QString::number(id) + ")");
    simulazione::Vincite v;
    EXPECT_TRUE(rs.has_value());
    if (!rs) return v;
    qint64* got[] = {&v.Punti2, &v.Punti3, &v.Punti4, &v.Punti5, &v.Punti5p, &v.Punti6};
    for (int i = 0; i < 6; ++i) *got[i] = rs->Field(0, i).IntegerValue();
    return v;
  }

  QStringList said;
  QPointer<wSync> w;
};

// A replay never keeps the window open: the player's close (its close box,
// Escape) closes it at once, whichever replay runs, and nothing of it ticks
// afterwards.
TEST_F(ReplayWindow, ThePlayersCloseDuringAReplayClosesAtOnce) {
  QString numbers;
  SaveSystem(LatestDraw(), "Chiusura", &numbers);
  for (const bool sistema : {false, true}) {
    SCOPED_TRACE(sistema ? "system replay" : "draw replay");
    Open();
    if (sistema) {
      ASSERT_EQ(w->cboSistemi->count(), 1);
      w->cmdSimulaSistema->Push();
      ASSERT_TRUE(AttendiLettura());
      ASSERT_TRUE(w->tmrSimulaVerSist->isActive());
    } else {
      w->cmdSimulaEstrazione->Push();
      ASSERT_TRUE(w->tmrSimulaEstraz->isActive());
    }
    QPointer<QTimer> estrazione = w->tmrSimulaEstraz, verifica = w->tmrSimulaVerSist;
    w->close();
    EXPECT_TRUE(guitest::WaitUntil([&] { return w.isNull(); }, 5000)) << "closed at once";
    EXPECT_FALSE(estrazione && estrazione->isActive());
    EXPECT_FALSE(verifica && verifica->isActive());
  }
}

TEST_F(ReplayWindow, DrawReplayShowsAndAnnouncesTheLatestDrawAndEndsByItself) {
  const Drawn d = LatestDraw();
  ASSERT_GT(d.num[0], 0);
  Open();
  EXPECT_TRUE(w->lstInfo->isVisible());  // over the canvas

  w->cmdSimulaEstrazione->Push();
  EXPECT_FALSE(w->lstInfo->isVisible());
  EXPECT_FALSE(w->lblLog->isVisible());
  EXPECT_TRUE(w->picReal->isVisible());
  EXPECT_EQ(w->iTipoSimulazione, 0);
  ExpectReplayButtons(true, false);

  // The timer drives the replay on its own...
  ASSERT_TRUE(guitest::WaitUntil([&] { return w->simEstrazione.iSimula() >= 3; }, 5000));
  // ...and, by hand from here, runs to its end: 450 ticks in all.
  const qint64 before = w->simEstrazione.iSimula();
  const int ticks = RunTimer(w->tmrSimulaEstraz, &wSync::tmrSimulaEstraz_Action, w);
  EXPECT_EQ(before + ticks, 450);
  EXPECT_EQ(w->simEstrazione.iSimula(), 450);
  ExpectReplayButtons(false, false);
  EXPECT_TRUE(w->cmdFerma->isEnabled());

  const QStringList expected{
      QString("Primo estratto: %1").arg(d.num[0]),  QString("Secondo estratto: %1").arg(d.num[1]),
      QString("Terzo estratto: %1").arg(d.num[2]),  QString("Quarto estratto: %1").arg(d.num[3]),
      QString("Quinto estratto: %1").arg(d.num[4]), QString("Sesto estratto: %1").arg(d.num[5]),
      QString("Numero Jolly: %1").arg(d.jolly),     QString("Super Star: %1").arg(d.superstar),
  };
  EXPECT_EQ(said, expected);

  // The last frame: the eight balls in their colours with the real numbers.
  const QImage canvas = guitest::SaveArtifact(w->picReal, "replay", "replay_draw_end.png");
  guitest::SaveArtifact(w, "replay", "replay_draw_end_window.png");
  ASSERT_EQ(canvas.size(), QSize(854, 182));
  const int lefts[] = {25, 115, 205, 295, 385, 475, 610, 745};
  for (int k = 0; k < 8; ++k) {
    const QColor fill = canvas.pixelColor(lefts[k] + 8, 67);
    const QColor want = k < 6 ? QColor(0xFD, 0xC3, 0x00) : k == 6 ? QColor(0xE6, 0x33, 0x38) : QColor(0x0F, 0x7F, 0xFE);
    EXPECT_EQ(fill, want) << k;
  }
  EXPECT_EQ(canvas.pixelColor(5, 5), wMain::Instance()->Stato().cColorBackground);
  for (const auto& c : w->simEstrazione.Fotogramma()) EXPECT_TRUE(c.Ferma);

  // Repaints after the end say nothing more; the window may now close.
  w->picReal->repaint();
  EXPECT_EQ(said.size(), 8);
  w->close();
  EXPECT_TRUE(guitest::WaitUntil([&] { return w.isNull(); }));
}

TEST_F(ReplayWindow, PauseActsOnlyOnAStartedReplayThatHasNotEnded) {
  QString numbers;
  SaveSystem(LatestDraw(), "Pausa", &numbers);
  Open();
  // Before any start: nothing runs, nothing shows, nothing is said.
  w->cmdPausaEstraz->Push();
  w->cmdPausaVerSist->Push();
  ExpectReplayButtons(false, false);
  EXPECT_TRUE(w->lstInfo->isVisible());
  EXPECT_FALSE(w->simEstrazione.Avviato());
  EXPECT_FALSE(w->simSistema.Avviato());
  EXPECT_TRUE(said.isEmpty());

  w->cmdSimulaEstrazione->Push();
  for (int i = 0; i < 60; ++i) w->tmrSimulaEstraz_Action();
  w->cmdPausaEstraz->Push();
  ExpectReplayButtons(false, false);
  EXPECT_EQ(w->simEstrazione.iSimula(), 60);
  EXPECT_EQ(said.size(), 1);
  w->cmdPausaEstraz->Push();
  ExpectReplayButtons(true, false);
  const int rest = RunTimer(w->tmrSimulaEstraz, &wSync::tmrSimulaEstraz_Action, w);
  EXPECT_EQ(rest, 390);

  // After the end the pause button no longer starts the timer: the counter
  // never runs past the end and the window can close.
  w->cmdPausaEstraz->Push();
  ExpectReplayButtons(false, false);
  EXPECT_EQ(w->simEstrazione.iSimula(), 450);
  EXPECT_EQ(said.size(), 8);
}

TEST_F(ReplayWindow, TheTwoReplaysKeepTheirOwnCounters) {
  QString numbers;
  SaveSystem(LatestDraw(), "Contatori", &numbers);
  Open();
  w->cmdSimulaEstrazione->Push();
  for (int i = 0; i < 120; ++i) w->tmrSimulaEstraz_Action();
  w->cmdPausaEstraz->Push();
  EXPECT_EQ(said.size(), 2);

  // The system replay, started while the draw replay is paused, counts from
  // 0: as many as its timer has ticked since it started.
  const auto ticked = CountTicks(w->tmrSimulaVerSist);
  w->cmdSimulaSistema->Push();
  ASSERT_TRUE(AttendiLettura());
  EXPECT_EQ(w->iTipoSimulazione, 1);
  EXPECT_EQ(w->simSistema.iSimula(), *ticked);
  ExpectReplayButtons(false, true);
  EXPECT_EQ(*ticked + RunTimer(w->tmrSimulaVerSist, &wSync::tmrSimulaVerSist_Action, w), 400);
  EXPECT_EQ(w->simSistema.iSimula(), 400);
  EXPECT_EQ(w->simEstrazione.iSimula(), 120);

  // The draw replay goes on from its own 120, on its own picture, to 450.
  w->cmdPausaEstraz->Push();
  EXPECT_EQ(w->iTipoSimulazione, 0);
  ExpectReplayButtons(true, false);
  EXPECT_EQ(RunTimer(w->tmrSimulaEstraz, &wSync::tmrSimulaEstraz_Action, w), 330);
  EXPECT_EQ(said.size(), 2 + 7 + 6);
}

TEST_F(ReplayWindow, SystemWinsAgainstTheLatestDrawMatchACountInSql) {
  const Drawn d = LatestDraw();
  QString numbers;
  const qint64 id = SaveSystem(d, "  Prova completa ", &numbers);
  Open();
  ASSERT_EQ(w->cboSistemi->count(), 1);
  EXPECT_EQ(w->cboSistemi->itemText(0), "09/10/2026 - Prova completa - [N.15] - [G.6] - [C.5005]");
  EXPECT_EQ(w->cboSistemi->currentIndex(), 0);
  EXPECT_TRUE(w->cmdSimulaSistema->isEnabled());

  const auto ticked = CountTicks(w->tmrSimulaVerSist);
  w->cmdSimulaSistema->Push();
  // Read and scored on a worker, a moment later.
  ASSERT_TRUE(AttendiLettura());
  ASSERT_TRUE(w->Ridotte);
  EXPECT_EQ(w->Ridotte->Count(), 5005);
  EXPECT_FALSE(w->lstInfo->isVisible());
  EXPECT_TRUE(w->picReal->isVisible());
  ExpectReplayButtons(false, true);
  EXPECT_EQ(*ticked + RunTimer(w->tmrSimulaVerSist, &wSync::tmrSimulaVerSist_Action, w), 400);
  EXPECT_EQ(w->simSistema.iSimula(), 400);
  ExpectReplayButtons(false, false);

  // The same counts made by the database from the stored columns.
  const simulazione::Vincite& v = w->LastVincite;
  const simulazione::Vincite sql = CountedInSql(id, d);
  const qint64 got[] = {v.Punti2, v.Punti3, v.Punti4, v.Punti5, v.Punti5p, v.Punti6};
  const qint64 want[] = {sql.Punti2, sql.Punti3, sql.Punti4, sql.Punti5, sql.Punti5p, sql.Punti6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << i;
  // And as counted by hand: six of the 15 numbers drawn, the Jolly among the
  // other nine.
  EXPECT_EQ(v.PuntiTotali, 6);
  EXPECT_EQ(v.Punti2, 15 * 126);
  EXPECT_EQ(v.Punti3, 20 * 84);
  EXPECT_EQ(v.Punti4, 15 * 36);
  EXPECT_EQ(v.Punti5, 6 * 8);
  EXPECT_EQ(v.Punti5p, 6);
  EXPECT_EQ(v.Punti6, 1);

  const QStringList expected{
      "Numeri vincenti: 6",
      QString("Punteggio 2, vincite: %1").arg(v.Punti2),
      QString("Punteggio 3, vincite: %1").arg(v.Punti3),
      QString("Punteggio 4, vincite: %1").arg(v.Punti4),
      QString("Punteggio 5, vincite: %1").arg(v.Punti5),
      QString("Punteggio 5+1, vincite: %1").arg(v.Punti5p),
      "Punteggio 6, vincite: 1",
  };
  EXPECT_EQ(said, expected);

  const QImage canvas = guitest::SaveArtifact(w->picReal, "replay", "replay_system_end.png");
  guitest::SaveArtifact(w, "replay", "replay_system_end_window.png");
  EXPECT_EQ(canvas.pixelColor(225, 15), QColor(0x0F, 0x7F, 0xFE));  // box of score 2
  EXPECT_EQ(canvas.pixelColor(665, 155), QColor(0xE6, 0x33, 0x38));  // box of score 6
}

// A system of tens of thousands of columns is read and scored on a worker
// (as every system is): the press returns at once with the buttons off, the
// log says what goes on, and the replay starts with the counts the database
// makes. So is one whose row says far fewer columns than it holds (the log
// then says nothing of a long reading).
TEST_F(ReplayWindow, ALargeSystemIsReadOnAWorkerAndScoredAsTheDatabaseCounts) {
  const Drawn d = LatestDraw();
  const struct {
    const char* name;
    const char* rowSays;
    const char* logRow;
  } cases[] = {
      {"as its row says", nullptr, "Lettura delle 54.264 colonne del sistema per la simulazione..."},
      {"its row saying ten", "10", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(*userDB::uDB(), "delete from SS02_COLONNE; delete from SS01_SISTEMI;");
    QString numbers;
    const qint64 id = SaveSystem(d, "Grande", &numbers, 21);  // 54,264 columns
    if (c.rowSays) Exec(*userDB::uDB(), QString("update SS01_SISTEMI set SS01_TOT_COLONNE = %1").arg(c.rowSays));
    Open();
    ASSERT_EQ(w->cboSistemi->count(), 1);
    const QStringList prima = w->LogMessages();
    const auto ticked = CountTicks(w->tmrSimulaVerSist);
    QElapsedTimer t;
    t.start();
    w->cmdSimulaSistema->Push();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(w->tmrSimulaVerSist->isActive());
    EXPECT_FALSE(w->cmdSimulaSistema->isEnabled());
    EXPECT_FALSE(w->cmdClose->isEnabled());
    if (c.logRow)
      EXPECT_EQ(w->LogMessages().last(), c.logRow);
    else
      EXPECT_EQ(w->LogMessages(), prima);
    // A second press while it reads starts nothing more.
    w->cmdSimulaSistema_Action();
    ASSERT_TRUE(guitest::WaitUntil([&] { return w->tmrSimulaVerSist->isActive(); }, 30000));
    ExpectReplayButtons(false, true);
    EXPECT_EQ(w->Ridotte->Count(), 54264);
    const simulazione::Vincite sql = CountedInSql(id, d);
    const simulazione::Vincite& v = w->LastVincite;
    EXPECT_EQ(v.PuntiTotali, 6);
    const qint64 got[] = {v.Punti2, v.Punti3, v.Punti4, v.Punti5, v.Punti5p, v.Punti6};
    const qint64 want[] = {sql.Punti2, sql.Punti3, sql.Punti4, sql.Punti5, sql.Punti5p, sql.Punti6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(v.Punti6, 1);
    EXPECT_EQ(*ticked + RunTimer(w->tmrSimulaVerSist, &wSync::tmrSimulaVerSist_Action, w), 400);
    EXPECT_EQ(w->simSistema.iSimula(), 400);
    ExpectReplayButtons(false, false);
    Close();
  }
}

// Another program holding the user database: the press says so in Italian
// and starts no replay (none of 0 wins), small system or large; the list
// read at the window's opening says it too, and that it will be read once the
// file is free: it then fills by itself, the window staying open.
TEST_F(ReplayWindow, AHeldUserDatabaseStartsNoReplayAndSaysWhy) {
  const Drawn d = LatestDraw();
  const struct {
    const char* name;
    int size;
  } cases[] = {{"a small system", 15}, {"a large system", 21}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(*userDB::uDB(), "delete from SS02_COLONNE; delete from SS01_SISTEMI;");
    QString numbers;
    SaveSystem(d, "Tenuto", &numbers, c.size);
    Open();
    ASSERT_EQ(w->cboSistemi->count(), 1);
    DbSQLite other(userDB::uDB()->DatabaseFile);
    ASSERT_TRUE(other.Connect());
    other.SQLExecute("begin exclusive");
    ASSERT_FALSE(other.Error);
    guitest::DialogCapture dialogs;
    QElapsedTimer t;
    t.start();
    w->cmdSimulaSistema->Push();
    EXPECT_LT(t.elapsed(), 1000);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !dialogs.shown.isEmpty(); }, 10000));
    EXPECT_EQ(dialogs.shown[0].title, "Simula vincite sistema");
    EXPECT_EQ(dialogs.shown[0].message, "Simulazione non avviata.");
    EXPECT_TRUE(dialogs.shown[0].explanation.startsWith("Le colonne del sistema non sono state lette perché "))
        << dialogs.shown[0].explanation.toStdString();
    EXPECT_FALSE(dialogs.shown[0].explanation.contains("locked"));
    EXPECT_FALSE(w->simSistema.Avviato());
    ExpectReplayButtons(false, false);

    // Opened while the file is held, the window says why its list is empty,
    // and that it will be read once the file is free.
    Close();
    Open();
    EXPECT_EQ(w->cboSistemi->count(), 0);
    EXPECT_FALSE(w->cmdSimulaSistema->isEnabled());
    ASSERT_TRUE(guitest::WaitUntil([&] { return !w->LogMessages().isEmpty(); }, 10000));
    EXPECT_EQ(w->LogMessages().first(),
              "Elenco dei sistemi salvati non letto: il file dei sistemi salvati, degli algoritmi e delle impostazioni "
              "di stampa è usato da un altro programma. "
              "L'elenco sarà letto appena il file è libero.");
    EXPECT_TRUE(w->SistemiInAttesa());
    if (c.size == 15) guitest::SaveArtifact(w, "replay", "saved_systems_list_held.png");
    // Still held while the file is looked at again (every second, off the
    // window's thread): said once.
    const int righe = w->LogCount();
    guitest::WaitUntil([] { return false; }, 2500);
    EXPECT_EQ(w->LogCount(), righe);
    EXPECT_TRUE(w->SistemiInAttesa());
    EXPECT_EQ(w->cboSistemi->count(), 0);
    // Let go: the list fills by itself, the window still open.
    other.SQLExecute("rollback");
    ASSERT_TRUE(guitest::WaitUntil([&] { return w->cboSistemi->count() == 1; }, 30000));
    EXPECT_FALSE(w->SistemiInAttesa());
    EXPECT_EQ(w->LogMessages().last(), "Elenco dei sistemi salvati letto.");
    ExpectReplayButtons(false, false);
    if (c.size == 15) guitest::SaveArtifact(w, "replay", "saved_systems_list_released.png");
    Close();
  }
}

// Closing the window while a large system is being read (its file held, the
// worker waiting) stops the reading: the window goes at once, nothing said.
TEST_F(ReplayWindow, ClosingWhileALargeSystemIsReadStopsTheReading) {
  const Drawn d = LatestDraw();
  QString numbers;
  SaveSystem(d, "Chiusura", &numbers, 21);
  Open();
  DbSQLite other(userDB::uDB()->DatabaseFile);
  ASSERT_TRUE(other.Connect());
  other.SQLExecute("begin exclusive");
  guitest::DialogCapture dialogs;
  w->cmdSimulaSistema->Push();
  QElapsedTimer t;
  t.start();
  w->reject();
  EXPECT_LT(t.elapsed(), 500);
  ASSERT_TRUE(guitest::WaitUntil([this] { return w.isNull(); }, 5000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialogs.shown.isEmpty());
  other.SQLExecute("rollback");
}

TEST_F(ReplayWindow, WithoutAStoredDrawNeitherReplayStarts) {
  QString numbers;
  SaveSystem(LatestDraw(), "Senza estrazioni", &numbers);
  Open();
  guitest::DialogCapture dialogs;
  Exec(*mDB::DB, "begin; delete from ES01_ESTRAZIONI;");
  w->cmdSimulaEstrazione->Push();
  w->cmdSimulaSistema->Push();
  Exec(*mDB::DB, "rollback;");
  ASSERT_EQ(dialogs.shown.size(), 2);
  EXPECT_EQ(dialogs.shown[0].title, "Simula estrazione reale");
  EXPECT_EQ(dialogs.shown[1].title, "Simula vincite sistema");
  for (const auto& s : dialogs.shown) EXPECT_EQ(s.message, "Nessuna estrazione in archivio.");
  ExpectReplayButtons(false, false);
  EXPECT_TRUE(w->lstInfo->isVisible());
  EXPECT_FALSE(w->simEstrazione.Avviato());
  EXPECT_FALSE(w->simSistema.Avviato());
  EXPECT_TRUE(said.isEmpty());
}

// The system's replay and its pause come on with the other buttons (at the
// window's opening, at a draw replay's end, at an update's end or its stop)
// only while a saved system is listed: with none they stay off.
TEST_F(ReplayWindow, TheSystemCommandsComeOnOnlyWithASavedSystem) {
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "a system saved" : "no system saved");
    QString numbers;
    if (saved) SaveSystem(LatestDraw(), "Elencato", &numbers);
    Open();
    EXPECT_EQ(w->cboSistemi->count(), saved ? 1 : 0);
    auto expect = [this, saved](const char* after) {
      SCOPED_TRACE(after);
      EXPECT_TRUE(w->cmdSimulaEstrazione->isEnabled());
      EXPECT_EQ(w->cmdSimulaSistema->isEnabled(), saved);
      EXPECT_EQ(w->cmdPausaVerSist->isEnabled(), saved);
    };
    expect("opening");
    w->cmdSimulaEstrazione->Push();
    RunTimer(w->tmrSimulaEstraz, &wSync::tmrSimulaEstraz_Action, w);
    expect("draw replay");
    w->AbilitaPulsantiPerSync(false);
    w->AbilitaPulsantiPerSync(true);
    expect("update");
    w->cmdFerma_Action();
    expect("stop");
    if (!saved) {
      EXPECT_FALSE(w->tmrSimulaVerSist->isActive());
      EXPECT_FALSE(w->simSistema.Avviato());
      EXPECT_EQ(w->iTipoSimulazione, 0);
    }
    Close();
  }
}

// The list of saved systems shows "Elenco sistemi" while it lists none,
// drawn as a list holding that one item selected would be (enabled, and
// disabled during an update), and the first system once one is saved.
TEST_F(ReplayWindow, TheListOfSystemsShowsItsCaptionWhileItListsNone) {
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "a system saved" : "no system saved");
    QString numbers;
    if (saved) SaveSystem(LatestDraw(), "Elencato", &numbers);
    Open();
    for (const bool running : {false, true}) {
      SCOPED_TRACE(running ? "during an update" : "idle");
      w->AbilitaPulsantiPerSync(!running);
      // The same list as the form makes it, with the one item it shows.
      QComboBox shown(w);
      shown.setGeometry(w->cboSistemi->geometry());
      shown.setFont(w->cboSistemi->font());
      shown.setPalette(w->cboSistemi->palette());
      shown.addItem(saved ? w->cboSistemi->itemText(0) : QStringLiteral("Elenco sistemi"));
      shown.setCurrentIndex(0);
      shown.setEnabled(!running);
      shown.show();
      const QImage list = w->cboSistemi->grab().toImage(), expected = shown.grab().toImage();
      EXPECT_EQ(list, expected);
      EXPECT_EQ(w->cboSistemi->count(), saved ? 1 : 0);
      if (saved) EXPECT_TRUE(w->cboSistemi->currentText().contains("Elencato"));
    }
    w->AbilitaPulsantiPerSync(true);
    if (!saved) guitest::SaveArtifact(w, "replay", "wSync_elenco_sistemi_vuoto.png");
    else guitest::SaveArtifact(w, "replay", "wSync_elenco_sistemi.png");
    Close();
  }
}

// The program's voice over a speech process that holds its first text until
// the test lets it go, as quintora-voce does while speech-dispatcher has no
// sound server. With a time-out longer than the test, the replay still runs
// to its end with the engine stuck, and the window closes: nothing on the
// window's thread ever waits for the engine. With a short one, the window
// says where the player looks, over the replay and in its log list, that the
// replay goes on without voice (the debug log says it once); once the engine
// answers again, the line over the replay goes.
TEST_F(ReplayWindow, AStuckSpeechEngineNeverHoldsUpTheReplayNorTheWindow) {
  const struct {
    const char* name;
    int limitMs;
  } cases[] = {{"a time-out longer than the test", 600000}, {"a time-out of 300 ms", 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool silenceSaid = c.limitMs < 1000;
    QTemporaryDir dir;
    const QString libera = dir.filePath("libera");
    simulazione::SetFabbricaVoce(nullptr);  // the program's own voice, over the fake process
    simulazione::SetProgrammaVoce(testsupport::BinaryPath("tests/voce_finta"), {"--ritardi", "-1", "--libera", libera});
    const int oldLimit = simulazione::SetTempoMassimoVoce(c.limitMs);
    Log::Capture log;
    // The texts the speech process got.
    const auto heard = [&log] {
      int n = 0;
      for (const QString& l : log.Lines()) n += l.startsWith("finta: ") && !l.startsWith("finta: avviata") ? 1 : 0;
      return n;
    };

    Open();
    w->tmrSimulaEstraz->setInterval(10);  // 450 ticks
    w->cmdSimulaEstrazione->Push();
    ASSERT_TRUE(guitest::WaitUntil([&] { return !w->tmrSimulaEstraz->isActive(); }, 300000));
    EXPECT_EQ(w->simEstrazione.iSimula(), 450);
    ASSERT_TRUE(guitest::WaitUntil([&] { return heard() > 0; }, 60000)) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(heard(), 1) << "texts given while the engine is stuck are skipped or wait in the queue";
    ExpectReplayButtons(false, false);
    const QString silenceLine =
        QString("Voce - il motore non ha risposto entro %1 s: la simulazione prosegue senza voce")
            .arg(QString::number(c.limitMs / 1000.0));
    if (silenceSaid) {
      ASSERT_TRUE(guitest::WaitUntil([&] { return w->lblVoce->isVisible(); }, 60000));
      EXPECT_EQ(w->lblVoce->text(), "Sintesi vocale non disponibile: la simulazione prosegue senza voce.");
      EXPECT_EQ(w->lblVoce->geometry(), QRect(20, 135, 847, 22));
      EXPECT_FALSE(w->lblLog->isVisible());
      EXPECT_EQ(w->LogMessages().count("Sintesi vocale non disponibile: la simulazione prosegue senza voce."), 1);
      EXPECT_EQ(log.Lines().count(silenceLine), 1) << log.Lines().join('\n').toStdString();
      guitest::SaveArtifact(w, "replay", "replay_without_voice.png");
      // The engine answers again: the line over the replay goes, the row stays.
      QFile f(libera);
      ASSERT_TRUE(f.open(QIODevice::Append));
      f.write("x");
      f.close();
      ASSERT_TRUE(guitest::WaitUntil([&] { return !w->lblVoce->isVisible(); }, 60000));
      EXPECT_EQ(w->LogMessages().count("Sintesi vocale non disponibile: la simulazione prosegue senza voce."), 1);
      w->close();
      EXPECT_TRUE(guitest::WaitUntil([&] { return w.isNull(); }, 30000));
    } else {
      // Within its time nothing is claimed of the voice.
      EXPECT_FALSE(w->lblVoce->isVisible());
      EXPECT_FALSE(log.AnyStartsWith("Voce - il motore non ha risposto")) << log.Lines().join('\n').toStdString();
      // Closing never waits for the engine, still stuck in its first text.
      QElapsedTimer t;
      t.start();
      w->close();
      EXPECT_TRUE(guitest::WaitUntil([&] { return w.isNull(); }, 30000));
      EXPECT_LT(t.elapsed(), 5000);
      EXPECT_EQ(heard(), 1);
    }
    simulazione::SetProgrammaVoce({});
    simulazione::SetTempoMassimoVoce(oldLimit);
    simulazione::SetFabbricaVoce([] { return std::make_unique<RecordingVoice>(); });
  }
}

}  // namespace
