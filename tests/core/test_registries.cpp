// Domains, initial states, actions and layouts: the small object lists.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "core/action.h"
#include "core/domain.h"
#include "core/global.h"
#include "core/init_registry.h"
#include "core/layout.h"
#include "core/unique.h"

namespace {

// Exercises the lists of domains, initial states, actions and layouts through their add, count and
// find functions, along with the name index they share. Each test runs between global_init and
// global_free, so it starts from empty lists and can reuse the ids and names of the others. A
// domain is filled on the stack as parsed input, handed to domain_add, and then checked through
// the pointer that comes back. A null pointer from an add means the record was refused.
class RegistriesTest : public testing::Test {
 protected:
  void SetUp() override { global_init(); }
  void TearDown() override { global_free(); }
};

domain_t box(double x0, double x1, double y0, double y1, double z0, double z1)
{
  // The defaults come first because they also set the bounds; called later, they would overwrite
  // the box.
  domain_t d;
  domain_defaults(&d);
  d.min[0] = x0;
  d.max[0] = x1;
  d.min[1] = y0;
  d.max[1] = y1;
  d.min[2] = z0;
  d.max[2] = z1;
  return d;
}

TEST_F(RegistriesTest, DomainsAreClosedBoxes)
{
  const domain_t parsed = box(0, 1, 0, 2, 0, 3);
  domain_t* d = domain_add(unique_next_id(), "inner", &parsed);
  ASSERT_NE(d, nullptr);
  // The corners (0,0,0) and (1,2,3) count as inside, while 1e-12 below a bound is already outside,
  // so there is no tolerance. NAN compares false with everything, so a check that only looked for
  // "below min or above max" would let it in.
  struct {
    double p[3];
    int inside;
  } cases[] = {
      {{0.5, 1, 1}, 1},          {{0, 0, 0}, 1},     {{1, 2, 3}, 1},       {{1.0000001, 1, 1}, 0},
      {{0.5, -1e-12, 1}, 0},     {{0.5, 1, 3.5}, 0}, {{NAN, 1, 1}, 0},     {{0.5, NAN, 1}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(domain_is_point_in_domain(d, c.p), c.inside) << c.p[0] << " " << c.p[1] << " " << c.p[2];
}

TEST_F(RegistriesTest, DomainWithOnlyALowerBound)
{
  domain_t parsed;
  domain_defaults(&parsed);
  // Five of the six bounds keep their defaults, which must admit even DBL_MAX and -DBL_MAX.
  parsed.min[0] = 0;
  const domain_t* d = domain_add(1, "half", &parsed);
  ASSERT_NE(d, nullptr);
  const double far[3] = {DBL_MAX, -DBL_MAX, 1e300};
  const double behind[3] = {-1e-300, 0, 0};
  EXPECT_EQ(domain_is_point_in_domain(d, far), 1);
  EXPECT_EQ(domain_is_point_in_domain(d, behind), 0);
}

TEST_F(RegistriesTest, RecordsTakeTheirHeadFromTheRegistry)
{
  const domain_t parsed = box(0, 1, 0, 1, 0, 1);
  ASSERT_NE(domain_add(10, "a", &parsed), nullptr);
  domain_t* second = domain_add(11, "b", &parsed);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->index, 1u);
  EXPECT_EQ(second->id, 11u);
  EXPECT_STREQ(second->name, "b");
  EXPECT_EQ(second->max[2], 1.0);
  EXPECT_EQ(unique_find_name("b")->kind, UNIQUE_DOMAIN);
  EXPECT_EQ(domain_count(), 2u);

  ASSERT_NE(init_registry_add(20, "cold", nullptr), nullptr);
  init_registry_t* hot = init_registry_add(21, "hot", nullptr);
  ASSERT_NE(hot, nullptr);
  // The index counts within one list: "hot" gets 1 although two domains were added before it.
  EXPECT_EQ(hot->index, 1u);
  EXPECT_EQ(init_registry_get(1), hot);
  EXPECT_EQ(init_registry_get(2), nullptr);
  EXPECT_EQ(unique_find_name("hot")->kind, UNIQUE_INIT);

  action_t* action = action_add(30, "body-action-000030", 0, 4);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->bc_index, 4);
  EXPECT_EQ(action->value, 0);
  EXPECT_EQ(action_count(), 1u);
  EXPECT_EQ(unique_find_name("body-action-000030")->kind, UNIQUE_ACTION);
}

TEST_F(RegistriesTest, DuplicateNamesAreRefusedAcrossLists)
{
  const domain_t parsed = box(0, 1, 0, 1, 0, 1);
  ASSERT_NE(domain_add(1, "zone1", &parsed), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(init_registry_add(2, "zone1", nullptr), nullptr);
  EXPECT_EQ(action_add(3, "zone1", 0, 0), nullptr);
  EXPECT_EQ(layout_add(4, "zone1"), nullptr);
  EXPECT_EQ(domain_add(5, "zone1", &parsed), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  // A refused add leaves no partial record behind, and the name still belongs to the domain that
  // took it first.
  EXPECT_EQ(init_registry_count(), 0u);
  EXPECT_EQ(action_count(), 0u);
  EXPECT_EQ(layout_count(), 0u);
  EXPECT_EQ(domain_count(), 1u);
  EXPECT_EQ(unique_find_name("zone1")->kind, UNIQUE_DOMAIN);
  EXPECT_NE(err.find("duplicate name: 'zone1'"), std::string::npos);
}

TEST_F(RegistriesTest, LayoutItemsArePlacedOnceAtConsecutiveOffsets)
{
  layout_t* layout = layout_add(1, "cell");
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout_item_add(layout, "rho", 8, 0), 0u);
  // Offsets are the running sum of sizes: 0, then 8, then 8 + 24 = 32. The repeated "rho" of size
  // 100 adds nothing, so "p" lands at 32.
  EXPECT_EQ(layout_item_add(layout, "u", 24, 1), 8u);
  EXPECT_EQ(layout_item_add(layout, "rho", 100, 7), 0u);  // already there: same offset
  EXPECT_EQ(layout->next_offset, 32u);
  EXPECT_EQ(layout_item_add(layout, "p", 8, 2), 32u);
  // The find returns the position in the layout, not the offset: 1 for "u", whose offset is 8.
  EXPECT_EQ(layout_item_find(layout, "u"), 1u);
  EXPECT_EQ(layout_item_find(layout, "T"), LAYOUT_NOT_FOUND);
  EXPECT_EQ(layout_item_find(layout, "T"), 0xFFFFFFFFu);
}

TEST_F(RegistriesTest, ListsStartEmptyAfterRelease)
{
  const domain_t parsed = box(0, 1, 0, 1, 0, 1);
  domain_add(1, "d", &parsed);
  layout_t* layout = layout_add(2, "l");
  layout_item_add(layout, "x", 1, 0);
  // This extra release is paired with the global_init after it, so TearDown still has an
  // initialised state to free.
  global_free();
  global_init();
  EXPECT_EQ(domain_count(), 0u);
  EXPECT_EQ(layout_count(), 0u);
  EXPECT_EQ(unique_find_name("d"), nullptr);
  EXPECT_NE(domain_add(1, "d", &parsed), nullptr);
}

}  // namespace
