#pragma once
// The program's menu bar: File, Edit, Statistiche and Help. Items are found by
// their object names; the main window binds its handlers to them.

#include <QMenuBar>

class QAction;
class QMenu;

class MainMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  explicit MainMenuBar(QWidget* parent = nullptr);

  // The shared instance, created at its first use.
  static MainMenuBar* Instance();

  QMenu* MenuNamed(const QString& name) const;
  // The first action with that object name (menus' own actions included).
  QAction* ItemNamed(const QString& name) const;

 private:
  void Untitled0();
  void Untitled1();
  void Untitled2();
  void Untitled3();

  QMenu* AddMenu(const QString& name, const QString& caption);
  QAction* AddItem(const QString& menuName, const QString& name, const QString& caption,
                   const QString& shortcut = QString());
  QAction* AddSeparator(const QString& menuName, const QString& name, int index = -1);
  void AddEditItem(const QString& name, const QString& caption, const QString& shortcut, int command);
  void RefreshEditItems();
  void RunEditCommand(int command);
};
