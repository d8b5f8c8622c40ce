// Plug-in libraries and the "--lib" option: every rank loads the library and
// calls its entry point once with the text after the first colon.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/library.h"
#include "core/list.h"
#include "core/parallel.h"
#include "core/unique.h"
#include "input/global_lib.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

const std::string kPlugin = KAVEX_TEST_PLUGIN;
const std::string kNotAPlugin = KAVEX_TEST_NOT_A_PLUGIN;

template <typename F>
F plugin_function(const library_t* library, const char* name)
{
  void* symbol = dlsym(library->handle, name);
  F f = nullptr;
  std::memcpy(&f, &symbol, sizeof f);
  return f;
}

int calls_of(const library_t* l) { return plugin_function<int (*)()>(l, "kavex_test_plugin_calls")(); }
std::string argument_of(const library_t* l)
{
  return plugin_function<const char* (*)()>(l, "kavex_test_plugin_argument")();
}
bool null_argument_of(const library_t* l) { return plugin_function<int (*)()>(l, "kavex_test_plugin_null_argument")(); }

void push_lines(const std::vector<std::string>& lines)
{
  // g_lines keeps input order: push in reverse.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) g_lines = list_push(g_lines, strdup(it->c_str()));
}

std::vector<std::string> remaining_lines()
{
  std::vector<std::string> out;
  for (list_t* n = g_lines; n; n = n->next) out.emplace_back(static_cast<const char*>(n->data));
  return out;
}

class LibraryTest : public testing::Test {
 protected:
  void SetUp() override { global_init(); }
  void TearDown() override { global_free(); }
};

TEST_F(LibraryTest, EntryPointGetsTheTextAfterTheFirstColon)
{
  library_t* l = library_add(3, "tools", (kPlugin + ":alpha=1:beta=2").c_str());
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->name, "tools");
  EXPECT_EQ(l->id, 3u);
  EXPECT_EQ(std::string(l->origin), kPlugin + ":alpha=1:beta=2");
  ASSERT_NE(l->handle, nullptr);
  EXPECT_EQ(argument_of(l), "alpha=1:beta=2");
  EXPECT_FALSE(null_argument_of(l));
  EXPECT_EQ(unique_find_name("tools")->kind, UNIQUE_LIB);

  const int calls = calls_of(l);
  library_t* plain = library_add(4, "plain", kPlugin.c_str());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(calls_of(plain), calls + 1);  // once per addition
  EXPECT_TRUE(null_argument_of(plain));
  EXPECT_EQ(plain->index, 1u);
}

TEST_F(LibraryTest, FailuresAreReportedWithTheOrigin)
{
  struct {
    const char* what;
    std::string origin;
    const char* message;
    bool keeps_handle;
  } cases[] = {
      {"missing library", "/nonexistent/libnothing.so:x", "err 0034: unable to open library:/nonexistent/libnothing.so:x",
       false},
      {"no entry point", kNotAPlugin, "err 0035: unable to call library ctor: ", false},
      {"entry point fails", kPlugin + ":fail", "err 0036: library ctor failed: ", true},
      {"only the lowest byte counts", kPlugin + ":return=256", "err 0036: library ctor failed: ", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    EXPECT_EQ(library_add(10 + n, ("lib" + std::to_string(n)).c_str(), c.origin.c_str()), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find(c.origin), std::string::npos) << err;
    // The record stays; the run stops at the failing pass anyway.
    ASSERT_EQ(library_count(), static_cast<std::uint32_t>(n + 1));
    EXPECT_EQ(library_get(n)->handle != nullptr, c.keeps_handle);
    ++n;
  }
  EXPECT_NE(library_add(20, "odd", (kPlugin + ":return=257").c_str()), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(library_add(21, "odd", kPlugin.c_str()), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("duplicate name: 'odd'"), std::string::npos);
}

// The "--lib" pass as the start-up runs it: world rank 0 first, then every
// other rank, each loading the library.
TEST_F(LibraryTest, OptionLoadsOnEveryRank)
{
  const std::string dir = fs::absolute(kavex_test::make_temp_dir("lib")).string();
  const std::string spaced = dir + "/my libs";
  fs::create_directories(spaced);
  fs::copy_file(kPlugin, spaced + "/libtools.so");
  push_lines({"--solve -iterations 5 ", "--lib -name tools -prefix " + dir + "/my?libs/libtools.so:fast ",
              "--lib -id 40 -prefix " + kPlugin + " -name second "});
  ASSERT_EQ(parallel_run_world_mstr_first(global_parse_lib_lines, nullptr), 1);
  EXPECT_EQ(remaining_lines(), std::vector<std::string>{"--solve -iterations 5 "});
  ASSERT_EQ(library_count(), 2u);
  const library_t* tools = library_get(0);
  EXPECT_EQ(std::string(tools->origin), spaced + "/libtools.so:fast");
  EXPECT_EQ(argument_of(tools), "fast");
  EXPECT_EQ(library_get(1)->id, 40u);
  EXPECT_STREQ(library_get(1)->name, "second");
  EXPECT_TRUE(null_argument_of(library_get(1)));
  global_free();  // closes the libraries before their file goes
  global_init();
  MPI_Barrier(MPI_COMM_WORLD);
  fs::remove_all(dir);
}

struct option_case_t {
  std::string line;
  std::string message;
};

TEST_F(LibraryTest, OptionErrors)
{
  const std::vector<option_case_t> cases = {
      {"--lib -name a ", "err 0004: error in input: '--lib -name a '; 'missing origin'"},
      {"--lib -name a -prefix ", "'missing prefix'"},
      {"--lib -prefix " + kPlugin + " -name ", "'missing name'"},
      {"--lib -prefix " + kPlugin + " ", "'missing name'"},
      {"--lib -id ", "'missing id'"},
      {"--lib -id 12x -name a -prefix " + kPlugin, "; '12x'; not a number"},
      {"--lib -id -3 -name a -prefix " + kPlugin, "; '-3'; number out of range"},
      {"--lib -id 4294967296 -name a -prefix " + kPlugin, "; '4294967296'; number out of range"},
      {"--lib -id 99999999999999999999 -name a -prefix " + kPlugin, "; '99999999999999999999'; not a number"},
      {"--lib -name a -prefix " + kPlugin + " -fast", "; '-fast'; garbage after the end of the input ?"},
      {"--lib -id 7 -prefix " + kPlugin, "; '7'; already been used"},  // the id clash comes first
      {"--lib -name taken -prefix " + kPlugin, "duplicate name: 'taken'"},
      {"--lib -name b -prefix /nonexistent/x.so", "unable to open library:/nonexistent/x.so"},
      {"--library -name c -prefix /nonexistent/y.so", "unable to open library:/nonexistent/y.so"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    global_free();
    global_init();
    ASSERT_NE(unique_add(7, 0, UNIQUE_BC, "taken"), nullptr);
    push_lines({c.line, "--lib -name good -prefix " + kPlugin});
    testing::internal::CaptureStderr();
    EXPECT_EQ(parallel_run_world_mstr_first(global_parse_lib_lines, nullptr), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // Reported by world rank 0, which runs the pass first; the others stop with it.
    if (g_world_rank == 0) {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    if (g_world_rank == 0) {
      EXPECT_EQ(remaining_lines().front(), c.line);  // the failing line stays
    }
  }
}

}  // namespace
