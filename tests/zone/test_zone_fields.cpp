// zone_fields_side_by_side: fields at consecutive offsets of one stride are
// one row per entity; a gap, a swap, another stride or a missing field is not.
#include <gtest/gtest.h>

#include <cstdint>

#include "zone/zone.h"

namespace {

TEST(ZoneFields, SideBySideOnlyAtConsecutiveOffsetsOfOneStride)
{
  double block[64] = {};
  struct layout_t {
    const char* what;
    zone_field_t f[3];
    bool side_by_side;
  };
  const layout_t layouts[] = {
      {"consecutive, one stride", {{block, 8}, {block + 1, 8}, {block + 2, 8}}, true},
      {"consecutive from an offset", {{block + 5, 9}, {block + 6, 9}, {block + 7, 9}}, true},
      {"a gap", {{block, 8}, {block + 1, 8}, {block + 3, 8}}, false},
      {"two swapped", {{block, 8}, {block + 2, 8}, {block + 1, 8}}, false},
      {"the same field twice", {{block, 8}, {block, 8}, {block + 2, 8}}, false},
      {"another stride", {{block, 8}, {block + 1, 8}, {block + 2, 16}}, false},
      {"the first's stride differs", {{block, 4}, {block + 1, 8}, {block + 2, 8}}, false},
      {"one missing", {{block, 8}, {nullptr, 8}, {block + 2, 8}}, false},
  };
  for (const layout_t& l : layouts) {
    SCOPED_TRACE(l.what);
    const zone_field_t* f[3] = {&l.f[0], &l.f[1], &l.f[2]};
    EXPECT_EQ(zone_fields_side_by_side(f, 3), l.side_by_side);
  }
  // One field is a row of itself; the fields after n are not read.
  const zone_field_t lone{block + 3, 7}, other{block + 40, 2};
  const zone_field_t* f[2] = {&lone, &other};
  EXPECT_TRUE(zone_fields_side_by_side(f, 1));
  EXPECT_FALSE(zone_fields_side_by_side(f, 2));
}

}  // namespace
