/*
 * Builds the menu bar in code and runs the Edit commands on whichever text field has the focus.
 * The constructor adds the menus one after another, and each menu is created and named before its
 * entries, because items and separators find their menu by that name. The quit item and the Edit
 * items are connected here, while the Statistiche and Help items only get names by which other
 * code can reach them. Opening the Edit menu refreshes which entries are enabled, and a click
 * looks up the focused field again before acting.
 */
#include "MainMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// These values travel as plain int through AddEditItem and RunEditCommand, since the header that
// declares those methods cannot see this enum.
enum EditCommand { kUndo, kCut, kCopy, kPaste, kClear, kSelectAll };

// "Cmd+X" becomes the platform's command key with X (Ctrl on Linux).
QKeySequence ShortcutFromText(const QString& text) {
  if (text.isEmpty()) return {};
  QString s = text;
  // QKeySequence knows no "Cmd" modifier, so "Cmd+Q" is turned into "Ctrl+Q", which Qt itself maps
  // to the Command key on macOS.
  s.replace("Cmd+", "Ctrl+");
  return QKeySequence(s);
}

}  // namespace

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent) {
  setObjectName("MainMenuBar");
  // The order of these calls is the order of the menus on the bar.
  Untitled0();
  Untitled1();
  Untitled2();
  Untitled3();
}

MainMenuBar* MainMenuBar::Instance() {
  // The QPointer turns null when the bar is deleted, for instance along with a window that took
  // ownership of it. The next call then builds a fresh bar, without any connections other code had
  // made to the old one's actions.
  static QPointer<MainMenuBar> instance;
  if (!instance) instance = new MainMenuBar();
  return instance;
}

QMenu* MainMenuBar::MenuNamed(const QString& name) const {
  for (QAction* a : actions())
    if (a->menu() && a->menu()->objectName() == name) return a->menu();
  return nullptr;
}

// Checks each menu's own action, then that menu's entries, before going on to the next menu.
// Entries of nested submenus are not searched, and the result is null when nothing matches.
QAction* MainMenuBar::ItemNamed(const QString& name) const {
  for (QAction* top : actions()) {
    if (top->objectName() == name) return top;
    if (QMenu* m = top->menu())
      for (QAction* a : m->actions())
        if (a->objectName() == name) return a;
  }
  return nullptr;
}

QMenu* MainMenuBar::AddMenu(const QString& name, const QString& caption) {
  QMenu* menu = new QMenu(caption, this);
  menu->setObjectName(name);
  // The name goes on both objects: MenuNamed compares the menu's name, ItemNamed the name of its
  // action.
  menu->menuAction()->setObjectName(name);
  addMenu(menu);
  return menu;
}

// The menu must already have been added under menuName: the pointer from MenuNamed is used without
// a null check.
QAction* MainMenuBar::AddItem(const QString& menuName, const QString& name, const QString& caption,
                              const QString& shortcut) {
  QMenu* menu = MenuNamed(menuName);
  // The menu is the parent and so owns the item; addAction alone would not take ownership.
  QAction* item = new QAction(caption, menu);
  item->setObjectName(name);
  if (!shortcut.isEmpty()) item->setShortcut(ShortcutFromText(shortcut));
  menu->addAction(item);
  return item;
}

QAction* MainMenuBar::AddSeparator(const QString& menuName, const QString& name, int index) {
  QMenu* menu = MenuNamed(menuName);
  // No text: some styles draw a separator's text beside its line.
  QAction* sep = new QAction(menu);
  sep->setSeparator(true);
  sep->setObjectName(name);
  // The default of -1 leaves the property unset, so only separators given an index carry one.
  if (index >= 0) sep->setProperty("index", index);
  menu->addAction(sep);
  return sep;
}

void MainMenuBar::Untitled0() {
  AddMenu("FileMenu", "&File");
  QAction* quit = AddItem("FileMenu", "FileQuit", "&Quit", "Cmd+Q");
  quit->setMenuRole(QAction::QuitRole);
  // Queued, so the windows close from the event loop once the menu has finished handling the
  // click, not in the middle of it.
  connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);
}

void MainMenuBar::AddEditItem(const QString& name, const QString& caption, const QString& shortcut, int command) {
  QAction* a = AddItem("EditMenu", name, caption, shortcut);
  // The focused text field handles its own keys; the menu entry serves clicks.
  a->setShortcutContext(Qt::WidgetShortcut);
  // Only the command is captured; the field it acts on is chosen at the moment of the click.
  connect(a, &QAction::triggered, this, [this, command] { RunEditCommand(command); });
}

void MainMenuBar::Untitled1() {
  QMenu* edit = AddMenu("EditMenu", "&Edit");
  AddEditItem("EditUndo", "&Undo", "Cmd+Z", kUndo);
  AddSeparator("EditMenu", "EditSeparator1");
  AddEditItem("EditCut", "Cu&t", "Cmd+X", kCut);
  AddEditItem("EditCopy", "&Copy", "Cmd+C", kCopy);
  AddEditItem("EditPaste", "&Paste", "Cmd+V", kPaste);
  AddEditItem("EditClear", "&Delete", QString(), kClear);
  AddSeparator("EditMenu", "EditSeparator2");
  AddEditItem("EditSelectAll", "Select &All", "Cmd+A", kSelectAll);
  // aboutToShow is emitted before the menu appears, so the entries are up to date each time it
  // opens.
  connect(edit, &QMenu::aboutToShow, this, &MainMenuBar::RefreshEditItems);
}

void MainMenuBar::Untitled2() {
  const QString m = "mnuStatistiche";
  AddMenu(m, "&Statistiche");
  AddItem(m, "mnuStatsFreqAmbi", "Frequenza Ambi");
  AddItem(m, "mnuStatsFreqTerni", "Frequenza Terni");
  AddItem(m, "mnuStatsFreqGemelli", "Frequenza Gemelli");
  AddSeparator(m, "mnuStatsSep1");
  AddItem(m, "mnuStatsCronomiaFreq", "Cronomia Frequenze");
  AddItem(m, "mnuStatsCronomiaRit", "Cronomia Ritardi");
  AddSeparator(m, "mnuStatsSep2");
  AddItem(m, "mnuStatsAndamentoNumeri", "Andamento dei numeri nel tempo");
  AddItem(m, "mnuStatsNumeriInUscitaRit", "Andamento dei ritardi per numero");
  // Two separators of this menu share this name and differ by their index; ItemNamed returns this
  // one, added first.
  AddSeparator(m, "mnuStatsSep3", 1);
  AddItem(m, "mnuStatsPronNumRit", "Pronostico numeri in base ai ritardi");
  AddItem(m, "mnuStatsPronNumSpia", "Pronostico numeri Spia e Simpatici");
  AddSeparator(m, "mnuStatsSep4");
  AddItem(m, "mnuStatsFirmaGrafica", "Firma Grafica estrazioni");
  AddSeparator(m, "mnuStatsSep3", 0);
  AddItem(m, "mnuStatsMediaVincite", "Importi Medi per Vincita");
}

void MainMenuBar::Untitled3() {
  const QString m = "mnuHelp";
  AddMenu(m, "&Help");
  AddItem(m, "mnuVideoTutorial", "Guida per iniziare");
  AddItem(m, "mnuGuidaAiSistemi", "Guida ai sistemi");
  AddItem(m, "mnuGuidaAgliAlgoritmi", "Guida agli algoritmi");
  AddItem(m, "mnuGuidaVerificaSistema", "Guida per verificare un sistema");
  AddItem(m, "mnuGuidaGiocaOnLine", "Guida per giocare online");
  AddItem(m, "mnuGuidaSettingStampante", "Guida per settare la stampante");
  AddItem(m, "mnuGuidaStatistiche", "Guida alle statistiche");
  AddSeparator(m, "UntitledSeparator");
  AddItem(m, "mnuSitoWeb", "Visita il sito web...");
  AddSeparator(m, "mnuSep2");
  AddItem(m, "mnuInfoSu", "Informazioni su...");
}

// Edit entries are enabled when the focused control supports their command.
void MainMenuBar::RefreshEditItems() {
  // May be null when nothing has the focus; the casts then give null too, and every entry below
  // ends up disabled.
  QWidget* w = QApplication::focusWidget();
  auto* line = qobject_cast<QLineEdit*>(w);
  auto* text = qobject_cast<QTextEdit*>(w);
  auto* plain = qobject_cast<QPlainTextEdit*>(w);
  const bool isText = line || text || plain;
  // At most one of the three pointers is set, as the classes do not derive from each other.
  // Anything that is not a text field counts as read-only.
  bool readOnly = line ? line->isReadOnly() : text ? text->isReadOnly() : plain ? plain->isReadOnly() : true;
  bool hasSelection = line ? line->hasSelectedText()
                      : text ? text->textCursor().hasSelection()
                      : plain ? plain->textCursor().hasSelection()
                              : false;
  bool canUndo = line ? line->isUndoAvailable()
                 : text ? text->document()->isUndoAvailable()
                 : plain ? plain->document()->isUndoAvailable()
                         : false;
  // The names must match those given in Untitled1, because the results of ItemNamed are used
  // unchecked.
  ItemNamed("EditUndo")->setEnabled(isText && !readOnly && canUndo);
  ItemNamed("EditCut")->setEnabled(isText && !readOnly && hasSelection);
  // Copying changes nothing, so a read-only field with a selection still allows it, while Cut
  // stays disabled there.
  ItemNamed("EditCopy")->setEnabled(isText && hasSelection);
  ItemNamed("EditPaste")->setEnabled(isText && !readOnly);
  ItemNamed("EditClear")->setEnabled(isText && !readOnly && hasSelection);
  ItemNamed("EditSelectAll")->setEnabled(isText);
}

void MainMenuBar::RunEditCommand(int command) {
  QWidget* w = QApplication::focusWidget();
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    switch (command) {
      case kUndo: line->undo(); break;
      case kCut: line->cut(); break;
      case kCopy: line->copy(); break;
      case kPaste: line->paste(); break;
      // Without a selection, del() would remove the character after the cursor; RefreshEditItems
      // enables this entry only when text is selected.
      case kClear: line->del(); break;
      case kSelectAll: line->selectAll(); break;
    }
    return;
  }
  // A generic lambda, because QTextEdit and QPlainTextEdit offer the same methods but share no
  // base class that declares them.
  auto apply = [command](auto* edit) {
    switch (command) {
      case kUndo: edit->undo(); break;
      case kCut: edit->cut(); break;
      case kCopy: edit->copy(); break;
      case kPaste: edit->paste(); break;
      // textCursor() returns a copy, yet the removal still reaches the field, since the copy edits
      // the same document.
      case kClear: edit->textCursor().removeSelectedText(); break;
      case kSelectAll: edit->selectAll(); break;
    }
  };
  if (auto* text = qobject_cast<QTextEdit*>(w)) apply(text);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) apply(plain);
}
