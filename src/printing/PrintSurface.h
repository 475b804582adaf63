#pragma once
// The drawing surface of a print job: what the slip, test-page and summary
// routines draw with. Positions and sizes are points (72 per inch) from the
// top-left corner of the area the job draws on, y downwards; texts are placed
// by the left end of their baseline. A printer, a PDF file or a test recorder
// stand behind it, so one routine makes the same drawing on each.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QPrinter;
class QSaveFile;

class PrintSurface {
 public:
  virtual ~PrintSurface() = default;

  // Width and height of the area drawn on, in whole points: the whole sheet
  // for the slips and the test page, the printable area for the summary.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Colour of what follows (outlines, fills and texts); black at the start.
  virtual void SetColor(const QColor& c) = 0;
  // Text size in points of the texts that follow.
  virtual void SetTextSize(double points) = 0;

  virtual void DrawRect(double x, double y, double w, double h) = 0;
  virtual void FillRect(double x, double y, double w, double h) = 0;
  virtual void FillOval(double x, double y, double w, double h) = 0;
  virtual void DrawLine(double x1, double y1, double x2, double y2) = 0;
  // The picture at its natural size (PictureSize) with its top-left corner at (x, y).
  virtual void DrawPicture(const QImage& picture, double x, double y) = 0;
  virtual void DrawText(const QString& text, double x, double baseline) = 0;

  // Width of a text on one line, and height of a text wrapped at wrapWidth.
  virtual double TextWidth(const QString& text) = 0;
  virtual double TextHeight(const QString& text, double wrapWidth) = 0;
  // How far the current font reaches below the baseline.
  virtual double TextDescent() = 0;

  // Ends the current page and starts the next one.
  virtual void NextPage() = 0;

  // Ends the job: with `tieni` what was drawn goes to the printer or into its
  // file; without it (a job stopped halfway) the file is not kept, while the
  // pages a printer was given stay given. False when the job could not be
  // begun or its file not put in place; Errore() then says why.
  virtual bool Chiudi(bool tieni) {
    (void)tieni;
    return true;
  }
  virtual QString Errore() const { return {}; }
  // The file the job writes (a PDF); empty when it goes to a printer.
  virtual QString File() const { return {}; }

  // A picture's natural size in points: one pixel of its device-independent
  // size is one point.
  static QSizeF PictureSize(const QImage& picture);
};

// Forwards sizes and text measures to another surface and draws nothing: a
// routine run on it tells where its drawing would end.
class MeasureSurface : public PrintSurface {
 public:
  explicit MeasureSurface(PrintSurface& target) : target_(target) {}
  int Width() const override { return target_.Width(); }
  int Height() const override { return target_.Height(); }
  void SetColor(const QColor&) override {}
  void SetTextSize(double points) override { target_.SetTextSize(points); }
  void DrawRect(double, double, double, double) override {}
  void FillRect(double, double, double, double) override {}
  void FillOval(double, double, double, double) override {}
  void DrawLine(double, double, double, double) override {}
  void DrawPicture(const QImage&, double, double) override {}
  void DrawText(const QString&, double, double) override {}
  double TextWidth(const QString& text) override { return target_.TextWidth(text); }
  double TextHeight(const QString& text, double wrapWidth) override { return target_.TextHeight(text, wrapWidth); }
  double TextDescent() override { return target_.TextDescent(); }
  void NextPage() override {}

 private:
  PrintSurface& target_;
};

// Draws with a QPainter on a paged device: a QPrinter or a QPdfWriter. The
// painter opens at the first drawing, so a job that draws nothing sends
// nothing; the job ends with Chiudi, or when the surface is destroyed (as
// Chiudi(true)). The area is the device's paint rectangle, in whole points.
// The surface may be made on one thread and drawn on and destroyed on
// another, one thread at a time.
//
// A PDF is written whole or not at all: its bytes go to a file beside the one
// chosen, and take its name only when the job ends complete and every byte
// of them reached the disk (each write, the flush, the sync and the close
// checked). A stopped or failed job leaves no file of its own, and a file
// that had that name keeps its bytes. A new file gets the mode a plain save
// gives; one that replaces another keeps the other's mode.
class PainterSurface : public PrintSurface {
 public:
  // Shares the device (a QPrinter the dialogs set up for a printer).
  explicit PainterSurface(std::shared_ptr<QPagedPaintDevice> device);
  ~PainterSurface() override;

  // A PDF file of the given paper. With fullPage the area is the whole sheet,
  // otherwise the sheet less the margins (millimetres).
  static std::unique_ptr<PainterSurface> ForPdf(const QString& path, const QPageSize& paper, bool fullPage,
                                                const QMarginsF& marginsMm = QMarginsF(10, 10, 10, 10),
                                                QPageLayout::Orientation orientation = QPageLayout::Portrait);
  // The job on the printer the dialogs set up: a PDF file ("Print to File
  // (PDF)") with the printer's paper, area, resolution, document name and
  // colour mode, written as above; any other printer as it is.
  static std::unique_ptr<PainterSurface> ForPrinter(std::shared_ptr<QPrinter> printer);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetColor(const QColor& c) override;
  void SetTextSize(double points) override;
  void DrawRect(double x, double y, double w, double h) override;
  void FillRect(double x, double y, double w, double h) override;
  void FillOval(double x, double y, double w, double h) override;
  void DrawLine(double x1, double y1, double x2, double y2) override;
  void DrawPicture(const QImage& picture, double x, double y) override;
  void DrawText(const QString& text, double x, double baseline) override;
  double TextWidth(const QString& text) override;
  double TextHeight(const QString& text, double wrapWidth) override;
  double TextDescent() override;
  void NextPage() override;
  bool Chiudi(bool tieni) override;
  QString Errore() const override { return errore_; }
  QString File() const override { return file_; }

 private:
  class Scrittura;
  // A PDF written into `file` by `writer` (a QPdfWriter on `scrittura`).
  PainterSurface(std::shared_ptr<QPagedPaintDevice> writer, std::unique_ptr<QSaveFile> file,
                 std::unique_ptr<Scrittura> scrittura, bool grey);
  static std::unique_ptr<PainterSurface> PdfSu(const QString& path, const QPageLayout& layout, int resolution,
                                               const QString& title, bool grey);
  // Opens the painter (and the PDF's file) at the first drawing; false when
  // it cannot be opened (then nothing is drawn).
  bool Begin();
  // Puts the whole PDF in its place; false, with errore_, when a byte of it
  // may be missing on the disk (the file that had its name then stays).
  bool MettiAlSuoPosto();
  // Drops the PDF written so far.
  void Scarta();
  QRectF Scaled(double x, double y, double w, double h) const;
  QColor ColoreDaUsare(const QColor& c) const;

  // The PDF's file outlives the writer that writes into it.
  std::unique_ptr<QSaveFile> pdf_;
  std::unique_ptr<Scrittura> scrittura_;
  std::shared_ptr<QPagedPaintDevice> device_;
  // Grey shades in place of colours (the print dialog's "Scala di grigi").
  bool grigio_ = false;
  QImage immagineGrigia_;
  qint64 chiaveImmagine_ = 0;
  QPainter painter_;
  double k_ = 1.0;  // device pixels per point
  int width_ = 0;
  int height_ = 0;
  QColor color_{0, 0, 0};
  QFont font_;
  // Measures of the texts met so far, by size and text: a summary measures
  // the same ninety numbers on every page.
  struct Misura {
    double larghezza = -1;
    double altezza = -1;
    double aCapo = 0;  // the wrap width of `altezza`
  };
  QHash<QPair<double, QString>, Misura> misure_;
  Misura& MisuraDi(const QString& text);
  QString file_;
  bool fallito_ = false;
  bool chiuso_ = false;
  QString errore_;
};
