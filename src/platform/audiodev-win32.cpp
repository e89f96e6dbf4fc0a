// Audio devices from the Windows multimedia library: the wave devices by ID, the wave
// mapper (ID -1) first, each with its endpoint id (winmm's function instance id) and, from
// the MMDevice API's endpoint of that id, its whole friendly name.
#include <windows.h>
// Each after the ones it builds on:
#include <mmsystem.h>
//
#include <mmddk.h>
//
#include <mmdeviceapi.h>
// The property key is defined here, not taken from a library.
#include <initguid.h>
//
#include <functiondiscoverykeys_devpkey.h>

#include <map>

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

// The endpoint id winmm gives wave device `id` through `message` (waveOutMessage or
// waveInMessage); empty where the driver tells none (the wave mapper).
template <typename Handle, typename Message>
std::string endpointIdOf(int id, Message message) {
  auto handle = reinterpret_cast<Handle>(static_cast<UINT_PTR>(id));
  ULONG size = 0;
  if (message(handle, DRV_QUERYFUNCTIONINSTANCEIDSIZE, reinterpret_cast<DWORD_PTR>(&size), 0) !=
          MMSYSERR_NOERROR ||
      size < sizeof(wchar_t))
    return {};
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (message(handle, DRV_QUERYFUNCTIONINSTANCEID, reinterpret_cast<DWORD_PTR>(text.data()),
              size) != MMSYSERR_NOERROR)
    return {};
  return fromWide(std::wstring_view(text).substr(0, text.find(L'\0')));
}

// COM for this thread while it lives; a thread that has it already keeps it as it is.
class ComUse {
 public:
  ComUse() : owned_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComUse() {
    if (owned_) CoUninitialize();
  }
  ComUse(const ComUse&) = delete;
  ComUse& operator=(const ComUse&) = delete;

 private:
  bool owned_;
};

// Releases a COM interface when it goes.
template <typename T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
};

// The friendly name of an endpoint's property store; empty when it has none.
std::string friendlyNameOf(IMMDevice* device) {
  Held<IPropertyStore> store;
  if (FAILED(device->OpenPropertyStore(STGM_READ, &store.p))) return {};
  PROPVARIANT value;
  PropVariantInit(&value);
  std::string name;
  if (SUCCEEDED(store.p->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR &&
      value.pwszVal)
    name = fromWide(value.pwszVal);
  PropVariantClear(&value);
  return name;
}

// The friendly names of the active endpoints of one direction by endpoint id; none where
// the MMDevice API cannot be had (the names stay winmm's then).
std::map<std::string, std::string> friendlyNames(Direction direction) {
  std::map<std::string, std::string> names;
  ComUse com;
  Held<IMMDeviceEnumerator> enumerator;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                              __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void**>(&enumerator.p))))
    return names;
  Held<IMMDeviceCollection> endpoints;
  if (FAILED(enumerator.p->EnumAudioEndpoints(direction == Direction::Input ? eCapture : eRender,
                                              DEVICE_STATE_ACTIVE, &endpoints.p)))
    return names;
  UINT count = 0;
  endpoints.p->GetCount(&count);
  for (UINT i = 0; i < count; ++i) {
    Held<IMMDevice> device;
    LPWSTR id = nullptr;
    if (FAILED(endpoints.p->Item(i, &device.p)) || FAILED(device.p->GetId(&id))) continue;
    names[fromWide(id)] = friendlyNameOf(device.p);
    CoTaskMemFree(id);
  }
  return names;
}

template <typename Caps, typename Handle, typename GetCaps, typename Message>
std::vector<AudioDevice> waveDevices(UINT count, GetCaps getCaps, Message message) {
  std::vector<AudioDevice> devices;
  for (int id = -1; id < static_cast<int>(count); ++id) {
    Caps caps = {};
    if (getCaps(static_cast<UINT_PTR>(id), &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    AudioDevice device{nameOf(caps), {}};
    if (std::string endpoint = endpointIdOf<Handle>(id, message); !endpoint.empty())
      device.properties.emplace_back(kEndpointIdProperty, endpoint);
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace

std::vector<AudioDevice> audioDevices(Direction direction) {
  std::vector<AudioDevice> devices =
      direction == Direction::Input
          ? waveDevices<WAVEINCAPSW, HWAVEIN>(waveInGetNumDevs(), waveInGetDevCapsW, waveInMessage)
          : waveDevices<WAVEOUTCAPSW, HWAVEOUT>(waveOutGetNumDevs(), waveOutGetDevCapsW,
                                                waveOutMessage);
  std::map<std::string, std::string> names = friendlyNames(direction);
  for (AudioDevice& device : devices)
    for (const auto& [key, id] : device.properties)
      if (auto it = names.find(id); it != names.end() && it->second != device.name)
        device.fullName = it->second;
  return devices;
}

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

DeviceNameShape deviceNameShape() { return DeviceNameShape::Plain; }

std::string deviceChoiceName(Direction direction) {
  return direction == Direction::Input ? "WaveIn Device" : "WaveOut Device";
}

}  // namespace platform
