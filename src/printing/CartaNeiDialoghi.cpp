#include "CartaNeiDialoghi.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLocale>
#include <QPrintEngine>
#include <QPrinter>
#include <QRadioButton>
#include <QWidget>
#include <cmath>

namespace cartastampa {

namespace {

// Object names of the page-setup controls, the same in the page-setup dialog
// and in the print dialog's properties window.
constexpr char kCarta[] = "pageSizeCombo";
constexpr char kUnita[] = "unitCombo";
constexpr char kLarghezza[] = "pageWidth";
constexpr char kAltezza[] = "pageHeight";
constexpr char kVerticale[] = "portrait";
constexpr char kOrizzontale[] = "landscape";

// The CUPS job options of a printer: name and value in turn. Qt's CUPS print
// engine keeps them under this key and hands them to the queue with the job;
// its print dialog writes "Pagine per foglio" there as "number-up".
constexpr auto kOpzioniCups = QPrintEngine::PrintEnginePropertyKey(0xfe00);
constexpr char kPagineSuFoglio[] = "number-up";
constexpr char kOrdinePagine[] = "number-up-layout";

QStringList OpzioniCups(QPrinter& printer) {
  const QPrintEngine* engine = printer.printEngine();
  return engine ? engine->property(kOpzioniCups).toStringList() : QStringList();
}

// Set on a window once the job's paper has been put on show in it: true when
// it could be shown.
constexpr char kProposta[] = "quintoraCartaProposta";

std::optional<QPageLayout::Unit> Unita(QWidget* dialog) {
  auto* units = dialog->findChild<QComboBox*>(QString::fromLatin1(kUnita));
  if (!units || !units->currentData().isValid()) return std::nullopt;
  return units->currentData().value<QPageLayout::Unit>();
}

bool Orizzontale(QWidget* dialog) {
  auto* landscape = dialog->findChild<QRadioButton*>(QString::fromLatin1(kOrizzontale));
  return landscape && landscape->isChecked();
}

bool IsAncestor(const QObject* ancestor, const QObject* o) {
  for (o = o ? o->parent() : nullptr; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

QtMessageHandler& PreviousHandler() {
  static QtMessageHandler previous = nullptr;
  return previous;
}

void SenzaAvvisoPdf(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QPageSetupDialog: Cannot be used on non-native printers")))
    return;
  if (QtMessageHandler previous = PreviousHandler()) previous(type, context, message);
}

}  // namespace

bool StessaCarta(const QPageSize& a, const QPageSize& b) {
  if (!a.isValid() || !b.isValid()) return false;
  const QSizeF x = a.size(QPageSize::Millimeter);
  const QSizeF y = b.size(QPageSize::Millimeter);
  return std::abs(x.width() - y.width()) < 0.5 && std::abs(x.height() - y.height()) < 0.5;
}

QString NomeFoglio(const Foglio& f) {
  QString name = f.carta.name();
  if (f.carta.id() == QPageSize::Custom || name.isEmpty()) {
    const QSizeF mm = f.carta.size(QPageSize::Millimeter);
    const QLocale locale;
    name = locale.toString(std::round(mm.width() * 10) / 10) + QStringLiteral(" x ") +
           locale.toString(std::round(mm.height() * 10) / 10) + QStringLiteral(" mm");
  }
  if (f.orientamento == QPageLayout::Landscape) name += QStringLiteral(", orizzontale");
  return name;
}

bool ProponiCarta(QWidget* dialog, const QPageSize& carta) {
  auto* combo = dialog ? dialog->findChild<QComboBox*>(QString::fromLatin1(kCarta)) : nullptr;
  if (!combo || !carta.isValid()) return false;
  // Upright first: a custom size is read from the width and height fields
  // the way round the sheet is turned.
  if (auto* portrait = dialog->findChild<QRadioButton*>(QString::fromLatin1(kVerticale));
      portrait && !portrait->isChecked())
    portrait->click();

  int custom = -1;
  for (int i = 0; i < combo->count(); ++i) {
    const QVariant data = combo->itemData(i);
    if (!data.isValid() || !data.canConvert<QPageSize>()) {
      custom = i;  // the entry without a paper of its own
      continue;
    }
    if (StessaCarta(data.value<QPageSize>(), carta)) {
      combo->setCurrentIndex(i);
      return true;
    }
  }
  auto* width = dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(kLarghezza));
  auto* height = dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(kAltezza));
  const std::optional<QPageLayout::Unit> unit = Unita(dialog);
  if (custom < 0 || !width || !height || !unit) return false;
  combo->setCurrentIndex(custom);
  const QSizeF size = carta.size(static_cast<QPageSize::Unit>(*unit));
  width->setValue(size.width());
  height->setValue(size.height());
  const std::optional<Foglio> shown = FoglioMostrato(dialog);
  return shown && StessaCarta(shown->carta, carta) && shown->orientamento == QPageLayout::Portrait;
}

std::optional<Foglio> FoglioMostrato(QWidget* dialog) {
  auto* combo = dialog ? dialog->findChild<QComboBox*>(QString::fromLatin1(kCarta)) : nullptr;
  if (!combo || combo->currentIndex() < 0) return std::nullopt;
  Foglio f;
  f.orientamento = Orizzontale(dialog) ? QPageLayout::Landscape : QPageLayout::Portrait;
  const QVariant data = combo->currentData();
  if (data.isValid() && data.canConvert<QPageSize>()) {
    f.carta = data.value<QPageSize>();
    return f;
  }
  auto* width = dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(kLarghezza));
  auto* height = dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(kAltezza));
  const std::optional<QPageLayout::Unit> unit = Unita(dialog);
  if (!width || !height || !unit) return std::nullopt;
  // The fields show the sheet as turned; the paper is given upright.
  QSizeF size(width->value(), height->value());
  if (f.orientamento == QPageLayout::Landscape) size.transpose();
  f.carta = QPageSize(size, static_cast<QPageSize::Unit>(*unit));
  return f;
}

int PagineSuFoglio(QPrinter& printer) {
  const QStringList options = OpzioniCups(printer);
  for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
    if (options[i] != QLatin1String(kPagineSuFoglio)) continue;
    bool ok = false;
    const int n = options[i + 1].trimmed().toInt(&ok);
    return ok && n > 1 ? n : 1;
  }
  return 1;
}

void UnaPaginaPerFoglio(QPrinter& printer) {
  QPrintEngine* engine = printer.printEngine();
  if (!engine || printer.outputFormat() != QPrinter::NativeFormat) return;
  const QStringList options = OpzioniCups(printer);
  QStringList kept;
  for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
    if (options[i] == QLatin1String(kPagineSuFoglio) || options[i] == QLatin1String(kOrdinePagine)) continue;
    kept << options[i] << options[i + 1];
  }
  // Said outright, so that a queue set to several pages a sheet does not
  // apply its own.
  kept << QString::fromLatin1(kPagineSuFoglio) << QStringLiteral("1");
  engine->setProperty(kOpzioniCups, kept);
}

SilenziaAvvisoPdf::SilenziaAvvisoPdf() { PreviousHandler() = qInstallMessageHandler(SenzaAvvisoPdf); }

SilenziaAvvisoPdf::~SilenziaAvvisoPdf() {
  qInstallMessageHandler(PreviousHandler());
  PreviousHandler() = nullptr;
}

ProprietaStampante::ProprietaStampante(QWidget* printDialog, const QPageSize& carta)
    : dialog_(printDialog), carta_(carta) {
  qApp->installEventFilter(this);
}

ProprietaStampante::~ProprietaStampante() { qApp->removeEventFilter(this); }

std::optional<Foglio> ProprietaStampante::FoglioConfermato() const {
  return proprieta_ ? confermato_ : std::nullopt;
}

bool ProprietaStampante::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show || !watched->isWidgetType() || !dialog_) return false;
  auto* window = static_cast<QWidget*>(watched);
  if (!window->isWindow() || window == dialog_ || !IsAncestor(dialog_, window)) return false;
  if (!window->findChild<QComboBox*>(QString::fromLatin1(kCarta))) return false;
  if (window->property(kProposta).isValid()) return false;  // shown again: the user's choice stands
  window->setProperty(kProposta, ProponiCarta(window, carta_));
  if (auto* properties = qobject_cast<QDialog*>(window)) {
    connect(properties, &QDialog::finished, this, [this, properties](int result) {
      // Only a sheet the job's paper was shown against says what the user chose.
      if (result != QDialog::Accepted || !properties->property(kProposta).toBool()) return;
      proprieta_ = properties;
      confermato_ = FoglioMostrato(properties);
    });
  }
  return false;
}

}  // namespace cartastampa
