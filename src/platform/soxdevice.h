#pragma once
// The word SoX takes after "-t" for this system's audio devices.

namespace platform {

// "waveaudio" on Windows, "pulseaudio" elsewhere.
const char* soxDeviceType();

}  // namespace platform
