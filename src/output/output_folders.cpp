#include "output/output_folders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/global.h"
#include "core/log.h"
#include "core/log_monitor.h"
#include "core/parallel.h"
#include "output/pcd.h"
#include "output/plot.h"
#include "output/table.h"

namespace {

// 1 when the folder of path takes new files, else message 14 with path.
int check_file(const std::string& path)
{
  if (file_folder_error(file_folder_of(path).c_str()) == 0) return 1;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path.c_str());
  return 0;
}

// A log is appended to under its own name: only a regular file there is
// taken, never a link, a folder or a FIFO (whose open would wait for a
// reader).
int check_log(const std::string& path)
{
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return check_file(path);
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path.c_str());
  return 0;
}

int check_plot(const plot_t& plot)
{
  const int error = file_folder_error(file_folder_of(plot.prefix).c_str());
  if (error == 0) return 1;
  if (plot.format == PLOT_FORMAT_CGNS)
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 44, plot.prefix.c_str(), std::strerror(error), "");
  else
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, plot.prefix.c_str());
  return 0;
}

// The files world rank 0 writes alone.
int check_master_files()
{
  int ok = 1;
  for (std::uint32_t i = 0; i < table_count(); ++i) ok = check_file(table_file_name(*table_get(i), 0)) && ok;
  for (std::uint32_t i = 0; i < pcd_count(); ++i) ok = check_file(pcd_file_name(*pcd_get(i), global_save_path())) && ok;
  for (std::uint32_t i = 0; i < log_count(); ++i) {
    char* path = log_file_path(log_get(i));  // none for the terminal's logs
    if (path) ok = check_log(path) && ok;
    std::free(path);
  }
  return ok;
}

}  // namespace

int output_check_folders()
{
  int ok = 1;
  for (std::uint32_t i = 0; i < plot_count(); ++i) ok = check_plot(*plot_get(i)) && ok;
  if (g_world_rank == 0) ok = check_master_files() && ok;
  return mpi_and_reduce(PARALLEL_ALL, ok);
}
