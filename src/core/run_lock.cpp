#include "core/run_lock.h"

#include <fcntl.h>
#include <mpi.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/file.h"
#include "core/log.h"
#include "core/parallel.h"

namespace {

constexpr int kClaimSize = 512;

// The lock file this rank created and the claim it holds.
struct held_lock_t {
  std::string path;
  std::string claim;
};
std::vector<held_lock_t> g_held;

// The claim in a lock file; empty when there is none.
std::string claim_in(const std::string& path)
{
  std::string text;
  if (!file_read_whole(path.c_str(), &text)) return {};
  return text;
}

// Writes the claim into a new file; 1 when it is whole on disk.
int write_claim(const std::string& path, const std::string& claim)
{
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  const bool written = ::write(fd, claim.data(), claim.size()) == static_cast<ssize_t>(claim.size());
  if (::close(fd) == 0 && written) return 1;
  ::unlink(path.c_str());
  errno = EIO;
  return 0;
}

// A claim written beside the lock, then put in place (by a link or a rename).
template <typename Place>
int place_claim(const std::string& path, const std::string& claim, Place&& place)
{
  const std::string scratch = path + "." + std::to_string(::getpid());
  ::unlink(scratch.c_str());
  if (!write_claim(scratch, claim)) return 0;
  const int placed = place(scratch.c_str(), path.c_str()) == 0;
  const int why = errno;
  ::unlink(scratch.c_str());
  errno = why;
  return placed;
}

bool link_unsupported(int why) { return why == EPERM || why == ENOTSUP || why == EOPNOTSUPP || why == ENOSYS; }

// Creates the lock with the claim; 1 when this call created it. The claim
// appears whole or not at all (a link of a written file), so a lock that is
// empty or cut short is never one a running process is still writing; where
// the folder takes no links, the lock is written in place.
int create_lock(const std::string& path, const std::string& claim)
{
  if (place_claim(path, claim, ::link)) return 1;
  if (!link_unsupported(errno)) return 0;
  return write_claim(path, claim);
}

enum class holder_e { live, gone, broken };

// The pid and host of a claim "<pid> <host>\n", read into pid and host as far
// as they go; true when both were read. The host is read whole, whatever its
// length: a foreign or damaged claim may hold a longer word than any host
// name.
bool claim_fields(const std::string& claim, long* pid, std::string* host)
{
  std::istringstream fields(claim);
  return static_cast<bool>(fields >> *pid >> *host);
}

// Who holds a claim: gone for a process that no longer runs on this host,
// broken for a claim that reads as no process at all (empty, cut short,
// damaged, or a file that cannot be read).
holder_e holder_of(const std::string& claim)
{
  long pid = 0;
  std::string host;
  if (claim.empty() || claim.back() != '\n' || !claim_fields(claim, &pid, &host) || pid <= 0) return holder_e::broken;
  return run_host_name() == host && run_process_gone(pid) ? holder_e::gone : holder_e::live;
}

// Puts the claim in place of a stale lock: written beside it, then renamed over it.
void take_over(const std::string& path, const std::string& claim)
{
  place_claim(path, claim, [](const char* from, const char* to) { return std::rename(from, to); });
}

// This rank's view of the lock: 1 when it holds the claim (created here,
// taken over, or the file another rank made on a shared folder), else the
// claim it found in the way (or empty when the file cannot be made).
int claim_lock(const std::string& path, const std::string& claim, bool may_take_over, std::string* other)
{
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (create_lock(path, claim)) {
      g_held.push_back({path, claim});
      return 1;
    }
    if (errno != EEXIST) {
      other->clear();
      return 0;
    }
    const std::string found = claim_in(path);
    if (found == claim) return 1;
    // A broken claim is no other run's on any rank's view of the folder;
    // only world rank 0 takes over the lock of a process that is gone.
    const holder_e holder = holder_of(found);
    if (holder == holder_e::live || (holder == holder_e::gone && !may_take_over)) {
      *other = found;
      return 0;
    }
    take_over(path, claim);
    // Whoever renamed last holds it; read back which run that was.
    if (claim_in(path) == claim) {
      g_held.push_back({path, claim});
      return 1;
    }
  }
  *other = claim_in(path);
  return 0;
}

void refuse(const std::string& path, const std::string& other)
{
  if (other.empty()) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path.c_str());
    return;
  }
  long pid = 0;
  std::string host = "?";
  (void)claim_fields(other, &pid, &host);
  const std::string why = "the save folder " + file_folder_of(path) + " is used by another run (process " +
                          std::to_string(pid) + " on " + host + " holds " + path + "; remove it if that run has ended)";
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, "-save.path", why.c_str());
}

}  // namespace

std::string run_host_name()
{
  char host[HOST_NAME_MAX + 1] = "";
  if (::gethostname(host, sizeof host) != 0) return "localhost";
  host[HOST_NAME_MAX] = '\0';
  return host;
}

bool run_process_gone(long pid)
{
  return pid > 0 && pid <= INT_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string run_lock_name(const char* prefix) { return std::string(prefix ? prefix : "") + "kavex.lock"; }

int run_lock_take(const char* prefix)
{
  const std::string path = run_lock_name(prefix);
  char claim[kClaimSize] = "";
  std::string other;
  int ok = 1;
  // World rank 0 claims first, so that a stale lock is taken over by one
  // process of the run; the others then see its claim or make their own.
  if (g_world_rank == 0) {
    std::snprintf(claim, sizeof claim, "%ld %s\n", static_cast<long>(::getpid()), run_host_name().c_str());
    ok = claim_lock(path, claim, true, &other);
  }
  if (MPI_Bcast(claim, kClaimSize, MPI_CHAR, 0, MPI_COMM_WORLD) != MPI_SUCCESS ||
      MPI_Bcast(&ok, 1, MPI_INT, 0, MPI_COMM_WORLD) != MPI_SUCCESS) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "MPI_Bcast");
    run_lock_release();
    return 0;
  }
  if (!ok && g_world_rank == 0) refuse(path, other);
  if (ok && g_world_rank != 0) {
    claim[kClaimSize - 1] = '\0';
    ok = claim_lock(path, claim, false, &other);
    if (!ok) refuse(path, other);
  }
  if (!mpi_and_reduce(PARALLEL_ALL, ok)) {
    run_lock_release();
    return 0;
  }
  return 1;
}

void run_lock_release()
{
  for (const held_lock_t& held : g_held)
    if (claim_in(held.path) == held.claim) ::unlink(held.path.c_str());
  g_held.clear();
}
