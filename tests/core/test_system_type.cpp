// The registry of system types: the program registers every "--system"
// type of every layer, each keyword once; a layer's list registered again
// changes nothing; lookups by keyword and by constructor.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/parallel.h"
#include "core/system_type.h"

namespace {

// The types of "--system" (the input language's table), and those of them
// whose model is built.
const char* const kAllTypes[] = {
    "ideal.gas.mf.inviscid", "ideal.gas.mf.viscous", "ideal.gas.mf.tnt",   "ideal.gas.mf.sst",
    "ideal.gas.mf.sa",       "turbulent.kw.tnt",     "turbulent.kw.sst",   "turbulent.kw.sst.sas",
    "turbulent.sa",          "turbulent.sa.comp",    "ablation.energy.eq", "ablation.decomposition",
    "ablation.gas.typeI",    "ablation.gas",         "ablation.grid.movement", "eqb.inviscid",
    "eqb.viscous",           "eqb.tnt",              "eqb.sst",            "eqb.sa",
    "mcg.inviscid",          "mcg.viscous",          "mcg.tnt",            "mcg.sst",
    "mcg.sa",
};
// The keywords whose registered type has a constructor. The other five of kAllTypes, the ".sa"
// ones and "turbulent.sa.comp", are registered with a null constructor. The test compares both
// ways, so a type that gains or loses its constructor must change here too.
const std::set<std::string> kBuilt = {"ideal.gas.mf.inviscid", "ideal.gas.mf.viscous", "ideal.gas.mf.tnt",
                                      "ideal.gas.mf.sst",      "mcg.inviscid",         "mcg.viscous",
                                      "mcg.tnt",               "mcg.sst",              "turbulent.kw.tnt",
                                      "turbulent.kw.sst",      "turbulent.kw.sst.sas", "ablation.energy.eq",
                                      "eqb.inviscid",          "eqb.viscous",          "eqb.tnt",
                                      "eqb.sst",               "ablation.decomposition",
                                      "ablation.gas.typeI",    "ablation.gas",         "ablation.grid.movement"};

TEST(system_types, EveryTypeOfTheInputIsRegisteredOnce)
{
  std::set<std::string> registered;
  for (std::uint32_t k = 0; k < system_type_count(); ++k) {
    const system_type_t* t = system_type_at(k);
    // insert gives false in second when the keyword is already in the set, which exposes a keyword
    // registered twice.
    EXPECT_TRUE(registered.insert(t->keyword).second) << t->keyword;
  }
  for (const char* keyword : kAllTypes) {
    SCOPED_TRACE(keyword);
    const system_type_t* t = system_type_find(keyword);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->keyword, keyword);
    const bool built = kBuilt.count(keyword) != 0;
    EXPECT_EQ(t->ctor != nullptr, built);
    // A built type installs its boundary dispatch and march operations.
    if (built) EXPECT_TRUE(t->install_boundary && t->install_march);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    const bool ablation = std::string(keyword).rfind("ablation.", 0) == 0;
    EXPECT_EQ(t->row, ablation ? PARALLEL_SOLVER_FE : PARALLEL_SOLVER_FV);
    EXPECT_NE(t->model_word, nullptr);
    EXPECT_EQ(t->model_word[0], '-');
  }
  // The loop found every keyword of the table, so equal sizes also rule out a registered type that
  // the table lacks.
  EXPECT_EQ(registered.size(), std::size(kAllTypes));
  // "ideal.gas" begins several registered keywords but is none of them: the lookup needs the whole
  // keyword.
  EXPECT_EQ(system_type_find("ideal.gas"), nullptr);
  EXPECT_EQ(system_type_find(nullptr), nullptr);
}

// The two constructors differ only in their address, which is what the lookup by constructor
// compares; the tests never call them.
int ctor_a(system_t*, const char*, const std::vector<std::string>&) { return 1; }
int ctor_b(system_t*, const char*, const std::vector<std::string>&) { return 1; }

// The registry hands out pointers to these very elements, so the array needs static lifetime. The
// first two share ctor_a to make the lookup by constructor ambiguous.
const system_type_t kTestTypes[] = {
    {"test.a.first", PARALLEL_SOLVER_FV, SYSTEM_PRE_NONE, "-a", ctor_a, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"test.a.second", PARALLEL_SOLVER_FV, SYSTEM_PRE_NONE, "-a", ctor_a, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"test.b", PARALLEL_SOLVER_FE, SYSTEM_PRE_FIRST, "-b", ctor_b, nullptr, nullptr, nullptr, nullptr, nullptr},
};

TEST(system_types, ALayersListRegistersOnce)
{
  // The program's own types are already registered, so the checks count from here: 25 before gives
  // 28 after. The test types are not taken out again, so the test above, which expects exactly the
  // program's types, has to run before this one.
  const std::uint32_t before = system_type_count();
  system_types_register(kTestTypes);
  EXPECT_EQ(system_type_count(), before + std::size(kTestTypes));
  system_types_register(kTestTypes);
  EXPECT_EQ(system_type_count(), before + std::size(kTestTypes));
  EXPECT_EQ(system_type_find("test.b"), &kTestTypes[2]);
  // A constructor names the first type registered with it.
  EXPECT_EQ(system_type_of_ctor(ctor_a), &kTestTypes[0]);
  EXPECT_EQ(system_type_of_ctor(ctor_b), &kTestTypes[2]);
  // Types without a constructor hold a null one, yet asking for null must not return the first of
  // them.
  EXPECT_EQ(system_type_of_ctor(nullptr), nullptr);
}

}  // namespace
