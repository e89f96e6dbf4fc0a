#pragma once
// The word SoX takes after "-t" for this system's audio devices, the device names that
// look like file names, and what a SoX process's device streams are told through its
// environment.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondix {

// "waveaudio" on Windows, "pulseaudio" elsewhere.
const char* soxDeviceType();

// Whether a name shaped like a file names a device all the same when no file of that name
// exists: on Linux a PulseAudio monitor source ("<sink>.monitor"); never on Windows.
bool namesDeviceByShape(std::string_view name);

// What the sound server shows and remembers of one repeater's streams.
struct StreamIdentity {
  std::string title;  // shown as the streams' application name
  std::string id;     // the key under which the server's stream memory keeps a volume
};

// The variables to set in a SoX process's environment so that its device streams carry
// this identity and aim at `latencyMs` of latency (0: the sound library's own buffering).
// On Linux PulseAudio's PULSE_PROP (application.id), PULSE_PROP_OVERRIDE
// (application.name and media.name, which SoX names itself otherwise) and
// PULSE_LATENCY_MSEC, and with an aim SOX_OPTS, our `--buffer` of about a twentieth of
// the aim (at 48 kHz stereo; 512 to 8192 bytes) before the options SOX_OPTS held: SoX's
// default block of 8192 bytes runs the stream dry at short aims, and a --buffer of
// the user's own (there or on the command line) still wins. None on Windows.
std::vector<std::pair<std::string, std::string>> soxStreamEnvironment(
    const StreamIdentity& identity, int latencyMs);

}  // namespace ondix
