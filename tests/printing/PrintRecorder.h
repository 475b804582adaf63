#pragma once
// A print surface that keeps every drawing call, for checking positions
// without a printer. Texts measure 0.5 x size per character across,
// size + 3 down and reach 0.25 x size below their baseline, so expected
// positions can be worked out by hand.

#include <QColor>
#include <QImage>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "printing/PrintSurface.h"
#include "printing/mStampa.h"

// Waits for the print going on on a worker, if any, to end (the summary's
// check before its dialogs too); true when it did.
inline bool FineStampa(int timeoutMs = 60000) {
  return testsupport::WaitUntil(
      [] { return !mStampa::ProspettoInPreparazione() && mStampa::InCorso() == nullptr; }, timeoutMs);
}
// Waits for the summary's check to answer (its dialogs then come, or its
// message); true when it did.
inline bool ProspettoControllato(int timeoutMs = 60000) {
  return testsupport::WaitUntil([] { return !mStampa::ProspettoInPreparazione(); }, timeoutMs);
}

struct DrawOp {
  enum class Kind { Rect, FillRect, Oval, Line, Picture, Text };
  Kind kind;
  int page;  // from 1
  double x, y, w, h;  // a line: from (x, y) to (w, h)
  QString text;
  QColor color;
  double textSize;
};

class PrintRecorder : public PrintSurface {
 public:
  PrintRecorder(int width, int height) : width_(width), height_(height) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetColor(const QColor& c) override { color_ = c; }
  void SetTextSize(double points) override { size_ = points; }
  void DrawRect(double x, double y, double w, double h) override { Add(DrawOp::Kind::Rect, x, y, w, h); }
  void FillRect(double x, double y, double w, double h) override { Add(DrawOp::Kind::FillRect, x, y, w, h); }
  void FillOval(double x, double y, double w, double h) override { Add(DrawOp::Kind::Oval, x, y, w, h); }
  void DrawLine(double x1, double y1, double x2, double y2) override { Add(DrawOp::Kind::Line, x1, y1, x2, y2); }
  void DrawPicture(const QImage& p, double x, double y) override {
    const QSizeF s = PictureSize(p);
    Add(DrawOp::Kind::Picture, x, y, s.width(), s.height());
  }
  void DrawText(const QString& text, double x, double baseline) override {
    Add(DrawOp::Kind::Text, x, baseline, TextWidth(text), 0, text);
  }
  double TextWidth(const QString& text) override { return 0.5 * size_ * text.size(); }
  double TextHeight(const QString&, double) override { return size_ + 3; }
  double TextDescent() override { return 0.25 * size_; }
  void NextPage() override { ++pages; }

  std::vector<DrawOp> Of(DrawOp::Kind kind, int page = 0) const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops)
      if (op.kind == kind && (page == 0 || op.page == page)) out.push_back(op);
    return out;
  }
  // The first text that starts with `prefix`, or nullptr.
  const DrawOp* Text(const QString& prefix, int page = 0) const {
    for (const DrawOp& op : ops)
      if (op.kind == DrawOp::Kind::Text && op.text.startsWith(prefix) && (page == 0 || op.page == page)) return &op;
    return nullptr;
  }

  std::vector<DrawOp> ops;
  int pages = 1;

 private:
  void Add(DrawOp::Kind kind, double x, double y, double w, double h, const QString& text = {}) {
    ops.push_back({kind, pages, x, y, w, h, text, color_, size_});
  }
  int width_, height_;
  QColor color_{0, 0, 0};
  double size_ = 12;
};

// Installs a backend for the test's life: every job is kept, and answered with
// a recorder of the given size (or with nothing when `cancel` is set).
class RecordingBackend {
 public:
  RecordingBackend(int width, int height) : width(width), height(height) {
    previous_ = mStampa::SetPrintBackend([this](const mStampa::PrintJob& job) -> std::unique_ptr<PrintSurface> {
      jobs.push_back(job);
      if (cancel) return nullptr;
      auto surface = std::make_unique<Forward>(*this);
      return surface;
    });
  }
  ~RecordingBackend() { mStampa::SetPrintBackend(std::move(previous_)); }
  RecordingBackend(const RecordingBackend&) = delete;
  RecordingBackend& operator=(const RecordingBackend&) = delete;

  int width, height;
  bool cancel = false;
  // When set, a job's every new page waits until it holds true: the job is
  // in flight, on its worker, for as long as the test needs.
  std::atomic<bool>* cancello = nullptr;
  std::vector<mStampa::PrintJob> jobs;
  // One recorder per job, kept after the job ends.
  std::vector<std::shared_ptr<PrintRecorder>> recorders;

 private:
  // The job's surface: draws into a recorder the backend keeps.
  class Forward : public PrintSurface {
   public:
    explicit Forward(RecordingBackend& b)
        : r_(std::make_shared<PrintRecorder>(b.width, b.height)), cancello_(b.cancello) {
      b.recorders.push_back(r_);
    }
    int Width() const override { return r_->Width(); }
    int Height() const override { return r_->Height(); }
    void SetColor(const QColor& c) override { r_->SetColor(c); }
    void SetTextSize(double s) override { r_->SetTextSize(s); }
    void DrawRect(double x, double y, double w, double h) override { r_->DrawRect(x, y, w, h); }
    void FillRect(double x, double y, double w, double h) override { r_->FillRect(x, y, w, h); }
    void FillOval(double x, double y, double w, double h) override { r_->FillOval(x, y, w, h); }
    void DrawLine(double a, double b, double c, double d) override { r_->DrawLine(a, b, c, d); }
    void DrawPicture(const QImage& p, double x, double y) override { r_->DrawPicture(p, x, y); }
    void DrawText(const QString& t, double x, double y) override { r_->DrawText(t, x, y); }
    double TextWidth(const QString& t) override { return r_->TextWidth(t); }
    double TextHeight(const QString& t, double w) override { return r_->TextHeight(t, w); }
    double TextDescent() override { return r_->TextDescent(); }
    void NextPage() override {
      while (cancello_ && !cancello_->load()) QThread::msleep(2);
      r_->NextPage();
    }

   private:
    std::shared_ptr<PrintRecorder> r_;
    std::atomic<bool>* cancello_;
  };
  mStampa::PrintBackend previous_;
};
