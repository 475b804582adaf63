#pragma once
// A page of the running program's main window, placed at chosen sizes of the
// window's client area: the fixture of the pages' layout tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>

#include "GuiTestSupport.h"
#include "ui/main/wMain.h"

namespace guitest {

template <class Page>
class PageLayoutTest : public ::testing::Test {
 protected:
  // Starts the program and takes the page the main window holds in `member`.
  void OpenPage(Page* (wMain::*member)()) {
    StartProgram();
    main = wMain::Instance();
    page = (main->*member)();
    ASSERT_NE(page, nullptr);
  }
  // Every test leaves the window at its default size.
  void TearDown() override {
    if (main) Client(1260, 800);
  }

  // The main window's client area at w x h; the page fills it below the tabs.
  void Client(int w, int h) {
    main->resize(w, h + main->menuBar()->height());
    QApplication::processEvents();
    ASSERT_EQ(main->centralWidget()->size(), QSize(w, h));
    ASSERT_EQ(page->size(), QSize(w, h - 81));
  }

  wMain* main = nullptr;
  Page* page = nullptr;
};

}  // namespace guitest
