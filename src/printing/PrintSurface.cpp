#include "PrintSurface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ControlPaint.h"
#include "Log.h"

QSizeF PrintSurface::PictureSize(const QImage& picture) {
  if (picture.isNull()) return {};
  return QSizeF(picture.size()) / std::max(0.01, picture.devicePixelRatio());
}

PainterSurface::PainterSurface(std::shared_ptr<QPagedPaintDevice> device) : device_(std::move(device)) {
  const QRect area = device_->pageLayout().paintRectPoints();
  width_ = area.width();
  height_ = area.height();
  k_ = device_->logicalDpiX() / 72.0;
  font_ = ctlpaint::MakeFont(QStringLiteral("Open Sans"), 12, false, false);
  font_.setPointSizeF(12);
}

PainterSurface::~PainterSurface() { Chiudi(true); }

QString PainterSurface::FileTemporaneo(const QString& path) {
  const QFileInfo info(path);
  QTemporaryFile t(info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
  t.setAutoRemove(false);
  if (!t.open()) return QString();
  return t.fileName();
}

void PainterSurface::ScriviInFile(const QString& file, const QString& temporaneo) {
  file_ = file;
  temporaneo_ = temporaneo;
}

bool PainterSurface::Chiudi(bool tieni) {
  if (chiuso_) return !fallito_;
  chiuso_ = true;
  const bool disegnato = painter_.isActive();
  if (disegnato && !painter_.end() && !fallito_) {
    fallito_ = true;
    errore_ = file_.isEmpty() ? QStringLiteral("la stampante non ha accettato le pagine")
                              : QStringLiteral("il file non è stato scritto per intero");
  }
  if (temporaneo_.isEmpty()) return !fallito_;
  // The PDF takes the chosen name only whole; otherwise nothing of it stays.
  if (tieni && disegnato && !fallito_) {
    if (std::rename(QFile::encodeName(temporaneo_).constData(), QFile::encodeName(file_).constData()) == 0)
      return true;
    fallito_ = true;
    errore_ = QString::fromLocal8Bit(std::strerror(errno));
    Log::Write(QStringLiteral("PainterSurface - ") + temporaneo_ + QStringLiteral(" non rinominato in ") + file_ +
               QStringLiteral(": ") + errore_);
  }
  QFile::remove(temporaneo_);
  return !fallito_;
}

std::unique_ptr<PainterSurface> PainterSurface::ForPdf(const QString& path, const QPageSize& paper, bool fullPage,
                                                      const QMarginsF& marginsMm,
                                                      QPageLayout::Orientation orientation) {
  const QString temporaneo = FileTemporaneo(path);
  auto writer = std::make_shared<QPdfWriter>(temporaneo.isEmpty() ? path : temporaneo);
  writer->setResolution(1200);
  writer->setCreator(QStringLiteral("Quintora"));
  const QMarginsF margins = fullPage ? QMarginsF() : marginsMm;
  writer->setPageLayout(QPageLayout(paper, orientation, margins, QPageLayout::Millimeter));
  auto surface = std::make_unique<PainterSurface>(writer);
  surface->ScriviInFile(path, temporaneo);
  return surface;
}

bool PainterSurface::Begin() {
  if (painter_.isActive()) return true;
  if (fallito_ || chiuso_) return false;
  if (!painter_.begin(device_.get())) {
    fallito_ = true;
    errore_ = file_.isEmpty() ? QStringLiteral("la stampante non si può usare")
                              : QStringLiteral("il file non si può scrivere");
    Log::Write(QStringLiteral("PainterSurface - stampa non cominciata") +
               (file_.isEmpty() ? QString() : QStringLiteral(": ") + file_));
    return false;
  }
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setFont(font_);
  SetColor(color_);
  return true;
}

QRectF PainterSurface::Scaled(double x, double y, double w, double h) const {
  return QRectF(x * k_, y * k_, w * k_, h * k_);
}

void PainterSurface::SetColor(const QColor& c) {
  color_ = c;
  if (!painter_.isActive()) return;
  // Outlines and lines one point wide, as the context's default pen.
  painter_.setPen(QPen(c, k_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter_.setBrush(c);
}

void PainterSurface::SetTextSize(double points) {
  if (points > 0) font_.setPointSizeF(points);
  if (painter_.isActive()) painter_.setFont(font_);
}

void PainterSurface::DrawRect(double x, double y, double w, double h) {
  if (!Begin()) return;
  painter_.save();
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(Scaled(x, y, w, h));
  painter_.restore();
}

void PainterSurface::FillRect(double x, double y, double w, double h) {
  if (!Begin()) return;
  painter_.fillRect(Scaled(x, y, w, h), color_);
}

void PainterSurface::FillOval(double x, double y, double w, double h) {
  if (!Begin()) return;
  painter_.save();
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(color_);
  painter_.drawEllipse(Scaled(x, y, w, h));
  painter_.restore();
}

void PainterSurface::DrawLine(double x1, double y1, double x2, double y2) {
  if (!Begin()) return;
  painter_.drawLine(QPointF(x1 * k_, y1 * k_), QPointF(x2 * k_, y2 * k_));
}

void PainterSurface::DrawPicture(const QImage& picture, double x, double y) {
  if (picture.isNull() || !Begin()) return;
  const QSizeF size = PictureSize(picture);
  painter_.drawImage(Scaled(x, y, size.width(), size.height()), picture);
}

void PainterSurface::DrawText(const QString& text, double x, double baseline) {
  if (!Begin()) return;
  painter_.drawText(QPointF(x * k_, baseline * k_), text);
}

PainterSurface::Misura& PainterSurface::MisuraDi(const QString& text) {
  // A surface measures a few hundred different texts at most; should one
  // measure many more, the oldest measures go.
  if (misure_.size() > 4096) misure_.clear();
  return misure_[qMakePair(font_.pointSizeF(), text)];
}

double PainterSurface::TextWidth(const QString& text) {
  if (text.isEmpty()) return 0.0;
  Misura& m = MisuraDi(text);
  if (m.larghezza < 0) m.larghezza = QFontMetricsF(font_, device_.get()).horizontalAdvance(text) / k_;
  return m.larghezza;
}

double PainterSurface::TextHeight(const QString& text, double wrapWidth) {
  Misura& m = MisuraDi(text);
  if (m.altezza >= 0 && m.aCapo == wrapWidth) return m.altezza;
  const QFontMetricsF fm(font_, device_.get());
  double h = fm.height();
  if (!text.isEmpty()) {
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, wrapWidth * k_), 1e9),
                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    h = std::max(h, r.height());
  }
  m.altezza = h / k_;
  m.aCapo = wrapWidth;
  return m.altezza;
}

double PainterSurface::TextDescent() { return QFontMetricsF(font_, device_.get()).descent() / k_; }

void PainterSurface::NextPage() {
  if (!Begin()) return;
  device_->newPage();
}
