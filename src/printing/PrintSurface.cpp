#include "PrintSurface.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "ControlPaint.h"
#include "Log.h"
#include "Motivi.h"
#include "ScritturaIntera.h"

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

// What the PDF writer writes into: it hands every write to the file and
// remembers one that did not take all its bytes. A disk that fills up in the
// middle of a write takes part of it without an error, and the writer goes
// on without asking again; the file alone would not know.
class PainterSurface::Scrittura : public QIODevice {
 public:
  explicit Scrittura(QSaveFile& file) : file_(file) {}
  bool Mancante() const { return mancante_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 len) override {
    if (mancante_) return -1;
    qint64 n = file_.write(data, len);
    if (n >= 0 && n < len) {
      // The rest, written again, goes or fails with the system's reason
      // (kept by the file for the log).
      const qint64 resto = file_.write(data + n, len - n);
      if (resto > 0) n += resto;
    }
    if (n != len) mancante_ = true;
    return n;
  }

 private:
  QSaveFile& file_;
  bool mancante_ = false;
};

PainterSurface::PainterSurface(std::shared_ptr<QPagedPaintDevice> writer, std::unique_ptr<QSaveFile> file,
                               std::unique_ptr<Scrittura> scrittura, bool grey)
    : PainterSurface(std::move(writer)) {
  pdf_ = std::move(file);
  scrittura_ = std::move(scrittura);
  file_ = pdf_->fileName();
  grigio_ = grey;
}

PainterSurface::~PainterSurface() { Chiudi(true); }

bool PainterSurface::Chiudi(bool tieni) {
  if (chiuso_) return !fallito_;
  chiuso_ = true;
  const bool disegnato = painter_.isActive();
  if (disegnato && !painter_.end() && !fallito_) {
    fallito_ = true;
    errore_ = file_.isEmpty() ? QStringLiteral("la stampante non ha accettato le pagine")
                              : QStringLiteral("forse il disco è pieno");
  }
  if (!pdf_) return !fallito_;
  // The PDF takes the chosen name only whole; otherwise nothing of it stays.
  if (tieni && disegnato && !fallito_ && MettiAlSuoPosto()) return true;
  Scarta();
  return !fallito_;
}

bool PainterSurface::MettiAlSuoPosto() {
  auto fallito = [this](const QString& perche, const QString& tecnico) {
    fallito_ = true;
    errore_ = perche;
    Log::Write(QStringLiteral("PainterSurface - ") + file_ + QStringLiteral(" non scritto: ") + tecnico);
    return false;
  };
  // A write the disk refused before; else what is still in the file's buffer
  // goes now, and then to the disk itself, before the name is taken.
  if (scrittura_->Mancante()) {
    pdf_->flush();  // (for the system's reason)
    return fallito(QStringLiteral("forse il disco è pieno"), motivo::ScritturaFallita(*pdf_, file_));
  }
  QString tecnico;
  QFileDevice::FileError codice = QFileDevice::NoError;
  if (!scrittura::Completa(*pdf_, file_, &tecnico, &codice))
    return fallito(codice == QFileDevice::RenameError
                       ? QStringLiteral("non ha potuto prendere il posto del file che aveva quel nome")
                       : QStringLiteral("forse il disco è pieno"),
                   tecnico);
  return true;
}

void PainterSurface::Scarta() {
  if (!pdf_->isOpen()) return;
  // The file written so far is removed; the chosen name was never touched.
  pdf_->cancelWriting();
  pdf_->commit();
}

std::unique_ptr<PainterSurface> PainterSurface::PdfSu(const QString& path, const QPageLayout& layout, int resolution,
                                                     const QString& title, bool grey) {
  auto file = std::make_unique<QSaveFile>(path);
  auto scrittura = std::make_unique<Scrittura>(*file);
  auto writer = std::make_shared<QPdfWriter>(scrittura.get());
  writer->setResolution(resolution);
  writer->setCreator(QStringLiteral("Quintora"));
  writer->setTitle(title);
  writer->setPageLayout(layout);
  return std::unique_ptr<PainterSurface>(new PainterSurface(writer, std::move(file), std::move(scrittura), grey));
}

std::unique_ptr<PainterSurface> PainterSurface::ForPdf(const QString& path, const QPageSize& paper, bool fullPage,
                                                      const QMarginsF& marginsMm,
                                                      QPageLayout::Orientation orientation) {
  const QMarginsF margins = fullPage ? QMarginsF() : marginsMm;
  return PdfSu(path, QPageLayout(paper, orientation, margins, QPageLayout::Millimeter), 1200, QString(), false);
}

std::unique_ptr<PainterSurface> PainterSurface::ForPrinter(std::shared_ptr<QPrinter> printer) {
  // Qt's PDF printer writes its file by name and says nothing of a write that
  // failed: the same PDF is made here through a file whose every write is
  // checked. The layout carries the printer's full-page mode.
  if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
    return PdfSu(printer->outputFileName(), printer->pageLayout(), printer->resolution(), printer->docName(),
                 printer->colorMode() == QPrinter::GrayScale);
  return std::make_unique<PainterSurface>(std::move(printer));
}

bool PainterSurface::Begin() {
  if (painter_.isActive()) return true;
  if (fallito_ || chiuso_) return false;
  if (pdf_ && !pdf_->isOpen()) {
    if (!pdf_->open(QIODevice::WriteOnly)) {
      fallito_ = true;
      errore_ = motivo::File(pdf_->error(), file_);
      Log::Write(QStringLiteral("PainterSurface - ") + file_ + QStringLiteral(" non aperto: ") +
                 motivo::DelSistema(pdf_->errorString()));
      return false;
    }
    scrittura_->open(QIODevice::WriteOnly);
  }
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

QColor PainterSurface::ColoreDaUsare(const QColor& c) const {
  if (!grigio_) return c;
  const int g = qGray(c.rgb());
  return QColor(g, g, g, c.alpha());
}

void PainterSurface::SetColor(const QColor& c) {
  color_ = ColoreDaUsare(c);
  if (!painter_.isActive()) return;
  // Outlines and lines one point wide, as the context's default pen.
  painter_.setPen(QPen(color_, k_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter_.setBrush(color_);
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
  if (!grigio_) {
    painter_.drawImage(Scaled(x, y, size.width(), size.height()), picture);
    return;
  }
  // A job draws the same picture (the logo) on every page: it is made grey once.
  if (chiaveImmagine_ != picture.cacheKey() || immagineGrigia_.isNull()) {
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int yy = 0; yy < grey.height(); ++yy) {
      auto* row = reinterpret_cast<QRgb*>(grey.scanLine(yy));
      for (int xx = 0; xx < grey.width(); ++xx) {
        const int g = qGray(row[xx]);
        row[xx] = qRgba(g, g, g, qAlpha(row[xx]));
      }
    }
    immagineGrigia_ = grey;
    chiaveImmagine_ = picture.cacheKey();
  }
  painter_.drawImage(Scaled(x, y, size.width(), size.height()), immagineGrigia_);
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
