#pragma once
// The word SoX takes after "-t" for this system's audio devices, and the device names
// that look like file names.
#include <string_view>

namespace ondix {

// "waveaudio" on Windows, "pulseaudio" elsewhere.
const char* soxDeviceType();

// Whether a name shaped like a file names a device all the same when no file of that name
// exists: on Linux a PulseAudio monitor source ("<sink>.monitor"); never on Windows.
bool namesDeviceByShape(std::string_view name);

}  // namespace ondix
