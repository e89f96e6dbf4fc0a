#pragma once
// Short ("special") device names of the cable and mapper devices, shared by every
// repeater kind.
#include <optional>
#include <string>
#include <string_view>

namespace ondix {

// Forward turns a short name (l1, mapper, ...) into a full device name; Reverse shortens
// a full device name.
enum class Direction { Forward, Reverse };

// How the cables' short names read forward: lN, mN, sN as the cables' line, mic and
// S/PDIF devices, or lN, mN, sN, vN all as "Virtual Cable N" (Kernel Streaming).
enum class CableNaming { Lines, VirtualCables };

// Translates between short and full device names. Forward: lN, mN, sN (any case, digits
// read as a number) give the Virtual Audio Cable line, mic and S/PDIF names, and with
// VirtualCables each of lN, mN, sN, vN gives "Virtual Cable N"; "mapper" in any case gives
// "Microsoft Sound Mapper". Reverse: the exact full names give their short names
// (`naming` unused). Anything else comes back unchanged.
std::string translateSpecialDeviceNames(std::string_view spec,
                                        Direction direction = Direction::Forward,
                                        CableNaming naming = CableNaming::Lines);

}  // namespace ondix
