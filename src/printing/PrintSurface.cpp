#include "PrintSurface.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "ControlPaint.h"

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

PainterSurface::~PainterSurface() {
  if (painter_.isActive()) painter_.end();
}

std::unique_ptr<PainterSurface> PainterSurface::ForPdf(const QString& path, const QPageSize& paper, bool fullPage,
                                                      const QMarginsF& marginsMm,
                                                      QPageLayout::Orientation orientation) {
  auto writer = std::make_shared<QPdfWriter>(path);
  writer->setResolution(1200);
  writer->setCreator(QStringLiteral("Quintora"));
  const QMarginsF margins = fullPage ? QMarginsF() : marginsMm;
  writer->setPageLayout(QPageLayout(paper, orientation, margins, QPageLayout::Millimeter));
  return std::make_unique<PainterSurface>(writer);
}

void PainterSurface::Begin() {
  if (painter_.isActive()) return;
  painter_.begin(device_.get());
  painter_.setRenderHint(QPainter::Antialiasing, true);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setFont(font_);
  SetColor(color_);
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
  Begin();
  painter_.save();
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(Scaled(x, y, w, h));
  painter_.restore();
}

void PainterSurface::FillRect(double x, double y, double w, double h) {
  Begin();
  painter_.fillRect(Scaled(x, y, w, h), color_);
}

void PainterSurface::FillOval(double x, double y, double w, double h) {
  Begin();
  painter_.save();
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(color_);
  painter_.drawEllipse(Scaled(x, y, w, h));
  painter_.restore();
}

void PainterSurface::DrawLine(double x1, double y1, double x2, double y2) {
  Begin();
  painter_.drawLine(QPointF(x1 * k_, y1 * k_), QPointF(x2 * k_, y2 * k_));
}

void PainterSurface::DrawPicture(const QImage& picture, double x, double y) {
  if (picture.isNull()) return;
  Begin();
  const QSizeF size = PictureSize(picture);
  painter_.drawImage(Scaled(x, y, size.width(), size.height()), picture);
}

void PainterSurface::DrawText(const QString& text, double x, double baseline) {
  Begin();
  painter_.drawText(QPointF(x * k_, baseline * k_), text);
}

double PainterSurface::TextWidth(const QString& text) {
  if (text.isEmpty()) return 0.0;
  return QFontMetricsF(font_, device_.get()).horizontalAdvance(text) / k_;
}

double PainterSurface::TextHeight(const QString& text, double wrapWidth) {
  const QFontMetricsF fm(font_, device_.get());
  double h = fm.height();
  if (!text.isEmpty()) {
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, wrapWidth * k_), 1e9),
                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    h = std::max(h, r.height());
  }
  return h / k_;
}

double PainterSurface::TextDescent() { return QFontMetricsF(font_, device_.get()).descent() / k_; }

void PainterSurface::NextPage() {
  Begin();
  device_->newPage();
}
