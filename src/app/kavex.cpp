#include "app/main.h"

int main(int argc, char** argv)
{
  const main_ops_t ops = main_ops_default();
  return kavex_main(argc, argv, &ops);
}
