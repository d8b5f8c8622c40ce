/*
 * Turns each "--tabulate" line into a hype_table_request_t and runs it. read_request collects the
 * options up to the table keyword, hands the rest of the line to read_blocks and then checks that
 * type, keyword and name fit together, so a request reaches hype_table_run_request only after the
 * whole line was accepted. The gas mixture's operations are installed before the first line is
 * consumed, since a line is run as soon as it has been read.
 */
#include "input/global_parse_tabulate_lines.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gas/hype_mixture_mcg.h"
#include "core/log.h"
#include "gas/hype_table.h"
#include "gas/hype_table_create.h"
#include "core/option_parse.h"

namespace {

constexpr const char* kKeyword = "--tabulate";
constexpr std::size_t kMaxBlocks = 3;
// Counts the blank that read_blocks adds after each word. The error text repeats the number, so
// both have to change together.
constexpr std::size_t kMaxBlockLength = 1699;

struct value_key_t {
  const char* key;
  const char* missing;
};

// read_request tells these apart by position (index 1 is the name, index 4 the distribution), so a
// new key goes at the end and the order stays.
constexpr value_key_t kValueKeys[] = {
    {"-id", "missing id"},
    {"-name", "missing name"},
    {"-type", "missing type"},
    {"-key", "missing key"},
    {"-distribution", "missing distribution"},
};

// The blocks after the table keyword: "<" words ">" each, nothing else.
int read_blocks(const char* line, const std::vector<std::string>& words, std::size_t i,
                std::vector<std::string>* groups)
{
  while (i < words.size()) {
    if (words[i] != "<") return option_error_reason(words[i].c_str(), "missing open table input '<' ");
    std::string block;
    ++i;
    while (i < words.size() && words[i] != ">") {
      // A second "<" or a table keyword inside a block means that the ">" before it was left out:
      // "< -n 400 -pT.all" fails here, with "-n 400 " as the block in the message.
      if (words[i] == "<" || hype_table_is_keyword(words[i].c_str()))
        return option_error_reason(block.c_str(), "missing closer table input '>' ");
      block += words[i] + " ";
      ++i;
    }
    if (i >= words.size()) return option_error_reason(block.c_str(), "missing closer table input '>' ");
    ++i;
    if (block.size() > kMaxBlockLength)
      return option_error_reason(line, "table input block longer than 1699 characters");
    if (groups->size() == kMaxBlocks) return option_error_reason(line, "more than three table input blocks");
    // An empty pair "< >" is kept as an empty string, so the groups still match the order on the
    // line.
    groups->push_back(block);
  }
  return 1;
}

int read_request(const char* line, hype_table_request_t* r)
{
  const std::vector<std::string> words = option_split_words(line);
  if (words.empty()) return option_error(line);
  bool has_type = false;
  std::size_t i = 1;
  while (i < words.size()) {
    const std::string& word = words[i];
    const value_key_t* key = nullptr;
    for (const value_key_t& k : kValueKeys)
      if (word == k.key) key = &k;
    if (key) {
      if (i + 1 >= words.size()) return option_error_reason(line, key->missing);
      const std::string& value = words[i + 1];
      if (key == &kValueKeys[1]) {
        r->name = value;
        r->has_name = true;
      } else if (key == &kValueKeys[2]) {
        r->type = value;
        has_type = true;
      } else if (key == &kValueKeys[3]) {
        r->key = value;
      } else if (key == &kValueKeys[4]) {
        r->distribution = value;
        r->has_distribution = true;
      }
      // A value that looks like a sub-option is read as one as well.
      i += value[0] == '-' ? 1 : 2;
      continue;
    }
    if (!hype_table_is_keyword(word.c_str())) {
      std::printf("error from here? token = %s \n", word.c_str());
      return option_error_garbage(line, word.c_str());
    }
    r->keyword = word;
    // The blocks take all that is left, so every option has to stand before the keyword; a "-key"
    // after the last block fails as a missing "<".
    if (!read_blocks(line, words, i + 1, &r->groups)) return 0;
    break;
  }
  if (!has_type) return option_error_reason(line, "missing type");
  if (r->type != "create" && r->type != "read.kavex" && r->type != "read.outer")
    return option_error_word(line, r->type.c_str(), "unknown type");
  hype_distribution_t d;
  // Only the validity of the word counts here: d is dropped and the request carries the text.
  if (r->has_distribution && !hype_table_distribution(r->distribution.c_str(), &d))
    return option_error_word(line, r->distribution.c_str(), "unknown distribution");
  if (r->type == "read.kavex") {
    if (!r->keyword.empty()) return option_error_word(line, r->keyword.c_str(), "is not read by read.kavex");
    return 1;
  }
  if (r->keyword.empty()) return option_error_reason(line, "missing table keyword");
  if (r->type == "create" && r->keyword == "-pT.all" && !r->has_name) return option_error_reason(line, "missing name");
  return 1;
}

int parse_line(const char* line, void*)
{
  hype_table_request_t request;
  request.text = line;
  if (!read_request(line, &request)) return 0;
  return hype_table_run_request(request);
}

}  // namespace

int global_parse_tabulate_lines(void*)
{
  // Tables from the gas mixture are made through its table interface.
  hype_mixture_install(hype_mixture_mcg_ops());
  return option_consume_lines(kKeyword, parse_line, nullptr);
}
