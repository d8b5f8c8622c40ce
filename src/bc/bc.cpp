/*
 * Prints the registered boundary conditions on the master rank and edits the kind bits held in the
 * first three bytes of a flag word. Set-up and release both empty the registry together with the
 * memory of reported warnings; that memory is indexed by condition number, so it must not outlive
 * the list it refers to. Merging and clearing go through one load and store pair, and the store
 * alone protects the bits that are not kind bits.
 */
#include "bc/bc.h"

#include <string>

#include "bc/bc_faces.h"
#include "chemistry/mcg.h"
#include "core/log.h"

namespace {

void print_value(std::FILE* stream, const char* label, const bc_value_t& v, double scale = 1.0)
{
  // The scale changes only the printed number: an intensity of 0.05 with scale 100 shows as 5, and
  // the condition keeps 0.05.
  if (v.given == 1) log_fprintf_local(stream, LOG_LEVEL_INF, 119, label, v.value * scale);
}

void print_composition(std::FILE* stream, const bc_param_t& p)
{
  if (p.species_given != 1) return;
  log_fprintf_local(stream, LOG_LEVEL_INF, 118, "species mass fraction:");
  const mcg_t* gas = mcg_get(0);
  if (!gas) return;
  for (std::uint32_t s = 0; s < gas->ns && s < BC_SPECIES_MAX; ++s) {
    const std::string label = std::string("cY(") + gas->species[s].name + ")";
    log_fprintf_local(stream, LOG_LEVEL_INF, 119, label.c_str(), p.Y[s]);
  }
}

// Little-endian bytes of a flag word, as the flag arrays store them.
std::uint64_t load(const std::uint8_t* f)
{
  return std::uint64_t{f[0]} | std::uint64_t{f[1]} << 8 | std::uint64_t{f[2]} << 16;
}
void store(std::uint8_t* f, std::uint64_t bits)
{
  f[0] = static_cast<std::uint8_t>(bits);
  f[1] = static_cast<std::uint8_t>(bits >> 8);
  // The top two bits of byte 2 are not kind bits, so they come from the destination: f[2] = 0xC5
  // with new bits 0x02 becomes 0xC2. load reads all 24 bits, and this mask is what drops bits 22
  // and 23 of a merge source.
  f[2] = static_cast<std::uint8_t>((f[2] & 0xC0) | ((bits >> 16) & 0x3F));
}

}  // namespace

int bc_init()
{
  bc_list_clear();
  bc_warnings_reset();
  return 1;
}

void bc_free()
{
  bc_list_clear();
  bc_warnings_reset();
}

const char* bc_type_name(std::int32_t type)
{
  const bc_kind_row_t* kind = bc_kind_of(type);
  return kind ? kind->name : nullptr;
}

int bc_print(std::FILE* stream)
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_section(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, "Boundary Conditions");
  for (std::uint32_t k = 0; k < bc_count(); ++k) {
    const bc_t& bc = *bc_get(k);
    if (const char* type = bc_type_name(bc.type))
      log_fprintf_local(stream, LOG_LEVEL_INF, 117, static_cast<long>(k + 1), bc.name, static_cast<long>(bc.id), type);
    if (bc.wall_distance == 1) log_fprintf_local(stream, LOG_LEVEL_INF, 118, "wall distance");
    const bc_param_t& p = bc.param;
    print_value(stream, "p", p.p);
    print_value(stream, "T", p.T);
    print_value(stream, "Mach", p.mach);
    print_value(stream, "velocity.magnitude", p.velocity_magnitude);
    print_value(stream, "u", p.u);
    print_value(stream, "v", p.v);
    print_value(stream, "w", p.w);
    print_value(stream, "alpha", p.alpha);
    print_value(stream, "beta", p.beta);
    print_value(stream, "trb.intensity [%]", p.trb_intensity, 100.0);
    print_value(stream, "trb.mt", p.trb_mt);
    print_composition(stream, p);
  }
  std::fflush(stream);
  return 1;
}

void bc_flags_merge(std::uint8_t* dst, const std::uint8_t* src) { store(dst, load(dst) | load(src)); }

void bc_flags_clear(std::uint8_t* flags) { store(flags, 0); }
