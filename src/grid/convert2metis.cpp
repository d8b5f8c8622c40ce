#include "grid/convert2metis.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/crc32.h"
#include "core/file.h"
#include "core/run_lock.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "grid/bin_reorder.h"
#include "grid/cluster.h"
#include "grid/uns_bin.h"

namespace {

constexpr std::size_t kWordMax = 4095;

struct product_t {
  const char* suffix;
  bool fe_only;  // required only when finite-element systems are declared
};

// In the order files are checked and linked; the partition file closes the set.
constexpr product_t kProducts[] = {{UNS_SUFFIX_VRT, false}, {UNS_SUFFIX_CEL, false}, {UNS_SUFFIX_BND, false},
                                   {UNS_SUFFIX_NAM, false}, {UNS_SUFFIX_FAC, false}, {UNS_SUFFIX_ADJ, false},
                                   {UNS_SUFFIX_CNV, false}, {UNS_SUFFIX_CNT, true},  {UNS_SUFFIX_RNK, false}};

bool fe_systems() { return system_count(1) != 0; }

bool exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool same_file(const std::string& a, const std::string& b)
{
  struct stat sa{}, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Two prefixes that name the same files (one directory written two ways,
// "out/" and "out"): linking one onto the other would remove what it links.
bool same_products(const std::string& a, const std::string& b)
{
  const bool fe = fe_systems();
  for (const product_t& p : kProducts) {
    if (p.fe_only && !fe) continue;
    if (!same_file(uns_path(a, p.suffix), uns_path(b, p.suffix))) return false;
  }
  return true;
}

struct names_t {
  std::string dir;   // directory of the input prefix ("." when it has none)
  std::string base;  // last component of the input prefix
};

names_t split_input(const std::string& input)
{
  const std::size_t slash = input.rfind('/');
  if (slash == std::string::npos) return {".", input};
  return {slash == 0 ? "/" : input.substr(0, slash), input.substr(slash + 1)};
}

std::string product(const std::string& dir, const names_t& in, const std::string& key, int nparts,
                    const std::string& name)
{
  return dir + "/" + in.base + "#" + key + "~" + std::to_string(nparts) + "~" + name;
}

// The white-space separated words of a record file; words longer than the
// limit are passed over. A file that cannot be opened gives none.
std::vector<std::string> read_words(const std::string& path)
{
  std::vector<std::string> words;
  std::FILE* f = file_fopen_regular(path.c_str(), "r");
  if (!f) return words;
  std::string word;
  bool too_long = false;
  for (int c = std::fgetc(f);; c = std::fgetc(f)) {
    if (c == EOF || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty() && !too_long) words.push_back(word);
      word.clear();
      too_long = false;
      if (c == EOF) break;
      continue;
    }
    if (word.size() >= kWordMax) too_long = true;
    else word.push_back(static_cast<char>(c));
  }
  std::fclose(f);
  return words;
}

int copy_file(const std::string& source, const std::string& target)
{
  std::FILE* in = file_fopen_regular(source.c_str(), "rb");
  if (!in) return 0;
  std::FILE* out = file_fopen_new(target.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return 0;
  }
  std::vector<char> buffer(1u << 20);
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n > 0 && std::fwrite(buffer.data(), 1, n, out) != n) ok = false;
    if (n < buffer.size()) break;
  }
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  if (!ok) std::remove(target.c_str());
  return ok;
}

// The file under a temporary name first, then renamed: the name never
// shows a partial file.
int share_file(const std::string& source, const std::string& target)
{
  const std::string tmp = target + ".link~" + std::to_string(getpid());
  std::remove(tmp.c_str());
  if (link(source.c_str(), tmp.c_str()) != 0 && !copy_file(source, tmp)) return 0;
  if (std::rename(tmp.c_str(), target.c_str()) != 0) {
    std::remove(tmp.c_str());
    return 0;
  }
  return 1;
}

struct lookup_t {
  const names_t* in;
  std::string save, load;  // directories of the save and load candidates
  int nparts;
  std::string name;
};

// Records lie beside the input. Where they cannot be written there (a
// read-only grid directory), they are kept in the save directory, so that
// the next run still finds what this one converted.
std::vector<std::string> record_dirs(const lookup_t& l)
{
  std::vector<std::string> dirs{l.in->dir};
  if (l.save != l.in->dir) dirs.push_back(l.save);
  return dirs;
}

// The words of a record in every record directory, the input's first.
std::vector<std::string> read_records(const lookup_t& l, const std::string& name)
{
  std::vector<std::string> words;
  for (const std::string& dir : record_dirs(l)) {
    const std::vector<std::string> more = read_words(dir + "/" + l.in->base + "#" + name);
    words.insert(words.end(), more.begin(), more.end());
  }
  return words;
}

// Appends to the record in the first record directory where it can be opened.
void append_record(const lookup_t& l, const std::string& name, const std::string& line)
{
  for (const std::string& dir : record_dirs(l)) {
    std::FILE* f = file_open_append_no_link((dir + "/" + l.in->base + "#" + name).c_str());
    if (!f) continue;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    return;
  }
}

// The UUID key of the signature key in the shortcut records, or empty.
std::string recorded_uuid(const lookup_t& l, const std::string& shortcut, const std::string& key)
{
  for (const std::string& dir : record_dirs(l)) {
    const std::vector<std::string> pairs = read_words(dir + "/" + l.in->base + "#" + shortcut);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
      if (pairs[i] == key) return pairs[i + 1];
  }
  return {};
}

// An exclusive lock on the shortcut record while a converted set is
// published: two runs that converted the same grid at the same time agree
// on one UUID key and one copy. Without a lockable record nothing is locked.
class record_lock_t {
 public:
  record_lock_t(const lookup_t& l, const std::string& name)
  {
    for (const std::string& dir : record_dirs(l)) {
      file_ = file_open_append_no_link((dir + "/" + l.in->base + "#" + name).c_str());
      if (!file_) continue;
      if (::flock(::fileno(file_), LOCK_EX) == 0) return;
      std::fclose(file_);
      file_ = nullptr;
    }
  }
  ~record_lock_t()
  {
    if (file_) std::fclose(file_);  // closing releases the lock
  }
  record_lock_t(const record_lock_t&) = delete;
  record_lock_t& operator=(const record_lock_t&) = delete;

 private:
  std::FILE* file_ = nullptr;
};

// The files of a staged set: the product files and the scratch file.
bool staged_suffix(const std::string& rest)
{
  if (rest == UNS_SUFFIX_TMP) return true;
  for (const product_t& p : kProducts)
    if (rest == p.suffix) return true;
  return false;
}

// 1 when name (a file name) is a file of a staged set of a process of host
// that is no longer running: "...~part<pid>@<host><suffix>".
bool stale_staged_file(const std::string& name, const std::string& host)
{
  for (const char* kind : {"~part", "~split"}) {
    const std::size_t at = name.rfind(kind);
    if (at == std::string::npos) continue;
    std::size_t i = at + std::strlen(kind);
    const std::size_t digits = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    if (i == digits || i - digits > 9 || i >= name.size() || name[i] != '@') continue;
    if (name.compare(i + 1, host.size(), host) != 0) continue;
    if (!staged_suffix(name.substr(i + 1 + host.size()))) continue;
    return run_process_gone(std::stol(name.substr(digits, i - digits)));
  }
  return false;
}

// Record names: "%s#%s~%d~grid-breadcrumbs" and "%s#%s~shortcut-signature"
// after the input's base name.
std::string breadcrumbs_name(const lookup_t& l, const std::string& key)
{
  return key + "~" + std::to_string(l.nparts) + "~grid-breadcrumbs";
}

// The first complete copy of key: the breadcrumbs entries, then the save,
// load and input candidates. Empty when none is complete.
std::string find_copy(const lookup_t& l, const std::string& key)
{
  std::vector<std::string> candidates = read_records(l, breadcrumbs_name(l, key));
  candidates.push_back(product(l.save, *l.in, key, l.nparts, l.name));
  candidates.push_back(product(l.load, *l.in, key, l.nparts, l.name));
  candidates.push_back(product(l.in->dir, *l.in, key, l.nparts, l.name));
  for (const std::string& c : candidates)
    if (bin_files_exist(c.c_str())) return c;
  return {};
}

// Makes the found copy the save candidate's and records it.
int adopt(const lookup_t& l, const std::string& key, const std::string& found)
{
  const std::string target = product(l.save, *l.in, key, l.nparts, l.name);
  // A save candidate that already holds the set (the same files written
  // another way, links or copies of an earlier run) is used as it is.
  if (found == target || bin_files_exist(target.c_str())) return 1;
  log_stdout(LOG_RANK_MSTR_NUM, LOG_LEVEL_INF, 157, found.c_str());
  if (!bin_files_link(target.c_str(), found.c_str())) return 0;
  append_record(l, breadcrumbs_name(l, key), target);
  return 1;
}

char* result(const std::string& prefix)
{
  char* out = strdup(prefix.c_str());
  if (!out) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), prefix.size() + 1);
  return out;
}

std::string new_uuid()
{
  uuid_t id;
  char text[37];
  uuid_generate_random(id);
  uuid_unparse(id, text);
  return text;
}

}  // namespace

int convert2metis_valid_component(const char* text)
{
  return text && *text && !std::strchr(text, '/') && !std::strstr(text, "..");
}

int uns_signature_string(char buffer[16], const char* text)
{
  std::snprintf(buffer, 16, "%X", crc32_buffer(text, std::strlen(text)));
  return 1;
}

int bin_files_exist(const char* prefix)
{
  const bool fe = fe_systems();
  for (const product_t& p : kProducts) {
    if (p.fe_only && !fe) continue;
    if (!exists(uns_path(prefix, p.suffix))) return 0;
  }
  return 1;
}

int bin_files_link(const char* target, const char* source)
{
  if (same_products(target, source)) return 1;
  // Until the set is whole the target has no partition file.
  std::remove(uns_path(target, UNS_SUFFIX_RNK).c_str());
  for (const product_t& p : kProducts) {
    const std::string from = uns_path(source, p.suffix), to = uns_path(target, p.suffix);
    if (!exists(from)) {
      if (p.fe_only) continue;
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, from.c_str());
      return 0;
    }
    if (!share_file(from, to)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, to.c_str());
      return 0;
    }
  }
  return 1;
}

namespace {

// The parts of a cache product "dir/base#K~n~N": false for any other prefix.
struct product_name_t {
  std::string dir, base, key;
};
bool product_name(const char* prefix, const char* name, product_name_t* out)
{
  const std::string path = prefix ? prefix : "", tail = std::string("~") + (name ? name : "");
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || path.size() <= tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::string keyed = path.substr(0, path.size() - tail.size());  // dir/base#K~n
  const std::size_t parts = keyed.rfind('~');
  const std::size_t hash = keyed.find('#', slash);
  if (parts == std::string::npos || parts <= slash || hash == std::string::npos || hash > parts) return false;
  *out = {slash == 0 ? "/" : path.substr(0, slash), keyed.substr(slash + 1, hash - slash - 1),
          keyed.substr(hash + 1, parts - hash - 1)};
  return true;
}

}  // namespace

bool bin_files_is_product(const char* prefix, const char* name)
{
  product_name_t product;
  return product_name(prefix, name, &product);
}

std::vector<std::string> bin_files_products_of_any_key(const char* prefix, const char* name, int nparts,
                                                       const char* load_prefix, const char* source, const char* suffix)
{
  product_name_t product;
  if (!product_name(prefix, name, &product)) return {};
  std::vector<std::string> folders{product.dir};
  if (load_prefix) folders.push_back(file_folder_of(load_prefix));
  if (source) folders.push_back(split_input(source).dir);
  const std::string begin = product.base + "#", end = "~" + std::to_string(nparts) + "~" + (name ? name : "") + suffix;
  std::vector<std::string> found;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (std::find(folders.begin(), folders.begin() + static_cast<std::ptrdiff_t>(i), folders[i]) !=
        folders.begin() + static_cast<std::ptrdiff_t>(i))
      continue;
    DIR* d = ::opendir(folders[i].c_str());
    if (!d) continue;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
      const std::string file = e->d_name;
      if (file.size() > begin.size() + end.size() && file.compare(0, begin.size(), begin) == 0 &&
          file.compare(file.size() - end.size(), end.size(), end) == 0 && file.find('/') == std::string::npos)
        names.push_back(file.substr(0, file.size() - std::strlen(suffix)));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) found.push_back(folders[i] + "/" + n);
  }
  return found;
}

std::vector<std::string> bin_files_candidates(const char* prefix, const char* name, int nparts, const char* load_prefix,
                                              const char* source)
{
  product_name_t product;
  if (!product_name(prefix, name, &product)) return {};
  const std::string& dir = product.dir;
  const std::string stem = product.base + "#" + product.key;  // base#K
  const std::string file = stem + "~" + std::to_string(nparts) + "~" + (name ? name : "");
  const std::string breadcrumbs = stem + "~" + std::to_string(nparts) + "~grid-breadcrumbs";
  // A run without a save path converts beside its grid and records there.
  const std::string source_dir = source ? split_input(source).dir : std::string();
  std::vector<std::string> candidates = read_words(dir + "/" + breadcrumbs);
  if (source && source_dir != dir) {
    const std::vector<std::string> more = read_words(source_dir + "/" + breadcrumbs);
    candidates.insert(candidates.end(), more.begin(), more.end());
  }
  candidates.push_back(dir + "/" + file);
  if (load_prefix) {
    const std::string load = load_prefix;
    const std::size_t end = load.rfind('/');
    candidates.push_back((end == std::string::npos ? std::string(".") : load.substr(0, end == 0 ? 1 : end)) + "/" + file);
  }
  if (source) candidates.push_back(source_dir + "/" + file);
  return candidates;
}

void bin_files_remove(const char* prefix)
{
  for (const product_t& p : kProducts) std::remove(uns_path(prefix, p.suffix).c_str());
  std::remove(uns_path(prefix, UNS_SUFFIX_TMP).c_str());
}

std::string bin_files_staged(const std::string& target, const char* kind)
{
  return target + "~" + kind + std::to_string(::getpid()) + "@" + run_host_name();
}

int bin_files_output_folder(const char* output)
{
  if (file_folder_writable(split_input(output).dir.c_str())) return 1;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, uns_path(output, UNS_SUFFIX_VRT).c_str());
  return 0;
}

void bin_files_remove_stale(const std::string& start)
{
  const names_t where = split_input(start);  // the folder, and the beginning of the names
  const std::string& dir = where.dir;
  const std::string& begin = where.base;
  const std::string host = run_host_name();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, begin.size(), begin) == 0 && stale_staged_file(name, host)) stale.push_back(name);
  }
  ::closedir(d);
  for (const std::string& name : stale) std::remove((dir + "/" + name).c_str());
}

int bin_files_publish(const char* target, const char* staged)
{
  std::remove(uns_path(target, UNS_SUFFIX_RNK).c_str());
  int ok = 1;
  for (const product_t& p : kProducts) {
    const std::string from = uns_path(staged, p.suffix), to = uns_path(target, p.suffix);
    if (!exists(from)) {
      if (p.fe_only && !fe_systems()) continue;
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, from.c_str());
      ok = 0;
      break;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, to.c_str());
      ok = 0;
      break;
    }
  }
  bin_files_remove(staged);
  return ok;
}

int bin_convert_and_partition(int (*convert)(const char* input, const char* output), const char* input,
                              const char* output, long nparts, const char* line)
{
  if (!bin_files_output_folder(output)) return 0;
  const std::string staged = bin_files_staged(output, "part");
  bin_files_remove_stale(output);
  bin_files_remove(staged.c_str());
  if (convert(input, staged.c_str()) != 1 || !bin_reorder_metis(staged.c_str(), nparts, line)) {
    bin_files_remove(staged.c_str());
    return 0;
  }
  return bin_files_publish(output, staged.c_str());
}

char* convert2metis_full(std::uint32_t id, const char* input, const char* name, const char* save_dir,
                         const char* load_dir, int nparts, const char* metis_options, grid_convert_f convert,
                         const char* first, const char* second, grid_signature_f signature, int sections,
                         const char* format)
{
  for (const char* part : {name, first, second}) {
    if (part == first && !first) continue;
    if (part == second && !second) continue;
    if (!convert2metis_valid_component(part)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, part ? part : "", "not a valid name for a grid cache");
      return nullptr;
    }
  }
  const names_t in = split_input(input);
  lookup_t l{&in, save_dir ? save_dir : in.dir, load_dir ? load_dir : in.dir, nparts, name};

  if (g_world_rank != 0) {
    char key[CLUSTER_NAME_SIZE];
    const char* found = cluster_name_get(id, key);
    kavex_assert_msg(found != nullptr, "no grid key was registered for the cluster");
    return result(product(l.save, in, key, nparts, name));
  }

  log_stdout(LOG_RANK_MSTR_NUM, LOG_LEVEL_INF, 159, input);
  char text[UNS_SIGNATURE_SIZE];
  if (!signature(text, input, sections)) return nullptr;
  std::string key = text;
  if (first) key += std::string("$") + first;
  if (second) key += std::string("$$") + second;
  if (key.size() > CONVERT_KEY_MAX) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, input, "grid cache key too long");
    return nullptr;
  }

  // Copies recorded under the signature key itself are still found first.
  std::string found = find_copy(l, key);
  if (!found.empty()) {
    if (!adopt(l, key, found)) return nullptr;
    std::printf("done\n");
    cluster_name_set(id, key.c_str());
    return result(product(l.save, in, key, nparts, name));
  }

  char crc[16];
  uns_signature_string(crc, key.c_str());
  const std::string shortcut = std::string(crc) + "~shortcut-signature";
  std::string uuid = recorded_uuid(l, shortcut, key);
  bool fresh = uuid.empty();
  if (fresh) uuid = new_uuid();

  std::string target = product(l.save, in, uuid, nparts, name);
  found = find_copy(l, uuid);
  if (!found.empty()) {
    if (!adopt(l, uuid, found)) return nullptr;
    if (fresh) append_record(l, shortcut, key + " " + uuid);
  } else {
    log_stdout(LOG_RANK_MSTR_NUM, LOG_LEVEL_INF, 156, format);
    // Sets staged by conversions of this grid that were killed.
    bin_files_remove_stale(l.save + "/" + in.base + "#");
    const std::string staged = bin_files_staged(target, "part");
    bin_files_remove(staged.c_str());
    const bool made = convert(input, staged.c_str(), first, second) == 1 &&
                      bin_reorder_metis(staged.c_str(), nparts, metis_options ? metis_options : "");
    if (!made) {
      bin_files_remove(staged.c_str());
      return nullptr;
    }
    // Another run may have converted the same grid meanwhile: the first
    // recorded key holds, and a copy already complete under it is kept in
    // place of this one.
    const record_lock_t lock(l, shortcut);
    if (fresh) {
      const std::string recorded = recorded_uuid(l, shortcut, key);
      if (!recorded.empty()) {
        uuid = recorded;
        fresh = false;
        target = product(l.save, in, uuid, nparts, name);
      }
    }
    if (bin_files_exist(target.c_str())) {
      bin_files_remove(staged.c_str());
    } else {
      if (!bin_files_publish(target.c_str(), staged.c_str())) return nullptr;
      append_record(l, breadcrumbs_name(l, uuid), target);
    }
    if (fresh) append_record(l, shortcut, key + " " + uuid);
  }
  if (!cluster_name_set(id, uuid.c_str())) return nullptr;
  return result(target);
}
