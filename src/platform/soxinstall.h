#pragma once
// Where the SoX program lives on this system and how this system names audio devices.
#include <string>
#include <vector>

#include "platform/audiodev.h"

namespace platform {

// The SoX program's file name: "sox.exe" on Windows, "sox" elsewhere.
const char* soxProgramName();

// The folders whose sub-folders are searched for SoX installations: the two program
// folders on Windows; none elsewhere.
std::vector<std::string> soxSearchRoots();

// The SoX folder used when neither a setting nor the search gives one: Windows, the
// folder "sox_win" in `appFolder` (not tested for existence); elsewhere, the folder of
// "sox" found on PATH, or empty when there is none.
std::string soxFallbackFolder(const std::string& appFolder);

// Whether a device name can look like a file name (PulseAudio names hold dots), so that a
// spec equal to a device name must count as a device whatever its shape.
enum class DeviceNameShape { Plain, MayLookLikeFile };
DeviceNameShape deviceNameShape();

// What a device of one direction is called where the user chooses one: "WaveIn Device"
// and "WaveOut Device" on Windows, "PulseAudio source" and "PulseAudio sink" elsewhere.
std::string deviceChoiceName(Direction direction);

}  // namespace platform
