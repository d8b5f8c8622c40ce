/*
 * Turns the option words of a command text into a METIS option array and runs one of METIS's two
 * graph partitioners with it. A single table, kOptions, drives both the parser and the help, so an
 * entry added there is parsed and listed without further code. metis_partition_graph parses first,
 * which also chooses between recursive bisection and k-way, then fixes the options that the chosen
 * scheme needs and calls METIS. Errors travel as a return code plus a short text in the caller's
 * buffer.
 */
#include "grid/metis.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// How many words an option takes from the text: VALUE_NONE takes none, the other two take exactly
// the next word.
enum value_e { VALUE_NONE, VALUE_WORD, VALUE_INT };

struct choice_t {
  const char* word;
  int value;
  const char* help;  // null: not listed in the help
};

// One row of the option table. For VALUE_WORD the value is looked up among the first nchoices
// entries of choices; for VALUE_INT it is parsed as a number and stored unchanged; for VALUE_NONE
// the METIS entry is set to 1.
struct option_t {
  const char* word;
  value_e kind;
  int entry;             // METIS option index; -1 for the partitioner choice
  const char* missing;   // text when the value is missing
  const char* unknown;   // text when the value is not allowed
  const char* int_tag;   // help headline tag of an integer value ("#x" ...)
  choice_t choices[4];
  // Must equal the number of choices filled in. Unused slots hold a null word, and a larger count
  // would make the parser compare the value with null.
  int nchoices;
  const char* help[3];
};

constexpr int kPartitioner = -1;
constexpr int kRecursive = 1;
constexpr int kKway = 0;

// The "-ptype" row must stay first, with rb before kway, because with_scheme_names takes the two
// scheme words from kOptions[0] by position. A VALUE_WORD row needs at least two choices, since
// the help headline prints choices 0 and 1.
const option_t kOptions[] = {
    {"-ptype", VALUE_WORD, kPartitioner, "missing ptype", "unknown ptype", nullptr,
     {{"rb", kRecursive, "Recursive bisectioning"}, {"kway", kKway, "Direct k-way partitioning [default]"}},
     2, {"Specifies the scheme to be used for computing the k-way partitioning.", nullptr, nullptr}},
    {"-ctype", VALUE_WORD, METIS_OPTION_CTYPE, "missing ctype", "unknown ctype", nullptr,
     {{"rm", METIS_CTYPE_RM, "Random matching"}, {"shem", METIS_CTYPE_SHEM, "Sorted heavy-edge matching [default]"}},
     2, {"Specifies the scheme used to match the vertices of the graph during the coarsening.", nullptr, nullptr}},
    {"-iptype", VALUE_WORD, METIS_OPTION_IPTYPE, "missing iptype", "unknown iptype", nullptr,
     {{"grow", METIS_IPTYPE_GROW, "Grow a bisection using a greedy scheme [default]"},
      {"random", METIS_IPTYPE_RANDOM, "Compute a bisection at random"},
      {"edge", METIS_IPTYPE_EDGE, nullptr},
      {"node", METIS_IPTYPE_NODE, nullptr}},
     4, {"Specifies the scheme to be used to compute the initial partitioning.", "Applies only when -ptype is {rb}.",
         nullptr}},
    {"-objtype", VALUE_WORD, METIS_OPTION_OBJTYPE, "missing objtype", "unknown objtype", nullptr,
     {{"cut", METIS_OBJTYPE_CUT, "Minimize the edgecut [default]"},
      {"vol", METIS_OBJTYPE_VOL, " Minimize the total communication volume"}},
     2, {"Specifies the objective of the partitioning.", "Applies only when -ptype is {kway}.", nullptr}},
    {"-no2hop", VALUE_NONE, METIS_OPTION_NO2HOP, nullptr, nullptr, nullptr, {}, 0,
     {"The coarsening will not perform any 2-hop matchings when the standard matching",
      "approach fails to sufficiently coarsen the graph.", nullptr}},
    {"-contig", VALUE_NONE, METIS_OPTION_CONTIG, nullptr, nullptr, nullptr, {}, 0,
     {"The partitioning routines try to produce partitions that are contiguous.",
      "Applies only when -ptype is {kway}; ignored when the graph is not connected.", nullptr}},
    {"-minconn", VALUE_NONE, METIS_OPTION_MINCONN, nullptr, nullptr, nullptr, {}, 0,
     {"The partitioning routines try to minimize the maximum degree of the subdomain graph.",
      "Applies only when -ptype is {kway}.", nullptr}},
    {"-ufactor", VALUE_INT, METIS_OPTION_UFACTOR, "missing ufactor", "bad ufactor", "#x",
     {}, 0,
     {"Specifies the maximum allowed load imbalance among the partitions: 1+x/1000, measured at each",
      "bisection as 2*max(left,right)/(left+right) for {rb}, and as the largest part weight over the average",
      "part weight for {kway}. Default 1 (1.001) for {rb} and 30 (1.03) for {kway}."}},
    {"-niter", VALUE_INT, METIS_OPTION_NITER, "missing niter", "bad niter", "#i", {}, 0,
     {"Specifies the number of iterations for the refinement algorithms at each stage of the",
      "uncoarsening process. Default is 10.", nullptr}},
    {"-ncuts", VALUE_INT, METIS_OPTION_NCUTS, "missing ncuts", "bad ncuts", "#c", {}, 0,
     {"Specifies the number of different partitionings that it will compute; the final partitioning",
      "is the one that achieves the best edgecut or communication volume. Default is 1.", nullptr}},
    {"-seed", VALUE_INT, METIS_OPTION_SEED, "missing seed", "bad seed", "#s", {}, 0,
     {"Specifies the seed for the random number generator.", nullptr, nullptr}},
};

// Matches the whole word, case included, so neither an abbreviation nor "-PTYPE" is found. Null
// means no such option.
const option_t* find_option(const char* word)
{
  for (const option_t& o : kOptions)
    if (std::strcmp(o.word, word) == 0) return &o;
  return nullptr;
}

// Integers are whole words: "30x" or "abc" are refused rather than read as 0.
bool parse_int(const char* word, idx_t* out)
{
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left from an
  // earlier call would look like a range error.
  errno = 0;
  const long v = std::strtol(word, &end, 10);
  // The INT limits matter where long has 64 bits: "3000000000" converts without ERANGE there but
  // is still refused. The test end == word catches a word that has no digits at all.
  if (end == word || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<idx_t>(v);
  return true;
}

// Returns -1 so that callers can report and leave in one statement. The text is cut to fit
// errsize, and dropped when there is no buffer.
int fail(std::size_t errsize, char* errbuf, const char* text)
{
  if (errbuf && errsize > 0) std::snprintf(errbuf, errsize, "%s", text);
  return -1;
}

// Help lines name the two partitioners through the parser's own words.
std::string with_scheme_names(const char* line)
{
  std::string out = line;
  const std::pair<const char*, const char*> names[] = {{"{rb}", kOptions[0].choices[0].word},
                                                       {"{kway}", kOptions[0].choices[1].word}};
  // Each search resumes where the last replacement was made. This ends because the inserted word
  // has no braces and so cannot match the tag again: "-ptype is {rb}." becomes "-ptype is rb.".
  for (const auto& [tag, word] : names)
    for (std::size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at))
      out.replace(at, std::strlen(tag), word);
  return out;
}

}  // namespace

// A null text, or one of four words or fewer, gives the defaults and returns 1. When an option is
// given twice the last one wins. After a failure the array may hold the options read before the
// bad word, so it should not be used.
int metis_parse_options(const char* text, idx_t options[METIS_NOPTIONS], int* recursive, std::size_t errsize,
                        char* errbuf)
{
  // METIS marks an entry as "use the default" with -1. Entries that the text does not name keep
  // that mark, and metis_partition_graph tests for it.
  METIS_SetDefaultOptions(options);
  *recursive = 0;
  std::vector<std::string> words;
  const std::string copy = text ? text : "";
  std::size_t i = 0;
  while (i < copy.size()) {
    while (i < copy.size() && copy[i] == ' ') ++i;
    std::size_t j = i;
    while (j < copy.size() && copy[j] != ' ') ++j;
    // Trailing spaces leave j equal to i at the end of the text; without this test an empty word
    // would be added and then refused as an unknown option.
    if (j > i) words.push_back(copy.substr(i, j - i));
    i = j;
  }
  // The first four words belong to the command itself. In "a b c d -ptype rb" the word with index
  // 4 is "-ptype", the first one read as an option.
  for (std::size_t w = 4; w < words.size(); ++w) {
    const option_t* o = find_option(words[w].c_str());
    if (!o) return fail(errsize, errbuf, "unknwon option");
    if (o->kind == VALUE_NONE) {
      options[o->entry] = 1;
      continue;
    }
    if (w + 1 >= words.size()) return fail(errsize, errbuf, o->missing);
    // The next word is taken as the value whatever it looks like, and the increment keeps the loop
    // from reading it as an option. "-ufactor -contig" therefore fails with "bad ufactor" instead
    // of setting the contiguous flag.
    const std::string& value = words[++w];
    if (o->kind == VALUE_INT) {
      idx_t v;
      if (!parse_int(value.c_str(), &v)) return fail(errsize, errbuf, o->unknown);
      // Only the form of the number has been checked; a negative value passes here and is left to
      // METIS to judge.
      options[o->entry] = v;
      continue;
    }
    const choice_t* chosen = nullptr;
    for (int c = 0; c < o->nchoices; ++c)
      if (value == o->choices[c].word) chosen = &o->choices[c];
    if (!chosen) return fail(errsize, errbuf, o->unknown);
    // The partitioner choice has no METIS entry: its index is -1, so it has to be caught before
    // options is indexed.
    if (o->entry == kPartitioner)
      *recursive = chosen->value == kRecursive;
    else
      options[o->entry] = chosen->value;
  }
  return 1;
}

int metis_partition_graph(idx_t* nvtxs, idx_t* ncon, idx_t* xadj, idx_t* adjncy, idx_t* vwgt, idx_t* vsize,
                          idx_t* adjwgt, idx_t* nparts, real_t* tpwgts, real_t* ubvec, const char* text,
                          idx_t* objval, idx_t* part, std::size_t errsize, char* errbuf)
{
  idx_t options[METIS_NOPTIONS];
  int recursive = 0;
  // A wrong option text ends the call before METIS is given the graph.
  if (metis_parse_options(text, options, &recursive, errsize, errbuf) < 0) return -1;
  int status;
  if (recursive) {
    // Set after parsing, so these values replace what the text asked for: "-objtype vol",
    // "-minconn" or "-contig" given together with "-ptype rb" has no effect.
    options[METIS_OPTION_OBJTYPE] = METIS_OBJTYPE_CUT;
    options[METIS_OPTION_RTYPE] = METIS_RTYPE_FM;
    options[METIS_OPTION_MINCONN] = 0;
    options[METIS_OPTION_CONTIG] = 0;
    options[METIS_OPTION_IPTYPE] = *ncon == 1 ? METIS_IPTYPE_GROW : METIS_IPTYPE_RANDOM;
    status = METIS_PartGraphRecursive(nvtxs, ncon, xadj, adjncy, vwgt, vsize, adjwgt, nparts, tpwgts, ubvec,
                                      options, objval, part);
  } else {
    // In contrast to the recursive branch, an initial partitioning named in the text is kept and
    // only an unset entry is filled.
    if (options[METIS_OPTION_IPTYPE] == -1) options[METIS_OPTION_IPTYPE] = METIS_IPTYPE_METISRB;
    if (options[METIS_OPTION_RTYPE] == -1) options[METIS_OPTION_RTYPE] = METIS_RTYPE_GREEDY;
    status = METIS_PartGraphKway(nvtxs, ncon, xadj, adjncy, vwgt, vsize, adjwgt, nparts, tpwgts, ubvec, options,
                                 objval, part);
  }
  // The -1 returned by fail is ignored on purpose of the result: the caller receives METIS's own
  // status, which stays distinct from the -1 of a wrong option text.
  if (status != METIS_OK) fail(errsize, errbuf, "metis err");
  return status;
}

void metis_help(std::FILE* stream)
{
  for (const option_t& o : kOptions) {
    if (o.kind == VALUE_WORD)
      std::fprintf(stream, "\t%s {%s | %s}\n", o.word, o.choices[0].word, o.choices[1].word);
    else if (o.kind == VALUE_INT)
      std::fprintf(stream, "\t%s %s\n", o.word, o.int_tag);
    else
      std::fprintf(stream, "\t%s\n", o.word);
    for (const char* line : o.help)
      if (line) std::fprintf(stream, "\t\t%s\n", with_scheme_names(line).c_str());
    // Choices without help text, such as edge and node of "-iptype", are accepted by the parser
    // but not printed.
    for (int c = 0; c < o.nchoices; ++c)
      if (o.choices[c].help) std::fprintf(stream, "\t\t\t%s - %s\n", o.choices[c].word, o.choices[c].help);
  }
}
