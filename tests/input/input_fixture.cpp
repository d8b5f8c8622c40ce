/*
 * Gives each input test fresh global lists and its own temporary directory, and runs the real
 * reader and macro passes on arguments held in memory. The starting settings are recorded before a
 * test can change them. Teardown frees the lists, puts those settings back and then deletes the
 * directory.
 */
#include "input_fixture.h"

#include <filesystem>
#include <fstream>

#include "core/global.h"
#include "core/global_settings.h"
#include "core/list.h"
#include "input/global_macros.h"
#include "input/global_read_input.h"
#include "settings_snapshot.h"
#include "support/run_command.h"

namespace fs = std::filesystem;

namespace kavex_test {

void input_fixture::SetUp()
{
  // Called for its side effect: the first call takes the snapshot, so it must precede the
  // assignments below.
  settings_at_start();
  global_init();
  g_dry_run = 0;
  g_no_restart_save = 0;
  g_run.finished_early = 0;
  dir_ = fs::absolute(make_temp_dir("input")).string();
  ASSERT_FALSE(dir_.empty());
}

void input_fixture::TearDown()
{
  global_free();
  settings_at_start().restore();
  std::error_code ec;
  // The error_code overload reports a failed removal through ec instead of throwing out of
  // teardown.
  fs::remove_all(dir_, ec);
}

std::string input_fixture::write(const std::string& name, const std::string& content)
{
  const std::string path = dir_ + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out << content;
  return path;
}

int input_fixture::read(const std::vector<std::string>& args)
{
  std::vector<char*> argv;
  std::string program = "kavex";
  argv.push_back(program.data());
  // argv needs writable characters, so it points into these copies, which live until the reader
  // returns.
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  return global_read_input_args(static_cast<int>(argv.size()), argv.data());
}

int input_fixture::read_and_expand(const std::vector<std::string>& args)
{
  // A pass that returns 0 stops the chain, so macros are not expanded over lines that failed to
  // read.
  return read(args) && global_parse_def_lines(nullptr) && global_expand_macros(nullptr);
}

std::vector<std::string> input_fixture::lines()
{
  std::vector<std::string> out;
  for (list_t* node = g_lines; node; node = node->next) out.emplace_back(static_cast<const char*>(node->data));
  return out;
}

}  // namespace kavex_test
