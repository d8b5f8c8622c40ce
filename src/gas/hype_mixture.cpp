/*
 * Keeps the one pointer through which tables reach the mixture.
 */
#include "gas/hype_mixture.h"

namespace {
const hype_mixture_ops_t* g_ops = nullptr;
}

void hype_mixture_install(const hype_mixture_ops_t* ops) { g_ops = ops; }
const hype_mixture_ops_t* hype_mixture_ops() { return g_ops; }
