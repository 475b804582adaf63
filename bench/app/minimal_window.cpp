// The yardstick of bench_startup: a bare Qt widgets window with a menu bar and
// a table of 200 rows by 25 columns, which reports its first complete paint
// the way the program does ("Avvio completato in N ms", counted from main()),
// so the two starts can be timed side by side.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

namespace {

QElapsedTimer g_start;

class FirstPaint : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      watched->removeEventFilter(this);
      // The rest of the window is painted in the same pass: the line follows it.
      QTimer::singleShot(0, [] {
        std::fprintf(stderr, "minimal_window - Avvio completato in %lld ms\n",
                     static_cast<long long>(g_start.elapsed()));
        std::fflush(stderr);
      });
    }
    return false;
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  g_start.start();
  QApplication app(argc, argv);
  QMainWindow window;
  for (const char* title : {"File", "Edit", "Statistiche", "Help"}) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
    menu->addAction(QStringLiteral("Voce"));
  }
  auto* table = new QTableWidget(200, 25, &window);
  for (int r = 0; r < 200; ++r)
    for (int c = 0; c < 25; ++c) table->setItem(r, c, new QTableWidgetItem(QString::number(r * 25 + c)));
  window.setCentralWidget(table);
  window.resize(1260, 820);
  FirstPaint watch;
  table->viewport()->installEventFilter(&watch);
  window.show();
  return app.exec();
}
