#pragma once
// The fakes around a parameter process: an application adjustment that serves a description per four
// version words and records which lookup was asked, and a progress sink that records every notice and
// lets a test await the end notice; the simulation file a vtc import can go back into.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "dtm/vantra/exchange/ParameterProcess.h"
#include "dtm/vantra/support/ApplicationAdjustment.h"

namespace korvel::testing {

class FakeApplicationAdjustment : public CApplicationAdjustment {
 public:
  using Versions = std::tuple<WORD, WORD, WORD, WORD>;
  // The lookups by version: 1 device description, 2 firmware data, 3 documentation.
  void Serve(int lookup, Versions versions, std::string description) { served_[{lookup, versions}] = description; }
  const std::vector<int>& Asked() const { return asked_; }

  bool ReadDeviceDescription(WORD s, WORD h, WORD n, WORD v, CFile& sink) override {
    return Lookup(1, {s, h, n, v}, sink);
  }
  bool ReadFirmwareData(WORD s, WORD h, WORD n, WORD v, CFile& sink) override { return Lookup(2, {s, h, n, v}, sink); }
  bool ReadDocumentation(WORD s, WORD h, WORD n, WORD v, CFile& sink) override { return Lookup(3, {s, h, n, v}, sink); }

 private:
  bool Lookup(int lookup, Versions versions, CFile& sink);

  std::map<std::pair<int, Versions>, std::string> served_;
  std::vector<int> asked_;
};

// An export or import that is never started, for a device or an exception under test.
template <class Base>
class StubFileProcess : public Base {
 public:
  int SetParameterDevice(CParameterDevice*) override { return 1; }
  int GetFileFormat(CStdStr<WCHAR>&, CStdStr<WCHAR>&) override { return 0; }
};

// One notice of a process.
struct Notice {
  enum Kind { Start, End, Text, Progress, Message } kind;
  unsigned a = 0;
  unsigned b = 0;
  bool operator==(const Notice&) const = default;
};

class RecordingCallback : public CParameterExportImportCallback {
 public:
  int NotifyStart() override { return Add({Notice::Start}); }
  int NotifyEnd(int result, int stopped) override {
    return Add({Notice::End, static_cast<unsigned>(result), static_cast<unsigned>(stopped)});
  }
  int NotifyProcessText(unsigned id) override { return Add({Notice::Text, id}); }
  int NotifyProgress(unsigned perMille) override { return Add({Notice::Progress, perMille}); }
  int NotifyMessage(unsigned id) override { return Add({Notice::Message, id}); }

  std::vector<Notice> Notices() const;
  std::vector<unsigned> Progress() const;
  // Waits until the end notice has come and returns it.
  Notice AwaitEnd();
  // Runs `step` on the notifying thread at the first notice of `kind` (once), before it is recorded.
  void OnFirst(Notice::Kind kind, std::function<void()> step);

 private:
  int Add(Notice notice);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Notice> notices_;
  std::map<Notice::Kind, std::function<void()>> hooks_;
};

}  // namespace korvel::testing
