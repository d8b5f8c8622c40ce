/*
 * Printing reports success without output; start-up and shutdown clear the condition list.
 */
#include "bc/pending.h"

int bc_print(std::FILE*) { return 1; }

int bc_init()
{
  bc_list_clear();
  return 1;
}
void bc_free() { bc_list_clear(); }
