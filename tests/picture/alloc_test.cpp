// The draws run in the race loop, which allocates nothing: counts the heap
// allocations made while drawing. Replaces the global operator new of this
// test program with a counting one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "picture/picture.h"
#include "tests/picture/picture_fixtures.h"

namespace {
int g_allocations = 0;
}

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace qv::picture {
namespace {

TEST(DrawAllocationTest, DrawingAllocatesNothing) {
  const auto tile = testing::distinctPicture(32, 32);
  const auto car = testing::distinctPicture(22, 22);
  PreparedPicture prepared;
  ASSERT_TRUE(prepared.prepare(tile, 101));  // set-up may allocate
  std::vector<std::uint8_t> layer(kLayerSize, 0);
  const int before = g_allocations;
  setPutMode(PutMode::Solid);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 11; ++c)
      prepared.draw(layer.data(), static_cast<std::int16_t>(32 * c - 13),
                    static_cast<std::int16_t>(32 * r - 7), static_cast<std::int16_t>(64 * (c + r)));
  prepared.draw(layer.data(), 5, 5, 17);  // the fallback for other angles
  setPutMode(PutMode::Transparent);
  drawRotated(layer.data(), 149, 89, car, 37, 100);
  put(layer.data(), -20, 5, car);
  EXPECT_EQ(g_allocations, before);
  EXPECT_NE(layer, std::vector<std::uint8_t>(kLayerSize, 0));  // and something was drawn
}

}  // namespace
}  // namespace qv::picture
