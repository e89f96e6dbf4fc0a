// Device changes from the PulseAudio server: one connection of our own, subscribed to
// sink and source events; a new or removed device wakes the waiter at once. While the
// server cannot be reached, a poll reports a possible change every two seconds and the
// connection is tried again every five.
#include <poll.h>

#include <algorithm>
#include <optional>

#include "platform/devicewatch.h"
#include "platform/pulseclient-posix.h"
#include "platform/stoprequest.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::seconds(2);
constexpr auto kReconnectInterval = std::chrono::seconds(5);
// The longest single wait, so that a stop request is seen soon even when the signal
// arrived just before the wait began.
constexpr auto kSlice = std::chrono::milliseconds(250);

class PulseDeviceWatch : public DeviceWatch {
 public:
  explicit PulseDeviceWatch(const PulseApi* pa) : pa_(pa) {
    if (pa_) loop_ = pa_->mainloop_new();
    connect();
    // A local server answers within milliseconds: settle, so that notice() is meaningful.
    auto until = Clock::now() + std::chrono::seconds(1);
    while (context_ && !subscribed_ && Clock::now() < until) run(std::chrono::milliseconds(100));
  }
  ~PulseDeviceWatch() override {
    drop();
    if (loop_) pa_->mainloop_free(loop_);
  }

  DeviceWake wait(std::chrono::milliseconds most) override {
    auto deadline = Clock::now() + most;
    for (;;) {
      if (stopRequested()) return DeviceWake::Stop;
      if (changed_) {
        changed_ = false;
        return DeviceWake::Changed;
      }
      auto now = Clock::now();
      if (!ready()) {
        if (now >= nextReconnect_) {
          connect();
          continue;
        }
        if (now >= nextPollChange_) {
          nextPollChange_ = now + kPollInterval;
          return DeviceWake::Changed;
        }
      }
      if (now >= deadline) return DeviceWake::Timeout;
      auto slice = std::min<Clock::duration>({deadline - now, kSlice});
      if (!ready()) slice = std::min<Clock::duration>({slice, nextPollChange_ - now});
      run(std::chrono::duration_cast<std::chrono::microseconds>(slice));
    }
  }

  DeviceNotice notice() const override {
    return subscribed_ ? DeviceNotice::Notifications : DeviceNotice::Polling;
  }

 private:
  static void onEvent(pa_context*, pa_subscription_event_type_t t, uint32_t, void* self) {
    auto type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // Volume and port changes arrive as "change" events: only arrivals and removals count.
    if (type == PA_SUBSCRIPTION_EVENT_NEW || type == PA_SUBSCRIPTION_EVENT_REMOVE)
      static_cast<PulseDeviceWatch*>(self)->changed_ = true;
  }
  static void onState(pa_context* c, void* self) {
    auto* w = static_cast<PulseDeviceWatch*>(self);
    pa_context_state_t s = w->pa_->context_get_state(c);
    if (s == PA_CONTEXT_READY && !w->subscribed_) {
      pa_operation* op =
          w->pa_->context_subscribe(c,
                                    static_cast<pa_subscription_mask_t>(
                                        PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE),
                                    nullptr, nullptr);
      if (op) w->pa_->operation_unref(op);
      w->subscribed_ = true;
      // Devices may have come or gone while nobody listened.
      w->changed_ = true;
    } else if (!PA_CONTEXT_IS_GOOD(s)) {
      w->failed_ = true;
    }
  }

  bool ready() const { return context_ && subscribed_ && !failed_; }

  // Runs the main loop for at most `slice` (events are handled in the callbacks).
  void run(std::chrono::microseconds slice) {
    if (!loop_ || !context_) {
      poll(nullptr, 0, static_cast<int>(slice.count() / 1000));
      return;
    }
    if (pa_->mainloop_prepare(loop_, static_cast<int>(slice.count())) < 0) return;
    pa_->mainloop_poll(loop_);
    pa_->mainloop_dispatch(loop_);
    if (failed_) {
      bool wasSubscribed = subscribed_;
      drop();
      nextReconnect_ = Clock::now() + kReconnectInterval;
      nextPollChange_ = Clock::now();
      if (wasSubscribed) changed_ = true;  // the server went away with its devices
    }
  }

  void connect() {
    drop();
    nextReconnect_ = Clock::now() + kReconnectInterval;
    if (!loop_) return;
    context_ = pa_->context_new(pa_->mainloop_get_api(loop_), "Ondix watch");
    if (!context_) return;
    pa_->context_set_state_callback(context_, onState, this);
    pa_->context_set_subscribe_callback(context_, onEvent, this);
    if (pa_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) drop();
  }

  void drop() {
    if (context_) {
      pa_->context_set_state_callback(context_, nullptr, nullptr);
      pa_->context_set_subscribe_callback(context_, nullptr, nullptr);
      pa_->context_disconnect(context_);
      pa_->context_unref(context_);
    }
    context_ = nullptr;
    subscribed_ = false;
    failed_ = false;
  }

  const PulseApi* pa_;
  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool subscribed_ = false;
  bool failed_ = false;
  bool changed_ = false;
  Clock::time_point nextReconnect_ = Clock::now();
  Clock::time_point nextPollChange_ = Clock::now();
};

}  // namespace

std::unique_ptr<DeviceWatch> DeviceWatch::create() {
  return std::make_unique<PulseDeviceWatch>(pulseApi());
}

}  // namespace platform
