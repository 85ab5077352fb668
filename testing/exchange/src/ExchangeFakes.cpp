#include "testing/exchange/ExchangeFakes.h"

#include "platform/archive/archive.h"

namespace korvel::testing {

bool FakeApplicationAdjustment::Lookup(int lookup, Versions versions, CFile& sink) {
  asked_.push_back(lookup);
  const auto found = served_.find({lookup, versions});
  if (found == served_.end()) return false;
  sink.Write(found->second.data(), static_cast<UINT>(found->second.size()));
  return true;
}

int RecordingCallback::Add(Notice notice) {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = hooks_.find(notice.kind);
    if (found != hooks_.end()) {
      hook = std::move(found->second);
      hooks_.erase(found);
    }
  }
  if (hook) hook();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back(notice);
  }
  changed_.notify_all();
  return 1;
}

void RecordingCallback::OnFirst(Notice::Kind kind, std::function<void()> step) {
  std::lock_guard<std::mutex> lock(mutex_);
  hooks_[kind] = std::move(step);
}

std::vector<Notice> RecordingCallback::Notices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notices_;
}

std::vector<unsigned> RecordingCallback::Progress() const {
  std::vector<unsigned> values;
  for (const Notice& n : Notices()) {
    if (n.kind == Notice::Progress) values.push_back(n.a);
  }
  return values;
}

Notice RecordingCallback::AwaitEnd() {
  std::unique_lock<std::mutex> lock(mutex_);
  Notice end{Notice::End};
  changed_.wait(lock, [&] {
    for (const Notice& n : notices_) {
      if (n.kind == Notice::End) {
        end = n;
        return true;
      }
    }
    return false;
  });
  return end;
}

}  // namespace korvel::testing
