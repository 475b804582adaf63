#pragma once
// What the pair, triple and delay-forecast windows share besides their grid:
// the window frame, labels and buttons of their forms, reading a number back
// from a grid cell, the import into the system builder and the help page.

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

class CustButton;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace statsfreq {

// The family that stands for the platform's system font of the forms.
extern const QString kSystemFont;

// Fixed-size modal window: title bar and close box only, background #4E9F43,
// centred on the main screen.
void SetupWindow(QDialog* w, const QString& title, int width, int height);

// Label in the system font (Open Sans) at the given pixel size (up to two pixels
// smaller when the text would not fit the box), text #FFFEFE, left-aligned, wrapped.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry, int size);

// Buttons of the forms (Open Sans 14, corner radius 6): the yellow set, or the
// blue set of the help buttons.
CustButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry);
CustButton* MakeBlueButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry);

// "Chiudi" standard push button placed outside the window, pressed by the Escape key.
QPushButton* MakeHiddenCloseButton(QWidget* parent);

// The leading whole number of a cell's text ("08" -> 8, "12°" -> 12, "7.9" -> 7);
// 0 when the text does not begin with a number.
qint64 LeadingNumber(const QString& text);

// Selects the numbers on the builder's grid, in order (a disabled number becomes
// selected, numbers outside 1..90 are skipped), then recounts its counters once
// and marks the builder's system to be generated again from the first stage.
void ImportaNelSistema(const QList<qint64>& numbers);

// Opens the product site's page at the path in the default browser.
void ApriGuida(const QString& path);

}  // namespace statsfreq
