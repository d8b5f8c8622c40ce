#include "ablation/eos_ablation.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/file.h"
#include "core/log.h"
#include "core/option_parse.h"

eos_ablation_table_solid_t eos_ablation_default_char;
eos_ablation_table_solid_t eos_ablation_default_virgin;
eos_ablation_table_gas_t eos_ablation_default_gas;
bc_ablation_energy_eq_table_B_t bc_ablation_energy_eq_default_B;

int eos_ablation_print(eos_t*, std::FILE* stream)
{
  log_fprintf_local(stream, LOG_LEVEL_INF, 165);
  return 1;
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int bad_format(const std::string& path, long line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path.c_str(), line);
  return 0;
}

// Message 48 for the axis value on the given line of a table file.
int not_ascending(const std::string& path, long line)
{
  const std::string where = path + ":" + std::to_string(line);
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 48, where.c_str());
  return 0;
}

// One token of a row as a whole finite number.
bool parse_number(const char* begin, const char* end, double* value)
{
  const std::string token(begin, end);
  return option_parse_double(token.c_str(), value) == 1;
}

// The rows of a table file: `columns` values each, row after row, and the
// file line of every row.
struct rows_t {
  std::vector<double> values;
  std::vector<long> lines;
};

// Reads the rows of a regular file (a FIFO would block every rank in its
// open). 1, or 0 after message 6, 14, 16 or 18.
int read_rows(const std::string& path, int columns, const char* module, rows_t* rows)
{
  std::vector<std::string> text;
  try {
    if (!file_read_lines(path.c_str(), &text)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, file_open_read_message(), path.c_str());
      return 0;
    }
    long number = 0;
    for (const std::string& line : text) {
      ++number;
      const char* p = line.c_str();
      const char* end = p + line.size();
      while (p < end && blank(*p)) ++p;
      if (p == end || *p == '/') continue;
      int read = 0;
      while (read < columns) {
        while (p < end && blank(*p)) ++p;
        if (p == end) break;
        const char* stop = p;
        while (stop < end && !blank(*stop)) ++stop;
        double v = 0.0;
        if (!parse_number(p, stop, &v)) return bad_format(path, number);
        rows->values.push_back(v);
        ++read;
        p = stop;
      }
      if (read < columns) return bad_format(path, number);
      rows->lines.push_back(number);
    }
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, module, static_cast<long>(__LINE__),
               (rows->values.size() + 1) * sizeof(double));
    return 0;
  }
  if (rows->lines.empty()) return bad_format(path, 0);
  return 1;
}

// Reads the file into the record: its values column after column; `lines`
// receives the file line of every row.
template <class Table>
int read_table(const char* path, Table* table, const char* module, std::vector<long>* lines)
{
  const std::string file = path ? path : "";
  *table = Table{};
  table->path = file;
  rows_t rows;
  if (!read_rows(file, Table::kColumns, module, &rows)) return 0;
  const std::size_t n = rows.lines.size();
  std::shared_ptr<double[]> values;
  try {
    values = std::make_shared<double[]>(rows.values.size());
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, module, static_cast<long>(__LINE__),
               rows.values.size() * sizeof(double));
    return 0;
  }
  for (std::size_t r = 0; r < n; ++r)
    for (int m = 0; m < Table::kColumns; ++m)
      values[static_cast<std::size_t>(m) * n + r] = rows.values[r * Table::kColumns + m];
  table->values = std::move(values);
  table->n = static_cast<std::uint32_t>(n);
  *lines = std::move(rows.lines);
  return 1;
}

// The record emptied (its path kept) after a refusal.
template <class Table>
int emptied(Table* table)
{
  std::string path = table->path;
  *table = Table{};
  table->path = path;
  return 0;
}

// What the values of a column must be: temperatures above zero; pressures,
// heat capacities, conductivities and rates not below zero; enthalpies
// anything.
enum class column_rule_e { any, positive, not_negative };

bool obeys(column_rule_e rule, double v)
{
  switch (rule) {
    case column_rule_e::positive: return v > 0.0;
    case column_rule_e::not_negative: return v >= 0.0;
    case column_rule_e::any: break;
  }
  return true;
}

// Message 18 naming the first row with a value its column's rule refuses.
template <class Table>
int check_columns(Table* table, const std::vector<long>& lines, const column_rule_e (&rules)[Table::kColumns])
{
  for (std::uint32_t r = 0; r < table->n; ++r)
    for (int m = 0; m < Table::kColumns; ++m)
      if (!obeys(rules[m], table->col(m)[r])) {
        bad_format(table->path, lines[r]);
        return emptied(table);
      }
  return 1;
}

// 1 + the rows from the first on where a strictly rises (stride apart, at most n).
std::uint32_t rising_run(const double* a, std::uint32_t n, std::size_t stride)
{
  std::uint32_t k = 1;
  while (k < n && a[k * stride] > a[(k - 1) * stride]) ++k;
  return k;
}

// A grid of points read row after row, its first axis fastest: `count[a]`
// points along axis a, whose coordinate is the table's column `column[a]`.
// Every axis must rise strictly, and every row must hold the coordinates of
// its point: those of the first row of its axis' line, so that the rows form
// one rectangular grid. Message 48 for the first row that breaks this.
template <class Table, int Axes>
int check_grid(Table* table, const std::vector<long>& lines, const std::uint32_t (&count)[Axes],
               const int (&column)[Axes])
{
  std::size_t stride[Axes];
  stride[0] = 1;
  for (int a = 1; a < Axes; ++a) stride[a] = stride[a - 1] * count[a - 1];
  for (std::uint32_t r = 0; r < table->n; ++r) {
    for (int a = 0; a < Axes; ++a) {
      const std::size_t index = (r / stride[a]) % count[a];
      const double* axis = table->col(column[a]);
      // The first point of the same index along this axis, and the point before it.
      const std::size_t first = index * stride[a];
      const bool rises = index == 0 || axis[first] > axis[first - stride[a]];
      if (axis[r] != axis[first] || !rises) {
        not_ascending(table->path, lines[r]);
        return emptied(table);
      }
    }
  }
  return 1;
}

// Equal neighbours on the temperature axis give the property a step there:
// below it the first row's values hold, from it on (and at it) the second
// row's. That is worth a word, since an axis value typed twice by mistake
// looks the same.
void warn_step(const std::string& path, const std::vector<long>& lines, std::uint32_t r, double T)
{
  char text[512];
  std::snprintf(text, sizeof text,
                "table: %s:%ld, the temperature %g K of line %ld again: the properties step there, from those of "
                "line %ld to those of line %ld",
                path.c_str(), lines[r], T, lines[r - 1], lines[r - 1], lines[r]);
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_WRN, 173, text);
}

// The temperature axis of a one-argument table (column `column`) never
// falls. Equal neighbours are accepted, with a warning: they give the
// property a step at that temperature (the lookups treat the zero-width
// interval between them as its upper end). Message 48 for the first row
// that falls.
template <class Table>
int check_never_falls(Table* table, const std::vector<long>& lines, int column)
{
  const double* axis = table->col(column);
  for (std::uint32_t r = 1; r < table->n; ++r)
    if (axis[r] < axis[r - 1]) {
      not_ascending(table->path, lines[r]);
      return emptied(table);
    }
  for (std::uint32_t r = 1; r < table->n; ++r)
    if (axis[r] == axis[r - 1]) warn_step(table->path, lines, r, axis[r]);
  return 1;
}

template <class Table>
int release(Table* table)
{
  table->values.reset();
  table->n = 0;
  return 1;
}

// ---- lookups --------------------------------------------------------------------------------

double fraction(double a0, double a1, double v)
{
  const double t = (v - a0) / (a1 - a0);
  if (std::isnan(t)) return 1.0;
  return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

// The two points around v on an axis and the axis value's own bracket.
struct span_t {
  std::uint32_t lo;
  std::uint32_t hi;
};

span_t locate(const double* a, std::uint32_t n, std::size_t stride, double v)
{
  if (n < 2) return {0, 0};
  const std::uint32_t i = eos_ablation_bracket(a, n, stride, v);
  return {i - 1, i};
}

span_t bracket_span(std::uint32_t i) { return i == 0 ? span_t{0, 0} : span_t{i - 1, i}; }

double lerp(double f0, double f1, double t) { return f0 + t * (f1 - f0); }

// A column of a solid table at T, in a given span of its temperature axis.
double solid_in(const eos_ablation_table_solid_t& s, span_t k, int column, double T)
{
  if (!s.loaded()) return 0.0;
  const double* temp = s.col(0);
  const double* f = s.col(column);
  return lerp(f[k.lo], f[k.hi], fraction(temp[k.lo], temp[k.hi], T));
}

double solid_at(const eos_ablation_table_solid_t& s, int column, double T)
{
  if (!s.loaded()) return 0.0;
  return solid_in(s, locate(s.col(0), s.n, 1, T), column, T);
}

void solid_cols(const eos_ablation_table_solid_t& s, double T, double* c4, double* c5, double* c6, double* c2)
{
  if (!s.loaded()) {
    *c4 = *c5 = *c6 = *c2 = 0.0;
    return;
  }
  const span_t k = locate(s.col(0), s.n, 1, T);
  const double t = fraction(s.col(0)[k.lo], s.col(0)[k.hi], T);
  *c4 = lerp(s.col(3)[k.lo], s.col(3)[k.hi], t);
  *c5 = lerp(s.col(4)[k.lo], s.col(4)[k.hi], t);
  *c6 = lerp(s.col(5)[k.lo], s.col(5)[k.hi], t);
  *c2 = lerp(s.col(1)[k.lo], s.col(1)[k.hi], t);
}

// The four corners of the gas table around (T, p) and their fractions.
struct gas_corners_t {
  std::uint32_t c00, c10, c01, c11;
  double tT, tp;
};

gas_corners_t gas_corners(const eos_ablation_table_gas_t& g, span_t i, span_t j, double T, double p)
{
  gas_corners_t c;
  c.c00 = j.lo * g.n_inner + i.lo;
  c.c10 = j.lo * g.n_inner + i.hi;
  c.c01 = j.hi * g.n_inner + i.lo;
  c.c11 = j.hi * g.n_inner + i.hi;
  c.tT = fraction(g.col(1)[c.c00], g.col(1)[c.c10], T);
  c.tp = fraction(g.col(0)[c.c00], g.col(0)[c.c01], p);
  return c;
}

gas_corners_t gas_locate(const eos_ablation_table_gas_t& g, double T, double p)
{
  return gas_corners(g, locate(g.col(1), g.n_inner, 1, T), locate(g.col(0), g.n_outer, g.n_inner, p), T, p);
}

double gas_value(const eos_ablation_table_gas_t& g, const gas_corners_t& c, int column)
{
  const double* f = g.col(column);
  const double lower = lerp(f[c.c00], f[c.c10], c.tT);
  const double upper = lerp(f[c.c01], f[c.c11], c.tT);
  return lerp(lower, upper, c.tp);
}

double gas_at(const eos_ablation_t* t, int column, double T, double p)
{
  const eos_ablation_table_gas_t& g = t->gas_table;
  if (!g.loaded()) return 0.0;
  return gas_value(g, gas_locate(g, T, p), column);
}

double gas_in(const eos_ablation_t* t, int column, std::uint32_t i, std::uint32_t j, double T, double p)
{
  const eos_ablation_table_gas_t& g = t->gas_table;
  if (!g.loaded()) return 0.0;
  return gas_value(g, gas_corners(g, bracket_span(i), bracket_span(j), T, p), column);
}

double B_at(const eos_ablation_t* t, int column, double T, double Bg, double p)
{
  const bc_ablation_energy_eq_table_B_t& b = t->B_table;
  if (!b.loaded()) return 0.0;
  const span_t i = locate(b.col(0), b.n_T, 1, T);
  const span_t j = locate(b.col(1), b.n_B, b.n_T, Bg);
  const span_t k = locate(b.col(2), b.n_p, std::size_t{b.n_T} * b.n_B, p);
  auto at = [&](std::uint32_t a, std::uint32_t c, std::uint32_t e) { return a + b.n_T * (c + b.n_B * e); };
  const std::uint32_t c000 = at(i.lo, j.lo, k.lo);
  const double tT = fraction(b.col(0)[c000], b.col(0)[at(i.hi, j.lo, k.lo)], T);
  const double tB = fraction(b.col(1)[c000], b.col(1)[at(i.lo, j.hi, k.lo)], Bg);
  const double tp = fraction(b.col(2)[c000], b.col(2)[at(i.lo, j.lo, k.hi)], p);
  const double* f = b.col(column);
  double level[2];
  for (int e = 0; e < 2; ++e) {
    const std::uint32_t kk = e == 0 ? k.lo : k.hi;
    const double low = lerp(f[at(i.lo, j.lo, kk)], f[at(i.hi, j.lo, kk)], tT);
    const double high = lerp(f[at(i.lo, j.hi, kk)], f[at(i.hi, j.hi, kk)], tT);
    level[e] = lerp(low, high, tB);
  }
  return lerp(level[0], level[1], tp);
}

}  // namespace

namespace {

using rule = column_rule_e;
// T, cp, h, kx, ky, kz, two stored columns. A solid without heat capacity
// has no time term, and one that conducts along no axis no heat equation:
// a conductivity may be 0 along one or two axes (those a two-dimensional
// case leaves out), not along all three (check_conducts).
constexpr column_rule_e kSolidRules[8] = {rule::positive,     rule::positive,     rule::any, rule::not_negative,
                                          rule::not_negative, rule::not_negative, rule::any, rule::any};
// p, T, stored, h, and the viscosity and density whose ratio divides the permeability.
constexpr column_rule_e kGasRules[6] = {rule::not_negative, rule::positive, rule::any,
                                        rule::any,          rule::positive, rule::positive};
// T and a conductivity or heat capacity: with a conductivity of 0 the
// solid's element matrices are singular (a slab only heated ended below its
// start), with a heat capacity of 0 it has no time term.
constexpr column_rule_e kCurveRules[2] = {rule::positive, rule::positive};

// Message 18 naming the first row of a solid table whose three
// conductivities are all 0.
int check_conducts(eos_ablation_table_solid_t* table, const std::vector<long>& lines)
{
  for (std::uint32_t r = 0; r < table->n; ++r)
    if (table->col(3)[r] == 0.0 && table->col(4)[r] == 0.0 && table->col(5)[r] == 0.0) {
      bad_format(table->path, lines[r]);
      return emptied(table);
    }
  return 1;
}
// T_w, B'g, p, B'c, h_w.
constexpr column_rule_e kBRules[5] = {rule::positive, rule::not_negative, rule::not_negative, rule::not_negative,
                                      rule::any};

}  // namespace

int eos_ablation_read_table_solid(const char* path, eos_ablation_table_solid_t* table)
{
  std::vector<long> lines;
  if (!read_table(path, table, "eos_ablation", &lines)) return 0;
  return check_never_falls(table, lines, 0) && check_columns(table, lines, kSolidRules) &&
         check_conducts(table, lines);
}

int eos_ablation_read_table_gas(const char* path, eos_ablation_table_gas_t* table)
{
  std::vector<long> lines;
  if (!read_table(path, table, "eos_ablation", &lines)) return 0;
  const std::uint32_t n = table->n;
  const std::uint32_t inner = rising_run(table->col(1), n, 1);
  if (n % inner != 0) {
    bad_format(table->path, static_cast<long>(inner * (n / inner)));
    return emptied(table);
  }
  table->n_inner = inner;
  table->n_outer = n / inner;
  return check_grid(table, lines, {table->n_inner, table->n_outer}, {1, 0}) &&
         check_columns(table, lines, kGasRules);
}

int eos_ablation_read_table_1d(const char* path, eos_ablation_table_1d_t* table)
{
  std::vector<long> lines;
  if (!read_table(path, table, "eos_ablation", &lines)) return 0;
  return check_never_falls(table, lines, 0) && check_columns(table, lines, kCurveRules);
}

int bc_ablation_energy_eq_read_table_B(const char* path, bc_ablation_energy_eq_table_B_t* table)
{
  std::vector<long> lines;
  if (!read_table(path, table, "bc_ablation_energy_eq", &lines)) return 0;
  const std::uint32_t n = table->n;
  const std::uint32_t nT = rising_run(table->col(0), n, 1);
  std::uint32_t nB = 1;
  if (nT < n) {
    while (std::uint64_t{nB} * nT < n && table->col(1)[nB * nT] > table->col(1)[(nB - 1) * nT]) ++nB;
  }
  const std::uint32_t np = n / nT / nB;
  if (std::uint64_t{nT} * nB * np != n) {
    bad_format(table->path, static_cast<long>(std::uint64_t{nT} * nB * np));
    return emptied(table);
  }
  table->n_T = nT;
  table->n_B = nB;
  table->n_p = np;
  return check_grid(table, lines, {nT, nB, np}, {0, 1, 2}) && check_columns(table, lines, kBRules);
}

int eos_ablation_destroy_table_solid(eos_ablation_table_solid_t* table) { return release(table); }
int eos_ablation_destroy_table_gas(eos_ablation_table_gas_t* table)
{
  table->n_inner = table->n_outer = 0;
  return release(table);
}
int eos_ablation_destroy_table_1d(eos_ablation_table_1d_t* table) { return release(table); }
int bc_ablation_energy_eq_destroy_table_B(bc_ablation_energy_eq_table_B_t* table)
{
  table->n_T = table->n_B = table->n_p = 0;
  return release(table);
}

void eos_ablation_table_1d_constant(eos_ablation_table_1d_t* table, double x0, double x1, double y)
{
  auto values = std::make_shared<double[]>(4);
  values[0] = x0;
  values[1] = x1;
  values[2] = y;
  values[3] = y;
  table->values = std::move(values);
  table->n = 2;
}

int eos_ablation_free_defaults()
{
  eos_ablation_destroy_table_solid(&eos_ablation_default_virgin);
  eos_ablation_destroy_table_solid(&eos_ablation_default_char);
  eos_ablation_destroy_table_gas(&eos_ablation_default_gas);
  bc_ablation_energy_eq_destroy_table_B(&bc_ablation_energy_eq_default_B);
  return 1;
}

std::uint32_t eos_ablation_bracket(const double* a, std::uint32_t n, std::size_t stride, double v)
{
  if (n < 2) return 0;
  if (v < a[stride]) return 1;
  if (v > a[(n - 2) * stride]) return n - 1;
  std::uint32_t lo = 0, hi = n - 1;
  while (lo + 1 < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (v > a[mid * stride])
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

double eos_ablation_interp_1d(std::uint32_t i, const double* x, const double* y, double v)
{
  const span_t k = bracket_span(i);
  return lerp(y[k.lo], y[k.hi], fraction(x[k.lo], x[k.hi], v));
}

double eos_ablation_interp_2d(std::uint32_t i, std::uint32_t j, std::uint32_t nx, const double* a, const double* b,
                              double va, double vb, const double* f)
{
  const span_t si = bracket_span(i), sj = bracket_span(j);
  const std::uint32_t c00 = sj.lo * nx + si.lo, c10 = sj.lo * nx + si.hi;
  const std::uint32_t c01 = sj.hi * nx + si.lo, c11 = sj.hi * nx + si.hi;
  const double ta = fraction(a[c00], a[c10], va), tb = fraction(b[c00], b[c01], vb);
  return lerp(lerp(f[c00], f[c10], ta), lerp(f[c01], f[c11], ta), tb);
}

double eos_ablation_interp_3d(std::uint32_t i, std::uint32_t j, std::uint32_t k, std::uint32_t nx, std::uint32_t ny,
                              double va, double vb, double vc, const double* a, const double* b, const double* c,
                              const double* f)
{
  const span_t si = bracket_span(i), sj = bracket_span(j), sk = bracket_span(k);
  auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x + nx * (y + ny * z); };
  const std::uint32_t c000 = at(si.lo, sj.lo, sk.lo);
  const double ta = fraction(a[c000], a[at(si.hi, sj.lo, sk.lo)], va);
  const double tb = fraction(b[c000], b[at(si.lo, sj.hi, sk.lo)], vb);
  const double tc = fraction(c[c000], c[at(si.lo, sj.lo, sk.hi)], vc);
  double level[2];
  for (int e = 0; e < 2; ++e) {
    const std::uint32_t z = e == 0 ? sk.lo : sk.hi;
    level[e] = lerp(lerp(f[at(si.lo, sj.lo, z)], f[at(si.hi, sj.lo, z)], ta),
                    lerp(f[at(si.lo, sj.hi, z)], f[at(si.hi, sj.hi, z)], ta), tb);
  }
  return lerp(level[0], level[1], tc);
}

double eos_ablation_char_lookup(const eos_ablation_t* t, double T) { return solid_at(t->char_table, 2, T); }
double eos_ablation_virgin_lookup(const eos_ablation_t* t, double T) { return solid_at(t->virgin_table, 2, T); }
void eos_ablation_char_cols(const eos_ablation_t* t, double T, double* c4, double* c5, double* c6, double* c2)
{
  solid_cols(t->char_table, T, c4, c5, c6, c2);
}
void eos_ablation_virgin_cols(const eos_ablation_t* t, double T, double* c4, double* c5, double* c6, double* c2)
{
  solid_cols(t->virgin_table, T, c4, c5, c6, c2);
}
double eos_ablation_char_col2(const eos_ablation_t* t, double T) { return solid_at(t->char_table, 1, T); }
double eos_ablation_char_col4(const eos_ablation_t* t, double T) { return solid_at(t->char_table, 3, T); }
double eos_ablation_char_col5(const eos_ablation_t* t, double T) { return solid_at(t->char_table, 4, T); }
double eos_ablation_char_col6(const eos_ablation_t* t, double T) { return solid_at(t->char_table, 5, T); }
double eos_ablation_virgin_col2(const eos_ablation_t* t, double T) { return solid_at(t->virgin_table, 1, T); }
double eos_ablation_virgin_col4(const eos_ablation_t* t, double T) { return solid_at(t->virgin_table, 3, T); }
double eos_ablation_virgin_col5(const eos_ablation_t* t, double T) { return solid_at(t->virgin_table, 4, T); }
double eos_ablation_virgin_col6(const eos_ablation_t* t, double T) { return solid_at(t->virgin_table, 5, T); }
double eos_ablation_char_col2_at(const eos_ablation_t* t, std::uint32_t i, double T)
{
  return solid_in(t->char_table, bracket_span(i), 1, T);
}
double eos_ablation_char_col4_at(const eos_ablation_t* t, std::uint32_t i, double T)
{
  return solid_in(t->char_table, bracket_span(i), 3, T);
}
double eos_ablation_char_col5_at(const eos_ablation_t* t, std::uint32_t i, double T)
{
  return solid_in(t->char_table, bracket_span(i), 4, T);
}
double eos_ablation_char_col6_at(const eos_ablation_t* t, std::uint32_t i, double T)
{
  return solid_in(t->char_table, bracket_span(i), 5, T);
}
double eos_ablation_virgin_col2_at(const eos_ablation_t* t, std::uint32_t i, double T)
{
  return solid_in(t->virgin_table, bracket_span(i), 1, T);
}
double eos_ablation_virgin_col4_at(const eos_ablation_t* t, std::uint32_t i, double T)
{
  return solid_in(t->virgin_table, bracket_span(i), 3, T);
}
double eos_ablation_virgin_col5_at(const eos_ablation_t* t, std::uint32_t i, double T)
{
  return solid_in(t->virgin_table, bracket_span(i), 4, T);
}
double eos_ablation_virgin_col6_at(const eos_ablation_t* t, std::uint32_t i, double T)
{
  return solid_in(t->virgin_table, bracket_span(i), 5, T);
}

double eos_ablation_gas_lookup(const eos_ablation_t* t, double T, double p) { return gas_at(t, 3, T, p); }
double eos_ablation_gas_ratio(const eos_ablation_t* t, double T, double p)
{
  const eos_ablation_table_gas_t& g = t->gas_table;
  if (!g.loaded()) return 0.0;
  const gas_corners_t c = gas_locate(g, T, p);
  return gas_value(g, c, 4) / gas_value(g, c, 5);
}
double eos_ablation_gas_col5(const eos_ablation_t* t, double T, double p) { return gas_at(t, 4, T, p); }
double eos_ablation_gas_col6(const eos_ablation_t* t, double T, double p) { return gas_at(t, 5, T, p); }
double eos_ablation_gas_col5_at(const eos_ablation_t* t, std::uint32_t i, std::uint32_t j, double T, double p)
{
  return gas_in(t, 4, i, j, T, p);
}
double eos_ablation_gas_col6_at(const eos_ablation_t* t, std::uint32_t i, std::uint32_t j, double T, double p)
{
  return gas_in(t, 5, i, j, T, p);
}

double eos_ablation_B_col4(const eos_ablation_t* t, double T, double Bg, double p) { return B_at(t, 3, T, Bg, p); }
double eos_ablation_B_col5(const eos_ablation_t* t, double T, double Bg, double p) { return B_at(t, 4, T, Bg, p); }

double eos_ablation_table_1d_lookup(const eos_ablation_table_1d_t* table, double x)
{
  if (!table->loaded()) return 0.0;
  const span_t k = locate(table->x(), table->n, 1, x);
  return lerp(table->y()[k.lo], table->y()[k.hi], fraction(table->x()[k.lo], table->x()[k.hi], x));
}
