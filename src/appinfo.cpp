#include "appinfo.h"

namespace ondix {
const char* const kDescription =
    "Ondix manages audio repeaters: SoX processes and the Audio Repeater windows of\n"
    "Virtual Audio Cable, carrying sound from one device or file to another.";
}  // namespace ondix
