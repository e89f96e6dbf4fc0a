// The Windows build has no sound server loopback: every call says so.
#include "failures/failures.h"
#include "loop/loopserver.h"

namespace ondix {

namespace {

[[noreturn]] void unavailable() {
  throw failures::UnsupportedError("Loop repeaters are not available on this system");
}

}  // namespace

std::vector<LoopModule> listLoopModules() { return {}; }
std::uint32_t loadLoopModule(const LoopSettings&) { unavailable(); }
void unloadLoopModule(std::uint32_t) { unavailable(); }
void setLoopSound(std::uint32_t, LoopSound) { unavailable(); }

}  // namespace ondix
