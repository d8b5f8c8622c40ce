// The saved restart sets of the flow cases (fingerprint_cases.h) against
// their recorded fingerprints, bit for bit: every file of each set (the
// "restart" header and the cluster's files), hashed with 64-bit FNV-1a, must
// have the hash that tests/solver/fingerprints.ref holds for its case,
// march, rank count and name, and the set must hold the same files. A
// change that keeps every result (a refactor) keeps every line; a change of
// results shows which case, march, rank count and file moved.
//
// A refactor never re-records the reference. A deliberate change of results
// (a numerics fix) re-records it with "scripts/fingerprints record" in the
// same commit and says so in its commit message.
//
// The references are those of the build they were recorded with:
//   KAVEX_FINGERPRINTS_RECORD=<folder>  each case writes its lines to
//                                        <folder>/<case>.ref instead of
//                                        comparing (scripts/fingerprints
//                                        record gathers them);
//   KAVEX_FINGERPRINTS_REF=<file>        compares against that file in place
//                                        of the one in the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fingerprint_cases.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
using fingerprint_test::case_t;
using fingerprint_test::edit_t;

// The files of one run and their hashes, by name.
using fingerprints_t = std::map<std::string, std::string>;

std::string fnv1a64(const std::string& bytes)
{
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// What a failure says before this build's lines.
constexpr const char* kWhenTheyDiffer =
    "The saved sets differ from tests/solver/fingerprints.ref.\n"
    "A refactor keeps every result: it must never re-record the reference; find the change of bits instead.\n"
    "A deliberate change of results (a numerics fix) re-records the reference with 'scripts/fingerprints record'\n"
    "in the same commit, and its commit message says that it re-records them and why the results moved.\n";

// "case march ranks": the key of a run in the reference.
std::string key_of(const std::string& name, const std::string& march, int ranks)
{
  return name + " " + march + " " + std::to_string(ranks);
}

// The reference lines "case march ranks file hash" by key; '#' starts a comment.
std::map<std::string, fingerprints_t> read_reference(const std::string& path)
{
  std::map<std::string, fingerprints_t> runs;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, march, file, hash;
    int ranks = 0;
    if (words >> name >> march >> ranks >> file >> hash) runs[key_of(name, march, ranks)][file] = hash;
  }
  return runs;
}

std::string reference_path()
{
  const char* given = std::getenv("KAVEX_FINGERPRINTS_REF");
  return given && *given ? given : KAVEX_SOURCE_DIR "/tests/solver/fingerprints.ref";
}

// The case's input with its edits and the march's, in that order; false
// when an edit's text is not there.
bool edited_input(const case_t& c, const fingerprint_test::march_t& m, std::string* text)
{
  *text = kavex_test::read_file(KAVEX_SOURCE_DIR "/cases/" + c.input);
  std::vector<edit_t> edits = c.common;
  edits.insert(edits.end(), m.edits.begin(), m.edits.end());
  for (const edit_t& e : edits) {
    const std::size_t at = text->find(e.from);
    if (at == std::string::npos) {
      ADD_FAILURE() << c.name << " " << m.name << ": '" << e.from << "' is not in cases/" << c.input;
      return false;
    }
    text->replace(at, e.from.size(), e.to);
  }
  return true;
}

bool write_file(const std::string& path, const std::string& text)
{
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

// The saved set in dir: "restart" and the files of the cluster. They are
// removed once hashed, so that the next march of the same folder saves anew.
fingerprints_t take_saved_set(const std::string& dir, const std::string& cluster)
{
  fingerprints_t set;
  for (const std::string& name : kavex_test::list_dir(dir)) {
    if (name != "restart" && name.rfind(cluster + "-", 0) != 0) continue;
    const std::string path = dir + "/" + name;
    if (!fs::is_regular_file(path)) continue;
    set[name] = fnv1a64(kavex_test::read_file(path));
    fs::remove(path);
  }
  return set;
}

class Fingerprints : public testing::TestWithParam<std::string> {
 protected:
  static case_t case_named(const std::string& name)
  {
    for (const case_t& c : fingerprint_test::cases())
      if (c.name == name) return c;
    ADD_FAILURE() << "no case " << name;
    return {};
  }

  // The case's grid written and converted for `ranks` parts in dir.
  static bool prepare_grid(const case_t& c, const std::string& dir, int ranks)
  {
    std::vector<std::string> gridgen = {KAVEX_GRIDGEN};
    gridgen.insert(gridgen.end(), c.grid.begin(), c.grid.end());
    const auto g = kavex_test::run_command(gridgen, dir, 60);
    EXPECT_EQ(g.status, 0) << g.err;
    const std::string prefix = c.grid.back();
    const auto converted = kavex_test::run_command(
        {KAVEX_MPIEXEC, "--oversubscribe", "-n", std::to_string(ranks), KAVEX_EXECUTABLE, "--star2metis", prefix,
         std::to_string(ranks), prefix},
        dir, 120);
    EXPECT_EQ(converted.status, 0) << converted.out << converted.err;
    return g.status == 0 && converted.status == 0;
  }

  // One march of the case on `ranks` ranks in dir: its saved set, empty
  // when the run failed.
  static fingerprints_t run_march(const case_t& c, const fingerprint_test::march_t& m, const std::string& dir,
                                  int ranks)
  {
    std::string text;
    if (!edited_input(c, m, &text) || !write_file(dir + "/case.inp", text)) return {};
    const auto r = kavex_test::run_command({KAVEX_MPIEXEC, "--oversubscribe", "-n", std::to_string(ranks),
                                            KAVEX_EXECUTABLE, "--def", "grid", c.grid.back(), "--def", "data",
                                            KAVEX_SOURCE_DIR "/data", "--f", "case.inp"},
                                           dir, 300);
    EXPECT_EQ(r.status, 0) << c.name << " " << m.name << " on " << ranks << " ranks:\n" << r.out << r.err;
    if (r.status != 0) return {};
    return take_saved_set(dir, c.cluster);
  }
};

TEST_P(Fingerprints, SavedSetsAreThoseOfTheReference)
{
  const case_t c = case_named(GetParam());
  ASSERT_FALSE(c.marches.empty());
  setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
  const char* record = std::getenv("KAVEX_FINGERPRINTS_RECORD");
  const bool recording = record && *record;
  const std::map<std::string, fingerprints_t> reference =
      recording ? std::map<std::string, fingerprints_t>{} : read_reference(reference_path());
  const std::string root = kavex_test::make_temp_dir("fingerprints-" + c.name);
  std::string lines;
  for (int ranks : {1, 4}) {
    const std::string dir = root + "/np" + std::to_string(ranks);
    fs::create_directories(dir);
    ASSERT_TRUE(prepare_grid(c, dir, ranks));
    for (const auto& m : c.marches) {
      SCOPED_TRACE(key_of(c.name, m.name, ranks));
      const fingerprints_t got = run_march(c, m, dir, ranks);
      ASSERT_FALSE(got.empty()) << "nothing saved";
      EXPECT_TRUE(got.count("restart")) << "no restart header";
      for (const auto& [file, hash] : got) lines += key_of(c.name, m.name, ranks) + " " + file + " " + hash + "\n";
      if (recording) continue;
      const auto expected = reference.find(key_of(c.name, m.name, ranks));
      if (expected == reference.end()) {
        ADD_FAILURE() << "no reference in " << reference_path() << " (record one: scripts/fingerprints record)";
        continue;
      }
      for (const auto& [file, hash] : expected->second) {
        const auto saved = got.find(file);
        if (saved == got.end()) {
          ADD_FAILURE() << file << " is no longer saved";
        } else {
          EXPECT_EQ(saved->second, hash) << file << " differs from the reference";
        }
      }
      for (const auto& [file, hash] : got)
        EXPECT_TRUE(expected->second.count(file)) << file << " is saved but not in the reference";
    }
  }
  if (recording) {
    ASSERT_TRUE(write_file(std::string(record) + "/" + c.name + ".ref", lines));
  }
  if (HasFailure()) std::printf("%s\nthe fingerprints of this build:\n%s", kWhenTheyDiffer, lines.c_str());
}

std::vector<std::string> case_names()
{
  std::vector<std::string> names;
  for (const case_t& c : fingerprint_test::cases()) names.push_back(c.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, Fingerprints, testing::ValuesIn(case_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
