#pragma once
// What another thread hands to the user-interface thread through Qt's event queue (a posted message, a call
// queued with QMetaObject::invokeMethod) is ordered by Qt's own locks, which ThreadSanitizer does not see: Qt
// is not built with it, so every such hand-over would look like a race. These marks tell the sanitizer the
// order Qt keeps (the thread that hands an object over marks it after its last write, the thread that takes
// it over before its first read); without the sanitizer they do nothing.
#include <utility>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVEL_UI_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KORVEL_UI_THREAD_SANITIZER 1
#endif

#ifdef KORVEL_UI_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace korvel::ui {

inline void MarkHandedOver([[maybe_unused]] const void* object) {
#ifdef KORVEL_UI_THREAD_SANITIZER
  __tsan_release(const_cast<void*>(object));
#endif
}

inline void MarkTakenOver([[maybe_unused]] const void* object) {
#ifdef KORVEL_UI_THREAD_SANITIZER
  __tsan_acquire(const_cast<void*>(object));
#endif
}

// A call for QMetaObject::invokeMethod that hands its captures over with it: Qt moves it into its call
// object on the calling thread, runs it on the receiver's thread and destroys it on whichever thread lets
// go of the call object last.
template <class Call>
class HandedOverCall {
 public:
  explicit HandedOverCall(Call call) : m_call(std::move(call)) { MarkHandedOver(this); }
  HandedOverCall(HandedOverCall&& other) noexcept : m_call(std::move(other.m_call)) { MarkHandedOver(this); }
  HandedOverCall(const HandedOverCall&) = delete;
  HandedOverCall& operator=(const HandedOverCall&) = delete;
  HandedOverCall& operator=(HandedOverCall&&) = delete;
  ~HandedOverCall() { MarkTakenOver(this); }

  void operator()() {
    MarkTakenOver(this);
    m_call();
    MarkHandedOver(this);
  }

 private:
  Call m_call;
};

}  // namespace korvel::ui
