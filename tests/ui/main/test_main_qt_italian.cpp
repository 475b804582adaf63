// Qt's own dialogs and menus as a player meets them, once the program has
// installed its Italian texts: the CSV export's file dialog (with its question
// before replacing a file), the page-setup and print dialogs of a print, and
// the menu of a text field all speak Italian; none keeps an English caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTimer>

#include "AppMain.h"
#include "GuiTestSupport.h"
#include "systems/contSistemiSalvati.h"
#include "wMain.h"

namespace {

// Every text a dialog can show: its title, labels, buttons, group titles,
// list entries and tips, hidden panels included.
QStringList Texts(QWidget* w) {
  QStringList out{w->windowTitle()};
  for (auto* l : w->findChildren<QLabel*>()) out << l->text();
  for (auto* b : w->findChildren<QAbstractButton*>()) out << b->text();
  for (auto* g : w->findChildren<QGroupBox*>()) out << g->title();
  for (auto* c : w->findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  for (auto* x : w->findChildren<QWidget*>()) out << x->toolTip();
  out.removeAll(QString());
  return out;
}

// Runs `act` on the next modal dialog other than `under` once it is shown
// (the dialogs run their own loops, as they do for a player).
void WhenShown(QWidget* under, std::function<void(QDialog*)> act) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, under, act] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || d == under || !d->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    act(d);
  });
  poll->start();
}

class QtItalian : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    guitest::StartProgram();
    ASSERT_TRUE(App::InstallItalianQtTexts()) << "qt6-translations-l10n is not installed";
  }

  // Checks a dialog's texts: every Italian one is there, no English one is.
  static void ExpectItalian(const QStringList& texts, const QStringList& italian, const QStringList& english) {
    for (const QString& t : italian) EXPECT_TRUE(texts.contains(t)) << qPrintable(t) << " in " << qPrintable(texts.join(" | "));
    for (const QString& t : english) EXPECT_FALSE(texts.contains(t)) << qPrintable(t) << " in " << qPrintable(texts.join(" | "));
  }
};

TEST_F(QtItalian, TheCsvExportDialogAndItsQuestionBeforeReplacingAFile) {
  QTemporaryDir dir;
  const QString existing = dir.filePath("Sistema.csv");
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QStringList dialogTexts, questionTexts, tagliate;
  int intestazioni = 0, visibili = -1;
  WhenShown(nullptr, [&](QDialog* d) {
    dialogTexts = Texts(d);
    // Each heading of the detailed list whole (Italian ones are longer than
    // Qt's sizes), and all of them within the list.
    if (auto* lista = d->findChild<QTreeView*>(QStringLiteral("treeView"))) {
      const QHeaderView* h = lista->header();
      intestazioni = 0;
      for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i)) continue;
        if (h->sectionSize(i) < h->sectionSizeHint(i))
          tagliate << h->model()->headerData(i, Qt::Horizontal).toString();
        intestazioni += h->sectionSize(i);
      }
      visibili = lista->viewport()->width();
    }
    guitest::SaveArtifact(d, "main", "qt_csv_export_dialog.png");
    // The player writes the name of a file that exists and confirms.
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(existing);
    WhenShown(d, [&, d](QDialog* question) {
      questionTexts = Texts(question);
      for (auto* l : question->findChildren<QLabel*>()) questionTexts << l->text().split('\n');
      guitest::SaveArtifact(question, "main", "qt_csv_replace_question.png");
      question->reject();  // "No": back to the file dialog
      QTimer::singleShot(50, d, &QDialog::reject);
    });
    QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
  });
  const QString chosen = contSistemiSalvati::ScegliFileCsv()(wMain::Instance(), QStringLiteral("Esporta sistema in CSV"),
                                                            QStringLiteral("Esporta in CSV"), QStringLiteral("Sistema"));
  EXPECT_TRUE(chosen.isEmpty());
  EXPECT_TRUE(tagliate.isEmpty()) << "headings cut: " << tagliate.join(", ").toStdString();
  EXPECT_LE(intestazioni, visibili) << "the headings go past the list";
  ExpectItalian(dialogTexts, {"Esporta sistema in CSV", "Esporta in CSV", "Annulla", "Cerca in:", "&Nome del file:", "File di tipo:"},
                {"Cancel", "Look in:", "File &name:", "Files of type:", "&Save"});
  ASSERT_FALSE(questionTexts.isEmpty()) << "no question before replacing the file";
  EXPECT_TRUE(questionTexts.contains("Sistema.csv esiste già.")) << qPrintable(questionTexts.join(" | "));
  EXPECT_TRUE(questionTexts.contains("Vuoi sostituirlo?")) << qPrintable(questionTexts.join(" | "));
  EXPECT_FALSE(questionTexts.contains("Do you want to replace it?"));
}

TEST_F(QtItalian, ThePageSetupAndPrintDialogs) {
  struct Case {
    const char* name;
    std::function<QDialog*(QPrinter*)> make;
    QStringList italian, english;
  };
  const Case cases[] = {
      {"page setup", [](QPrinter* p) { return new QPageSetupDialog(p, wMain::Instance()); },
       {"Impostazione pagina", "Dimensione della pagina:", "Larghezza:", "Altezza:", "Annulla"},
       {"Page Setup", "Page size:", "Width:", "Height:", "Cancel"}},
      {"print", [](QPrinter* p) { return new QPrintDialog(p, wMain::Instance()); },
       {"Stampa", "Stam&pa", "Annulla", "Stampante", "Stampa su file (PDF)", "Copie:", "Stampa fronte/retro",
        "Disattivata", "Rilegatura sul lato lungo", "Pagine"},
       {"Print", "&Print", "Cancel", "Printer", "Print to File (PDF)", "Copies:", "Double Sided Printing", "Off",
        "Long side binding", "Short side binding", "Pages", "&Options >>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPrinter printer(QPrinter::HighResolution);
    QDialog* d = c.make(&printer);
    QStringList texts;
    WhenShown(nullptr, [&](QDialog* shown) {
      texts = Texts(shown);
      guitest::SaveArtifact(shown, "main", QStringLiteral("qt_%1_dialog.png").arg(QString(c.name).replace(' ', '_')));
      shown->reject();
    });
    d->exec();
    delete d;
    ExpectItalian(texts, c.italian, c.english);
  }
}

TEST_F(QtItalian, TheMenuOfATextField) {
  auto* field = wMain::Instance()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
  QStringList captions;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) captions << a->text().section('\t', 0, 0);
  EXPECT_EQ(captions, (QStringList{"Ann&ulla", "&Rifai", "&Taglia", "&Copia", "&Incolla", "Elimina", "Seleziona tutto"}));
}

}  // namespace
