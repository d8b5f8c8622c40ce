#pragma once
// Runs the input passes in this process on a fresh set of global lists, with
// files written into a temporary directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavex_test {

class input_fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file into the temporary directory and returns its absolute path.
  std::string write(const std::string& name, const std::string& content);

  // The reader on the given arguments (the program name is added).
  int read(const std::vector<std::string>& args);
  // The reader, then the macro passes.
  int read_and_expand(const std::vector<std::string>& args);

  // The current option lines.
  static std::vector<std::string> lines();

  std::string dir_;
};

}  // namespace kavex_test
