// The unique-name registry: one object per name, reserved keywords, ids and
// the start-up table of ids.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/unique.h"

namespace {

// Exercises the process-wide name registry through its free functions, with the fixture
// initialising it before each test and freeing it afterwards. The tests pass no registry handle,
// so entries added by one call are what later lookups, removals, id requests and the printed table
// see. Registration is driven by a table of cases; the other tests are short call sequences whose
// order matters.
class UniqueTest : public testing::Test {
 protected:
  void SetUp() override { unique_init(); }
  void TearDown() override { unique_free(); }
};

struct registration_t {
  const char* name;
  std::uint32_t id;
  std::uint32_t kind;
};

struct case_t {
  const char* what;
  // Registered first, in order. A refused case needs at least one entry here, because the check
  // after a refusal reads the front one.
  std::vector<registration_t> before;
  registration_t added;
  bool accepted;
  const char* message;  // expected on stderr when refused
};

TEST_F(UniqueTest, RegistrationRules)
{
  const std::vector<case_t> cases = {
      {"fresh name", {}, {"wall", 1, UNIQUE_BC}, true, ""},
      {"same name, other kind", {{"wall", 1, UNIQUE_BC}}, {"wall", 2, UNIQUE_SYSTEM}, false,
       "err 0008: duplicate name: 'wall'\n"},
      {"same name, same kind", {{"wall", 1, UNIQUE_BC}}, {"wall", 2, UNIQUE_BC}, false,
       "err 0008: duplicate name: 'wall'\n"},
      {"reserved keyword", {{"stdout", 0, UNIQUE_KEYWORD}}, {"stdout", 3, UNIQUE_LOG}, false,
       "err 0007: reserved keyword: 'stdout'\n"},
      {"names are case-sensitive", {{"wall", 1, UNIQUE_BC}}, {"Wall", 2, UNIQUE_BC}, true, ""},
      {"a taken id is not checked here", {{"a", 7, UNIQUE_BC}}, {"b", 7, UNIQUE_BC}, true, ""},
      {"percent signs are plain text", {}, {"100%s%n%d", 1, UNIQUE_VAR}, true, ""},
      {"percent name taken", {{"50%", 1, UNIQUE_VAR}}, {"50%", 2, UNIQUE_VAR}, false,
       "err 0008: duplicate name: '50%'\n"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the registry between cases: "wall" is added by several of them and would otherwise
    // be refused as a duplicate.
    unique_init();
    for (const registration_t& r : c.before) ASSERT_NE(unique_add(r.id, 0, r.kind, r.name), nullptr);
    // Taken after the preparatory entries, so an accepted name must raise it by exactly one and a
    // refused name must leave it alone.
    const std::uint32_t count = unique_count();
    testing::internal::CaptureStderr();
    // The name goes in as the format with no arguments after it, so "100%s%n%d" has to come back
    // unchanged. Index 4 differs from the 0 of the preparatory entries.
    unique_t* entry = unique_add(c.added.id, 4, c.added.kind, c.added.name);
    // Capture ends before any assertion, since a failing ASSERT returns from the test and would
    // leave stderr redirected.
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.accepted) {
      ASSERT_NE(entry, nullptr);
      EXPECT_STREQ(entry->name, c.added.name);
      EXPECT_EQ(entry->id, c.added.id);
      EXPECT_EQ(entry->index, 4u);
      EXPECT_EQ(entry->kind, c.added.kind);
      EXPECT_EQ(unique_count(), count + 1);
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(entry, nullptr);
      EXPECT_EQ(unique_count(), count);
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      // The first registration keeps the name.
      EXPECT_EQ(unique_find_name(c.added.name)->kind, c.before.front().kind);
    }
  }
}

TEST_F(UniqueTest, FormattedNamesAreBuiltOnceAndTakenLiterally)
{
  // The "%06ld" conversion takes a long, hence 12L, and pads it to 000012.
  const unique_t* action = unique_add(3, 0, UNIQUE_ACTION, "%s-action-%06ld", "body", 12L);
  ASSERT_NE(action, nullptr);
  EXPECT_STREQ(action->name, "body-action-000012");
  // Input text passed through "%s" keeps its '%'.
  const unique_t* odd = unique_add(4, 0, UNIQUE_BC, "%s", "wall%d");
  ASSERT_NE(odd, nullptr);
  EXPECT_STREQ(odd->name, "wall%d");
}

TEST_F(UniqueTest, LookupsFindTheNewestEntry)
{
  unique_add(5, 0, UNIQUE_BC, "first");
  unique_add(5, 1, UNIQUE_LOG, "second");
  ASSERT_NE(unique_find_id(5), nullptr);
  EXPECT_STREQ(unique_find_id(5)->name, "second");
  EXPECT_EQ(unique_find_id(6), nullptr);
  EXPECT_EQ(unique_find_name("third"), nullptr);
  // Sharing id 5 hides "first" from the id lookup only; by name it is still found, with its own
  // index.
  EXPECT_EQ(unique_find_name("first")->index, 0u);
}

TEST_F(UniqueTest, NextIdSkipsGivenIds)
{
  unique_add(0, 0, UNIQUE_BC, "a");
  unique_add(1, 1, UNIQUE_BC, "b");
  EXPECT_EQ(unique_next_id(), 2u);
  // Asking for an id uses it up even if nothing is registered under it: 2 was just handed out, so
  // 3 follows. Registering 4 by hand then moves the next answer to 5.
  EXPECT_EQ(unique_next_id(), 3u);
  unique_add(4, 2, UNIQUE_BC, "c");
  EXPECT_EQ(unique_next_id(), 5u);
  // The counter starts again from 0 after a new initialisation.
  unique_init();
  EXPECT_EQ(unique_next_id(), 0u);
}

TEST_F(UniqueTest, RemovedNamesCanBeUsedAgain)
{
  unique_add(1, 0, UNIQUE_HYPE_TABLE, "air");
  EXPECT_EQ(unique_remove("air"), 1);
  // The result tells whether an entry was removed, so the second call gives 0.
  EXPECT_EQ(unique_remove("air"), 0);
  EXPECT_EQ(unique_find_name("air"), nullptr);
  EXPECT_NE(unique_add(1, 0, UNIQUE_HYPE_TABLE, "air"), nullptr);
}

TEST_F(UniqueTest, IdTableListsMainObjectsNewestFirst)
{
  // Eight kinds go in and five come out: the LOG, VAR and PLOT entries (ids 2, 4 and 6) are left
  // out of the table.
  unique_add(1, 0, UNIQUE_BC, "wall");
  unique_add(2, 0, UNIQUE_LOG, "res");
  unique_add(3, 0, UNIQUE_CLUSTER, "body");
  unique_add(4, 0, UNIQUE_VAR, "speed");
  unique_add(5, 0, UNIQUE_SYSTEM, "mf");
  unique_add(6, 0, UNIQUE_PLOT, "fv");
  unique_add(7, 0, UNIQUE_EOS, "air");
  unique_add(8, 0, UNIQUE_MOLECULAR, "suth");
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(unique_print(f, nullptr), 1);
  std::rewind(f);
  std::string text;
  // An int holds the result so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  const std::string rule = "#" + std::string(76, '#') + "\n";
  // 2 + 35 + 4 + 35 + 1 = 77 characters, the same width as the rule.
  const std::string title = "##" + std::string(35, ' ') + "ID's" + std::string(35, ' ') + "#\n";
  const std::string expected = rule + title + rule +
                               "# entity:                           suth; id: 8\n"
                               "# entity:                            air; id: 7\n"
                               "# entity:                             mf; id: 5\n"
                               "# entity:                           body; id: 3\n"
                               "# entity:                           wall; id: 1\n";
  EXPECT_EQ(text, expected);
}

TEST_F(UniqueTest, CachePaths)
{
  char* keyed = unique_cache_path("cache", "wall.distance", "bin", 3, "abc123");
  EXPECT_STREQ(keyed, "cache/wall.distance#abc123~3~bin");
  // Without a key the suffix disappears entirely: neither the 3 nor "bin" shows up in the path.
  char* plain = unique_cache_path("cache", "restart", "bin", 3, nullptr);
  EXPECT_STREQ(plain, "cache/restart");
  // The caller owns the returned strings. The checks above are EXPECTs, so these calls are reached
  // even when one fails.
  std::free(keyed);
  std::free(plain);
}

}  // namespace
