// Audio devices from the Windows multimedia library: the wave devices by ID, the wave
// mapper (ID -1) first.
#include <windows.h>
// After windows.h, which it builds on:
#include <mmsystem.h>

#include "platform/audiodev.h"
#include "platform/utf16.h"

namespace platform {

namespace {

// The name in a capability record: at most MAXPNAMELEN - 1 characters, ended by a zero.
template <typename Caps>
std::string nameOf(const Caps& caps) {
  std::wstring_view name(caps.szPname, MAXPNAMELEN);
  return fromWide(name.substr(0, name.find(L'\0')));
}

}  // namespace

std::vector<std::string> audioDeviceNames(Direction direction) {
  std::vector<std::string> names;
  if (direction == Direction::Input) {
    int count = static_cast<int>(waveInGetNumDevs());
    for (int id = -1; id < count; ++id) {
      WAVEINCAPSW caps = {};
      if (waveInGetDevCapsW(static_cast<UINT_PTR>(id), &caps, sizeof caps) == MMSYSERR_NOERROR)
        names.push_back(nameOf(caps));
    }
  } else {
    int count = static_cast<int>(waveOutGetNumDevs());
    for (int id = -1; id < count; ++id) {
      WAVEOUTCAPSW caps = {};
      if (waveOutGetDevCapsW(static_cast<UINT_PTR>(id), &caps, sizeof caps) == MMSYSERR_NOERROR)
        names.push_back(nameOf(caps));
    }
  }
  return names;
}

std::vector<AudioDevice> audioDevices(Direction direction) {
  std::vector<AudioDevice> devices;
  for (std::string& name : audioDeviceNames(direction)) devices.push_back({std::move(name), {}});
  return devices;
}

DeviceNameShape deviceNameShape() { return DeviceNameShape::Plain; }

std::string deviceChoiceName(Direction direction) {
  return direction == Direction::Input ? "WaveIn Device" : "WaveOut Device";
}

}  // namespace platform
