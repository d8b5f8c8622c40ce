// Every test binary registers the subsystems' lists as the program does at
// start-up, so that global_init and global_free set up and release them all.
#include "app/app_register.h"

namespace {

const bool g_registered = [] {
  app_register_subsystems();
  return true;
}();

}  // namespace
