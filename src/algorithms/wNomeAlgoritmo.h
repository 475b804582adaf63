#pragma once
// The dialog that names a new algorithm. The caller creates it, writes the
// proposed name into txtNome, sets bDaSalvare to false, calls ShowModalWithin
// and then reads bDaSalvare and NomeAlgoritmo. It stores nothing itself.
//
// "Salva" (the button, or releasing Return in the name field) confirms the
// name trimmed and cut to 255 characters; "Annulla" (the button, Escape or
// closing the window) gives an empty name and bDaSalvare false.

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class CustButton;

class wNomeAlgoritmo : public QDialog {
  Q_OBJECT
 public:
  explicit wNomeAlgoritmo(QWidget* parent = nullptr);
  ~wNomeAlgoritmo() override;

  // Longest name the dialog hands back.
  static constexpr int kMaxNome = 255;

  bool bDaSalvare = false;
  QString NomeAlgoritmo;

  // Centres the dialog over owner's content area, selects the proposed name
  // and runs the dialog modally; returns once it has hidden itself.
  void ShowModalWithin(QWidget* owner);
  // Where the dialog's content area goes over an owner's content area: the
  // centred place, each coordinate truncated toward zero.
  static QPoint PosizioneSu(const QRect& owner, const QSize& dialog);

  void SalvaAlgoritmo();
  void AnnullaSalvataggio();

  void cmdSalva_Action();
  void cmdClose_Action();
  void pushChiudi_Action();
  // A key released in the name field; Return confirms.
  void txtNome_KeyUp(const QString& key);

  QLabel* lblNome = nullptr;
  QLineEdit* txtNome = nullptr;
  CustButton* cmdClose = nullptr;
  CustButton* cmdSalva = nullptr;
  // The cancel button that Escape presses; it lies outside the visible area.
  QPushButton* pushChiudi = nullptr;

 public slots:
  // Escape and the window's close: the same as "Annulla".
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
