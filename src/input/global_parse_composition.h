#pragma once
// Composition lists of the input language: after "-composition" an optional
// "molar", pairs of species name and fraction, and "composition.end". Inside
// a list the words are also split at "=,{}[]", so "N2=0.79,O2=0.21" and
// "N2 0.79 O2 0.21" read alike.
#include <string>
#include <vector>

#include "input/option_parse.h"

struct bc_param_t;

// The tokens of a composition list, taken from the blank-separated words of a
// line and split further at the list's delimiters.
class option_composition_reader_t {
 public:
  explicit option_composition_reader_t(option_reader_t& words) : words_(words) {}
  // The next token, or null when the line has ended.
  const char* next();
  // 1 when the word that held the last token has no tokens left: a list must
  // not end inside a word ("composition.end,N2").
  bool word_done() const { return pos_ >= pending_.size(); }

 private:
  option_reader_t& words_;
  std::vector<std::string> pending_;
  std::size_t pos_ = 0;
  std::string current_;
};

// Reads a list of a "--bc" or "--init" line into param->Y (mass fractions of
// the species of mixture 0, in its order) and sets param->species_given.
// Called right after "-composition". Every species may be named once, with a
// fraction in [0, 1]; the fractions must sum to 1 within 1e-6; unnamed
// species start from 0, and all are raised by 1e-12 and renormalised. 1, or
// 0 after the message.
int global_parse_composition(const char* line, option_reader_t& words, bc_param_t* param);
