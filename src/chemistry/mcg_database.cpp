#include "chemistry/mcg_database.h"


#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/log.h"

namespace {

constexpr std::size_t kNameColumns = 17;
constexpr std::size_t kPathMax = 4095;

using lines_t = std::vector<std::string>;

// Where the text of one read comes from, and the words of its messages.
struct source_t {
  lines_t lines;
  const char* prefix;  // "external thermo.inp - " ...
};

std::string padded_name(const char* name)
{
  std::string s(name ? name : "");
  s.resize(kNameColumns, ' ');
  return s;
}

std::string line_key(const std::string& line)
{
  std::string key = line.substr(0, kNameColumns);
  key.resize(kNameColumns, ' ');
  return key;
}

// The species of the mixture whose name the species line carries, or -1.
long match_species(const std::vector<std::string>& names, const std::string& line)
{
  const std::string key = line_key(line);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == key) return static_cast<long>(i);
  return -1;
}

std::vector<std::string> padded_names(const mcg_t* gas)
{
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < gas->ns; ++i) names.push_back(padded_name(gas->species[i].name));
  return names;
}

int bad_format(const source_t& src, const char* what, std::size_t line_index)
{
  const std::string text = std::string(src.prefix) + what;
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 18, text.c_str(), static_cast<long>(line_index + 1));
  return 0;
}

// Reads one number at pos (blanks skipped), taking Fortran "D" exponents as
// "E"; numbers may touch ("1.0D+00-2.0D+00"). pos moves past it.
bool read_number(const std::string& line, std::size_t* pos, double* value)
{
  std::size_t p = *pos;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  std::string token;
  for (std::size_t q = p; q < line.size() && std::strchr("0123456789+-.DdEe", line[q]); ++q)
    token += (line[q] == 'D' || line[q] == 'd') ? 'E' : line[q];
  if (token.empty()) return false;
  char* end = nullptr;
  const double x = std::strtod(token.c_str(), &end);
  if (end == token.c_str()) return false;
  *value = x;
  *pos = p + static_cast<std::size_t>(end - token.c_str());
  return true;
}

bool read_numbers(const std::string& line, std::size_t pos, double* values, int count)
{
  for (int k = 0; k < count; ++k)
    if (!read_number(line, &pos, &values[k])) return false;
  return true;
}

std::string column_from(const std::string& line, std::size_t column)
{
  return line.size() > column ? line.substr(column) : std::string();
}

lines_t split_text(const char* text)
{
  lines_t lines;
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    if (n > 0) lines.emplace_back(p, n);
    p += n + (end ? 1 : 0);
  }
  return lines;
}

// The path of a database: the mixture's field, or the shipped file under
// $VONTAR_DATA, which is then stored in the field. 0 when it cannot be had;
// *path then holds what to name in the message.
int database_path(char** field, const char* file, std::string* path)
{
  if (*field && **field) {
    *path = *field;
    return 1;
  }
  const char* data = std::getenv("VONTAR_DATA");
  if (!data) {
    *path = std::string("$VONTAR_DATA/hype/") + file;
    return 0;
  }
  *path = std::string(data) + "/hype/" + file;
  if (path->size() > kPathMax) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, "VONTAR_DATA", "path longer than 4095 characters");
    return -1;
  }
  char* copy = strdup(path->c_str());
  if (!copy) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), path->size() + 1);
    return -1;
  }
  std::free(*field);
  *field = copy;
  return 1;
}

// Lines of a regular file; 0 when it cannot be opened or read (errno tells
// why: EINVAL for one that is not a regular file).
int read_lines(const std::string& path, lines_t* lines)
{
  if (!file_read_lines(path.c_str(), lines)) return 0;
  for (std::string& line : *lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return 1;
}

int open_database(char** field, const char* file, const char* what, lines_t* lines)
{
  std::string path;
  const int have = database_path(field, file, &path);
  if (have < 0) return 0;
  if (have == 0 || !read_lines(path, lines)) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, have == 0 ? 14 : file_open_read_message(), path.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, what);
    return 0;
  }
  if (lines->empty()) {
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 14, path.c_str());
    return 0;
  }
  return 1;
}

// ---- NASA thermodynamics ---------------------------------------------------------

struct nasa_read_t {
  const source_t& src;
  mcg_t* gas;
  std::vector<mcg_element_t> elements;
};

std::uint32_t element_of(nasa_read_t& r, const std::string& symbol)
{
  for (std::uint32_t e = 0; e < r.elements.size(); ++e)
    if (std::strncmp(r.elements[e].name, symbol.c_str(), 4) == 0) return e;
  if (r.elements.size() >= MCG_ELEMENTS_MAX) return MCG_NONE;
  mcg_element_t element{};
  std::strncpy(element.name, symbol.c_str(), 5);
  r.elements.push_back(element);
  return static_cast<std::uint32_t>(r.elements.size() - 1);
}

// Pairs of element symbol and count from column 11 until a pair that does not
// parse or whose symbol does not begin with a capital letter.
int read_formula(nasa_read_t& r, mcg_specie_t* s, const std::string& line, std::size_t line_index)
{
  std::size_t pos = 10;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    const std::string symbol = line.substr(pos, end - pos);
    if (symbol.empty() || symbol[0] < 'A' || symbol[0] > 'Z') break;
    double count = 0.0;
    if (!read_number(line, &end, &count)) break;
    pos = end;
    const std::uint32_t e = element_of(r, symbol);
    if (e == MCG_NONE) return bad_format(r.src, "max element number exceeded", line_index);
    s->atoms[e] += static_cast<std::int32_t>(count);
  }
  return 1;
}

bool only_blanks_from(const std::string& line, std::size_t pos)
{
  for (; pos < line.size(); ++pos)
    if (line[pos] != ' ' && line[pos] != '\t') return false;
  return true;
}

// `count` finite numbers from pos, the rest of the line blank.
bool read_whole_numbers(const std::string& line, std::size_t pos, double* values, int count)
{
  for (int k = 0; k < count; ++k)
    if (!read_number(line, &pos, &values[k]) || !std::isfinite(values[k])) return false;
  return only_blanks_from(line, pos);
}

// One temperature range from three lines starting at line i: the limits
// and the enthalpy H(298.15) - H(0) on the first, a1..a5 on the second, a6
// and a7, a blank field of 16 characters, b1 and b2 on the third. A line cut
// short, or a number cut in its middle, leaves a line that is not whole.
int read_range(nasa_read_t& r, mcg_specie_t* s, mcg_range_t* range, std::size_t i)
{
  const lines_t& L = r.src.lines;
  const std::string limits = L[i].substr(0, 22);
  double T[2];
  if (!read_whole_numbers(limits, 0, T, 2)) return bad_format(r.src, "Tlo / Thi", i);
  double dh = 0.0;
  if (!read_numbers(column_from(L[i], 65), 0, &dh, 1)) return bad_format(r.src, "h298_h0", i);
  s->dh298 = dh * 1000.0 / s->M;
  s->cp0 = s->dh298 / 298.15;

  double a[7];
  if (!read_whole_numbers(L[i + 1], 0, a, 5)) return bad_format(r.src, "therm polynomial", i + 1);
  std::size_t pos = 0;
  for (int k = 5; k < 7; ++k)
    if (!read_number(L[i + 2], &pos, &a[k]) || !std::isfinite(a[k]))
      return bad_format(r.src, "therm polynomial", i + 2);
  double b[2];
  pos = std::min(pos + 16, L[i + 2].size());
  if (!read_whole_numbers(L[i + 2], pos, b, 2)) return bad_format(r.src, "therm polynomial", i + 2);

  *range = mcg_range_t{};
  range->T_lo = T[0];
  range->T_hi = T[1];
  for (int c = 0; c < 7; ++c) range->c[c] = a[c];
  range->c[8] = b[0];
  range->c[9] = b[1];
  return 1;
}

// The ranges of a species follow each other: each rises (T_lo below T_hi,
// above 0 K) and starts where the one before it ends. Range k was read from
// line `line`.
int check_range(nasa_read_t& r, const mcg_specie_t* s, int k, std::size_t line)
{
  const mcg_range_t& range = s->thrm_range[k];
  if (!(range.T_lo > 0.0 && range.T_hi > range.T_lo)) return bad_format(r.src, "Tlo / Thi", line);
  if (k > 0) {
    const double end = s->thrm_range[k - 1].T_hi;
    if (std::fabs(range.T_lo - end) > 1e-9 * end) return bad_format(r.src, "Tlo / Thi", line);
  }
  return 1;
}

// The block of a species whose name line is line i; *i ends on its last line.
int read_nasa_block(nasa_read_t& r, mcg_specie_t* s, std::size_t* i)
{
  const lines_t& L = r.src.lines;
  const std::size_t count_line = *i + 1;
  if (count_line >= L.size()) return bad_format(r.src, "temperature range", *i);
  double t = 0.0;
  std::size_t pos = 0;
  if (!read_number(L[count_line], &pos, &t) || t != static_cast<double>(static_cast<long>(t)) || t < 0.0)
    return bad_format(r.src, "temperature range", count_line);
  if (t >= 4.0) return bad_format(r.src, "max range number of temperature exceeded", count_line);
  if (t < 1.0) return bad_format(r.src, "temperature range", count_line);
  if (!read_formula(r, s, L[count_line], count_line)) return 0;
  double w[2];
  if (!read_numbers(column_from(L[count_line], 52), 0, w, 2)) return bad_format(r.src, "w / h_f298", count_line);
  // Every mass fraction and density of the species divides by it.
  if (!(w[0] > 0.0)) return bad_format(r.src, "molecular weight (not above 0)", count_line);
  s->M = w[0];
  s->hf298 = w[1] * 1000.0 / s->M;

  const int ranges = static_cast<int>(t);
  int read = 0;
  std::size_t next = count_line + 1;
  for (; read < ranges && next + 2 < L.size(); ++read, next += 3)
    if (!read_range(r, s, &s->thrm_range[read], next) || !check_range(r, s, read, next)) return 0;
  if (read == 0) return bad_format(r.src, "temperature range", count_line);
  // A file that ends inside the block was cut: its last range is not whole.
  if (read < ranges) return bad_format(r.src, "therm polynomial", L.size() - 1);
  for (int k = read; k < MCG_RANGES; ++k) s->thrm_range[k] = s->thrm_range[read - 1];
  *i = next - 1;
  return 1;
}

int read_nasa(mcg_t* gas, const source_t& src)
{
  nasa_read_t r{src, gas, {}};
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    mcg_specie_t& s = gas->species[i];
    std::free(s.atoms);
    s.atoms = static_cast<std::int32_t*>(std::calloc(MCG_ELEMENTS_MAX, sizeof(std::int32_t)));
    if (!s.atoms) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
                 MCG_ELEMENTS_MAX * sizeof(std::int32_t));
      return 0;
    }
  }
  const std::vector<std::string> names = padded_names(gas);
  std::vector<char> found(gas->ns, 0);
  std::uint32_t blocks = 0;
  int ok = 1;
  for (std::size_t i = 0; i < src.lines.size() && blocks < gas->ns && ok; ++i) {
    const std::string& line = src.lines[i];
    if (line.empty() || !std::isalpha(static_cast<unsigned char>(line[0]))) continue;
    const long k = match_species(names, line);
    if (k < 0 || found[static_cast<std::size_t>(k)]) continue;
    ok = read_nasa_block(r, &gas->species[k], &i);
    if (ok) {
      found[static_cast<std::size_t>(k)] = 1;
      ++blocks;
    }
  }

  // The elements the species named, in order of first appearance.
  std::free(gas->elements);
  gas->ne = static_cast<std::uint32_t>(r.elements.size());
  gas->elements = static_cast<mcg_element_t*>(std::calloc(gas->ne > 0 ? gas->ne : 1, sizeof(mcg_element_t)));
  if (!gas->elements) return 0;
  for (std::uint32_t e = 0; e < gas->ne; ++e) gas->elements[e] = r.elements[e];
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    mcg_specie_t& s = gas->species[i];
    void* shrunk = std::realloc(s.atoms, (gas->ne > 0 ? gas->ne : 1) * sizeof(std::int32_t));
    if (shrunk) s.atoms = static_cast<std::int32_t*>(shrunk);
  }
  if (!ok) return 0;
  return mcg_all_found(gas, found, "thermal");
}

// ---- transport -------------------------------------------------------------------

int read_transport_lines(mcg_t* gas, const source_t& src)
{
  const lines_t& L = src.lines;
  const std::vector<std::string> names = padded_names(gas);
  std::vector<char> found(gas->ns, 0);
  std::uint32_t blocks = 0;
  std::size_t i = 0;
  while (i < L.size() && blocks < gas->ns) {
    const std::string& line = L[i];
    if (!line.empty() && line[0] == ' ') {
      ++i;
      continue;
    }
    const long k = match_species(names, line);
    if (k < 0 || found[static_cast<std::size_t>(k)]) {
      ++i;
      continue;
    }
    mcg_specie_t& s = gas->species[k];
    int nv = 0;
    int nc = 0;
    std::size_t j = i + 1;
    for (; j < L.size() && !L[j].empty() && L[j][0] == ' '; ++j) {
      const char kind = L[j].size() > 1 ? L[j][1] : '\0';
      if (kind != 'V' && kind != 'C') break;
      const bool viscosity = kind == 'V';
      const char* what = viscosity ? "vis polynomial" : "cond polynomial";
      int& n = viscosity ? nv : nc;
      double v[6];
      if (n >= MCG_RANGES || !read_whole_numbers(L[j], 2, v, 6)) return bad_format(src, what, j);
      // Each range rises and starts where the one before it of its kind ends.
      const mcg_range_t* before = n == 0 ? nullptr : viscosity ? &s.mu_range[n - 1] : &s.ka_range[n - 1];
      if (!(v[0] > 0.0 && v[1] > v[0]) || (before && std::fabs(v[0] - before->T_hi) > 1e-9 * before->T_hi))
        return bad_format(src, what, j);
      mcg_range_t& range = viscosity ? s.mu_range[n] : s.ka_range[n];
      range = mcg_range_t{};
      range.T_lo = v[0];
      range.T_hi = v[1];
      for (int c = 0; c < 4; ++c) range.c[c] = v[2 + c];
      ++n;
    }
    if (nv == 0) return bad_format(src, "vis polynomial", i);
    if (nc == 0) return bad_format(src, "cond polynomial", i);
    for (int r = nv; r < MCG_RANGES; ++r) s.mu_range[r] = s.mu_range[nv - 1];
    for (int r = nc; r < MCG_RANGES; ++r) s.ka_range[r] = s.ka_range[nc - 1];
    found[static_cast<std::size_t>(k)] = 1;
    ++blocks;
    i = j;
  }
  return mcg_all_found(gas, found, "transport");
}

}  // namespace

int mcg_all_found(const mcg_t* gas, const std::vector<char>& found, const char* word)
{
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    if (found[i]) continue;
    const std::string text = std::string("specie was not found in ") + word + " database";
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 4, gas->species[i].name, text.c_str());
    return 0;
  }
  return 1;
}

int mcg_read_NASA_therm(mcg_t* gas)
{
  source_t src{{}, "external thermo.inp - "};
  if (!open_database(&gas->thrm_db, "thermo.inp", "unable to open thermo database file", &src.lines)) return 0;
  return read_nasa(gas, src);
}

int mcg_read_NASA_therm_internal(mcg_t* gas)
{
  return read_nasa(gas, source_t{split_text(mcg_internal_thermo_text()), "internal thermo.inp - "});
}

int mcg_read_transport(mcg_t* gas)
{
  source_t src{{}, "external transport file - "};
  if (!open_database(&gas->trns_db, "transport.dat", "unable to open transport database file", &src.lines))
    return 0;
  return read_transport_lines(gas, src);
}

int mcg_read_transport_internal(mcg_t* gas)
{
  return read_transport_lines(gas, source_t{split_text(mcg_internal_transport_text()), "internal transport file - "});
}
