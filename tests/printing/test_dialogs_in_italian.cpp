// Qt's own windows as a player meets them on a desktop that is not Italian
// (LANG=C and LANG=en_US.UTF-8): the page-setup and print dialogs of the test
// print with their options, the printer properties (of a CUPS queue of the
// test's own when it can start one, else of the PDF printer) and the message
// of a wrong page range; the file dialog of the CSV export with its question
// before replacing a file; the menu of a text field; the program's message
// boxes. Every text Qt looks up for them has its Italian, and the file
// dialog's sizes and dates are written the Italian way. The program runs in a
// process of its own for each desktop language; the windows are kept as
// pictures under artifacts/printing/italiano_<language>_*.png.
//
// What a printer's driver says of itself (its model, the options of its PPD
// file on the "Avanzate" tab) comes from the printer and is not checked.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>

#include "AppMain.h"
#include "CodaCups.h"
#include "Controlli.h"
#include "CustButton.h"
#include "PrintPath.h"
#include "mFunz.h"
#include "printing/contImpStampante.h"

namespace {

using namespace printpath;
using Step = DialogDriver::Step;

// Every text Qt asks its translators for while it is installed, with what the
// program's translators gave: a text they left as it was is shown in English.
class Richieste : public QTranslator {
 public:
  struct Richiesta {
    QString contesto, testo, tradotto;
    int n = -1;
  };
  Richieste() { QCoreApplication::installTranslator(this); }
  ~Richieste() override { QCoreApplication::removeTranslator(this); }

  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    static thread_local bool dentro = false;
    if (dentro || !source || !*source) return QString();
    dentro = true;
    const QString tradotto = QCoreApplication::translate(context, source, disambiguation, n);
    dentro = false;
    QMutexLocker lock(&mutex_);
    richieste_.append({QString::fromUtf8(context), QString::fromUtf8(source), tradotto, n});
    return QString();  // the program's translators answer
  }

  // The texts asked for since the last call that no translator gave in
  // Italian, as "context: text"; those that read the same in Italian and
  // those without a letter excepted.
  QStringList InInglese() {
    // The same in Italian, or names: units, the banner page "Standard".
    static const QSet<QString> uguali = {
        "OK", "&OK", "No", "&No", "PDF", "A4", "Computer", "Standard", "mm", "Pica (P̸)", "Didot (DD)", "Cicero (CC)",
    };
    QMutexLocker lock(&mutex_);
    QStringList out;
    for (const Richiesta& r : std::as_const(richieste_)) {
      // The names of keys, as printed on them; the names of papers ("A4
      // Extra", "JIS B5"), which Italian keeps; the program's own texts,
      // which it looks up in its own table when no translator has them.
      if (r.contesto == QLatin1String("QShortcut") || r.contesto == QLatin1String("QPageSize") ||
          r.contesto == QLatin1String("App"))
        continue;
      // Left untranslated, a text comes back as it was asked for, with the
      // count in place of %n.
      QString untranslated = r.testo;
      if (r.n >= 0) untranslated.replace(QStringLiteral("%n"), QString::number(r.n));
      if (r.tradotto != untranslated) continue;
      if (uguali.contains(r.testo) || !r.testo.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}")))) continue;
      const QString line = r.contesto + QStringLiteral(": ") + r.testo;
      if (!out.contains(line)) out << line;
    }
    richieste_.clear();
    return out;
  }

 private:
  mutable QMutex mutex_;
  mutable QList<Richiesta> richieste_;
};

// Every text a window shows or can show: title, labels, buttons, group and
// tab titles, list entries, menu entries, tips, and the cells and headings of
// its lists, hidden parts included.
QStringList Testi(QWidget* w) {
  QStringList out{w->windowTitle()};
  for (auto* l : w->findChildren<QLabel*>()) out << l->text();
  for (auto* b : w->findChildren<QAbstractButton*>()) out << b->text();
  for (auto* g : w->findChildren<QGroupBox*>()) out << g->title();
  for (auto* c : w->findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  for (auto* t : w->findChildren<QTabWidget*>())
    for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
  for (auto* a : w->findChildren<QAction*>()) out << a->text() << a->toolTip();
  for (auto* x : w->findChildren<QWidget*>()) out << x->toolTip();
  for (auto* v : w->findChildren<QAbstractItemView*>()) {
    QAbstractItemModel* m = v->model();
    if (!m) continue;
    const QModelIndex root = v->rootIndex();
    for (int c = 0; c < m->columnCount(root); ++c) out << m->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < m->rowCount(root); ++r)
      for (int c = 0; c < m->columnCount(root); ++c) out << m->index(r, c, root).data().toString();
  }
  out.removeAll(QString());
  out.removeDuplicates();
  return out;
}

// The English words the player met before: none may stand in a text.
QStringList ParoleInglesi(const QStringList& texts) {
  static const QRegularExpression english(
      QStringLiteral("\\b(Advanced|Invalid|Definition|syntax|bytes|KiB|MiB|Dec|PM|AM|File name|Cancel|Print|Options|"
                     "Pages|Page|Size|Type|Date Modified|Folder|Yes|CSV File|All File)\\b"));
  QStringList out;
  for (const QString& t : texts)
    if (english.match(t).hasMatch()) out << t;
  return out;
}

// What was met in one window: its texts and the texts Qt looked up for it
// that stayed English.
struct Finestra {
  QString nome;
  QStringList testi, inglese;
};

QString Lingua() { return qEnvironmentVariable("LANG").section('.', 0, 0); }

void Guarda(QWidget* w, Richieste& richieste, QList<Finestra>& viste, const QString& nome) {
  QCoreApplication::processEvents();
  Finestra f{nome, Testi(w), richieste.InInglese()};
  guitest::SaveArtifact(w, "printing", QStringLiteral("italiano_%1_%2.png").arg(Lingua(), nome));
  viste << f;
}

// The file the CSV export's dialog lists: 2500 bytes, last written on 13
// December 2026 at 22:16.
constexpr int kByte = 2500;
const QDateTime kScritto(QDate(2026, 12, 13), QTime(22, 16));

}  // namespace

TEST(DialogsInItalian, UnderAnEnglishOrCDesktop) {
  // A printer queue of the test's own when it can have one; otherwise no
  // scheduler at all, so that the system's printers never show up.
  codacups::CodaDiStampa coda;
  QTemporaryDir nessunServer;
  QString server = nessunServer.filePath("nessuno.sock");
  if (codacups::Manca().isEmpty() && coda.Avvia().isEmpty()) server = coda.Socket();

  for (const char* lang : {"C", "en_US.UTF-8"}) {
    SCOPED_TRACE(lang);
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("Documents/Archivio"));
    {
      QFile f(home.filePath("Documents/Sistema esempio.csv"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(kByte, 'x'));
      f.close();
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.setFileTime(kScritto, QFileDevice::FileModificationTime));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LC_NUMERIC", "LC_MEASUREMENT", "LC_PAPER", "LANGUAGE",
                          "XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME"})
      env.remove(QString::fromLatin1(v));
    env.insert("LANG", QString::fromLatin1(lang));
    env.insert("HOME", home.path());
    env.insert("CUPS_SERVER", server);
    env.insert("QUINTORA_TEST_DOCUMENTI", home.filePath("Documents"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=DialogsInItalianChild.DISABLED_Windows"});
    ASSERT_TRUE(child.waitForFinished(180000)) << "the program did not end";
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  }
}

// Run by the test above in a process of its own, under the desktop language
// it sets.
TEST(DialogsInItalianChild, DISABLED_Windows) {
  const QString documenti = qEnvironmentVariable("QUINTORA_TEST_DOCUMENTI");
  ASSERT_FALSE(documenti.isEmpty()) << "started by UnderAnEnglishOrCDesktop";
  wMain* w = guitest::StartProgramActive();
  Richieste richieste;
  QList<Finestra> viste;

  // ---- the CSV export's file dialog, in its detailed view ----
  {
    const QString existing = QDir(documenti).filePath("Sistema esempio.csv");
    QString size, date;
    QStringList headings;
    const Step files = [&](QWidget* d) {
      // Whatever fails below, the dialog goes, so that the program ends.
      bool answered = false;
      const auto close = qScopeGuard([&] {
        if (!answered) DialogDriver::Press(d, Qt::Key_Escape);
      });
      auto* detail = d->findChild<QAbstractButton*>("detailModeButton");
      ASSERT_NE(detail, nullptr);
      detail->click();
      auto* view = d->findChild<QAbstractItemView*>("treeView");
      ASSERT_NE(view, nullptr);
      const auto row = [view] {
        QAbstractItemModel* m = view->model();
        for (int r = 0; r < m->rowCount(view->rootIndex()); ++r)
          if (m->index(r, 0, view->rootIndex()).data().toString() == "Sistema esempio.csv") return r;
        return -1;
      };
      guitest::WaitUntil([&] { return row() >= 0 && !view->model()->index(row(), 3, view->rootIndex()).data().toString().isEmpty(); },
                         5000);
      ASSERT_GE(row(), 0) << "the file is not listed";
      QAbstractItemModel* m = view->model();
      size = m->index(row(), 1, view->rootIndex()).data().toString();
      date = m->index(row(), 3, view->rootIndex()).data().toString();
      for (int c = 0; c < m->columnCount(view->rootIndex()); ++c) headings << m->headerData(c, Qt::Horizontal).toString();
      Guarda(d, richieste, viste, "esporta_csv");
      // The name of the file that is there, confirmed: the question comes.
      auto* name = d->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(existing);
      answered = true;
      DialogDriver::Press(d, Qt::Key_Return);
    };
    const Step question = [&](QWidget* q) {
      Guarda(q, richieste, viste, "sostituire_il_file");
      DialogDriver::Press(q, Qt::Key_Escape);  // "No": back to the file dialog
    };
    // The file dialog, once more after the question: Esc.
    DialogDriver driver({DialogDriver::Then(files, DialogDriver::Cancel()), question});
    const QString chosen = contSistemiSalvati::ScegliFileCsv()(w, "Esporta sistema in CSV", "Esporta in CSV", "Sistema");
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(driver.Done()) << driver.met.join(", ").toStdString();
    EXPECT_EQ(size, "2,4 kB");
    EXPECT_EQ(date, "13/12/26 22:16");
    EXPECT_EQ(headings, (QStringList{"Nome", "Dimensione", "Tipo", "Data di modifica"}));
  }

  // ---- the test print: page setup, print dialog, printer properties, a wrong page range ----
  {
    w->cmdTestStampa_Action();
    contImpStampante* page = w->cntImpStampa();
    CustButton* reset = guitest::Controllo<CustButton>(page, "cmdResetDefault");
    CustButton* testPrint = guitest::Controllo<CustButton>(page, "cmdStampaDiProva");
    ASSERT_TRUE(reset && testPrint);
    reset->Push();
    bool properties = false;
    bool noRange = false;  // the PDF printer alone (no queue of the test's own) takes no page range
    const Step pageSetup = [&](QWidget* d) {
      Guarda(d, richieste, viste, "impostazione_pagina");
      DialogDriver::Press(d, Qt::Key_Return);
    };
    const Step print = [&](QWidget* d) {
      auto* box = d->findChild<QDialogButtonBox*>();
      if (!box) DialogDriver::Press(d, Qt::Key_Escape);
      ASSERT_NE(box, nullptr);
      for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::ResetRole) b->click();  // "Opzioni >>"
      Guarda(d, richieste, viste, "stampa");
      properties = true;
      DialogDriver::Push(d, "properties");
    };
    const Step props = [&](QWidget* d) {
      const auto close = qScopeGuard([d] { DialogDriver::Press(d, Qt::Key_Escape); });
      auto* tabs = d->findChild<QTabWidget*>();
      ASSERT_NE(tabs, nullptr);
      for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        Guarda(d, richieste, viste, QStringLiteral("proprieta_stampante_%1").arg(i + 1));
      }
    };
    const Step range = [&](QWidget* d) {
      auto* pages = d->findChild<QRadioButton*>("pagesRadioButton");
      auto* field = d->findChild<QLineEdit*>("pagesLineEdit");
      if (!pages || !field || !pages->isEnabled()) {
        noRange = true;
        DialogDriver::Press(d, Qt::Key_Escape);
        return;
      }
      pages->click();
      field->setText("2");
      auto* box = d->findChild<QDialogButtonBox*>();
      box->button(QDialogButtonBox::Ok)->click();
    };
    const Step error = [&](QWidget* d) {
      Guarda(d, richieste, viste, "intervallo_non_valido");
      DialogDriver::Press(d, Qt::Key_Return);
    };
    // The print dialog after its properties (the page range), and after the
    // message on the range (Esc).
    DialogDriver driver(
        {pageSetup, DialogDriver::Then(print, DialogDriver::Then(range, DialogDriver::Cancel())), props, error});
    testPrint->Push();
    guitest::WaitUntil([&] { return QApplication::activeModalWidget() == nullptr && (driver.Done() || noRange); },
                       10000);
    EXPECT_TRUE(driver.Done() || noRange) << driver.met.join(", ").toStdString();
    EXPECT_TRUE(properties);
    if (noRange) std::printf("no printer queue of the test's own: the page range was not tried\n");
  }

  // ---- the menu of a text field ----
  {
    auto* field = guitest::Controllo<QLineEdit>(w->cntImpStampa(), "txtZoomX");
    ASSERT_NE(field, nullptr);
    std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    QStringList captions;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) captions << a->text().section('\t', 0, 0);
    viste << Finestra{"menu_del_campo", captions, richieste.InInglese()};
  }

  // ---- the program's message boxes ----
  {
    App::InstallGuiDialogs();
    const auto look = [&](const QString& nome) -> Step {
      return [&, nome](QWidget* d) {
        Guarda(d, richieste, viste, nome);
        DialogDriver::Press(d, Qt::Key_Escape);
      };
    };
    DialogDriver driver({look("messaggio"), look("domanda")});
    // Opened without a nested event loop, one after the other.
    mFunz::ShowDialog("Elaborazione", "Elaborazione terminata", "Il sistema è stato elaborato correttamente.", false);
    mFunz::ShowQuestionYesNo("Elimina Sistema", "Eliminazione sistema", "Sicuro di voler cancellare?", nullptr,
                             [](bool) {});
    EXPECT_TRUE(guitest::WaitUntil([&] { return driver.Done() && QApplication::activeModalWidget() == nullptr; }, 30000));
    mFunz::SetDialogHandler({});
  }

  for (const Finestra& f : viste) {
    SCOPED_TRACE(f.nome.toStdString());
    EXPECT_TRUE(f.inglese.isEmpty()) << "left in English:\n  " << f.inglese.join("\n  ").toStdString();
    const QStringList parole = ParoleInglesi(f.testi);
    EXPECT_TRUE(parole.isEmpty()) << "English words in:\n  " << parole.join("\n  ").toStdString();
    std::printf("%s: %s\n", qPrintable(f.nome), qPrintable(f.testi.join(" | ")));
  }
}
