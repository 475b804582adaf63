#include <gtest/gtest.h>

#include "App.h"

TEST(AppVersion, VersionText) {
  EXPECT_EQ(App::VersioneMaxjMin(), "2.48");
}
