// A shared library that is no plug-in: it has no entry point.
extern "C" __attribute__((visibility("default"))) int kavex_test_not_a_plugin() { return 1; }
