// The delay forecast's rating, from the calculation alone (no window).
#include <gtest/gtest.h>

#include "StatsPronNumRitCalc.h"

namespace {

TEST(StatsForecast, RatingByDistanceFromTheBreakPoint) {
  const struct {
    qint64 distance, stars;
  } cases[] = {{0, 5},  {5, 5},  {6, 4},  {10, 4}, {11, 3}, {15, 3}, {16, 2},
               {20, 2}, {21, 1}, {30, 1}, {31, 0}, {-8, 4}, {8, 4},  {500, 0}};
  for (const auto& c : cases) EXPECT_EQ(pronrit::Valutazione(c.distance), c.stars) << c.distance;
}

}  // namespace
