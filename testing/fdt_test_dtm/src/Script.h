#pragma once
// The script and the record of one test object (and of the channels of a test DTM, which share their DTM's).
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

namespace fdt_test {

using korvel::com::BstrText;
using korvel::com::NewBstr;
inline std::u16string Number(long long value) {
  const std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}

class ScriptState {
 public:
  LONG Answer(const std::u16string& name, LONG unset = 1) {
    std::lock_guard guard(mutex_);
    const auto found = answers_.find(name);
    return found == answers_.end() ? unset : found->second;
  }
  bool HasAnswer(const std::u16string& name) {
    std::lock_guard guard(mutex_);
    return answers_.count(name) != 0;
  }
  void SetAnswer(const std::u16string& name, LONG value) {
    std::lock_guard guard(mutex_);
    answers_[name] = value;
  }
  bool Text(const std::u16string& name, std::u16string& text) {
    std::lock_guard guard(mutex_);
    const auto found = texts_.find(name);
    if (found == texts_.end()) return false;
    text = found->second;
    return true;
  }
  void SetText(const std::u16string& name, const std::u16string& text) {
    std::lock_guard guard(mutex_);
    texts_[name] = text;
  }
  void Log(const std::u16string& line) {
    std::lock_guard guard(mutex_);
    log_ += line + u"\n";
  }
  std::u16string GetLog() {
    std::lock_guard guard(mutex_);
    return log_;
  }
  void ClearLog() {
    std::lock_guard guard(mutex_);
    log_.clear();
  }

  // Takes every answer and text of `other` whose name starts with `prefix`, without the prefix.
  void CopyFrom(ScriptState& other, const std::u16string& prefix) {
    std::map<std::u16string, LONG> answers;
    std::map<std::u16string, std::u16string> texts;
    {
      std::lock_guard guard(other.mutex_);
      answers = other.answers_;
      texts = other.texts_;
    }
    std::lock_guard guard(mutex_);
    for (const auto& [name, value] : answers) {
      if (name.rfind(prefix, 0) == 0) answers_[name.substr(prefix.size())] = value;
    }
    for (const auto& [name, value] : texts) {
      if (name.rfind(prefix, 0) == 0) texts_[name.substr(prefix.size())] = value;
    }
  }
  // Forgets every answer and text.
  void Reset() {
    std::lock_guard guard(mutex_);
    answers_.clear();
    texts_.clear();
    log_.clear();
  }

  // The answer of a VARIANT_BOOL call: -1 fails the call.
  HRESULT Reply(const std::u16string& name, VARIANT_BOOL* result, LONG unset = 1) {
    const LONG answer = Answer(name, unset);
    if (answer == -1) return E_FAIL;
    if (result) *result = answer != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // The answer of a call without a result: -1 fails it.
  HRESULT Status(const std::u16string& name) { return Answer(name) == -1 ? E_FAIL : S_OK; }

 private:
  std::mutex mutex_;
  std::map<std::u16string, LONG> answers_;
  std::map<std::u16string, std::u16string> texts_;
  std::u16string log_;
};

// ITestScript over a state.
template <class Base>
class ScriptImpl : public Base {
 public:
  STDMETHOD(SetAnswer)(BSTR name, LONG value) override {
    State().SetAnswer(BstrText(name), value);
    return S_OK;
  }
  STDMETHOD(SetText)(BSTR name, BSTR text) override {
    State().SetText(BstrText(name), BstrText(text));
    return S_OK;
  }
  STDMETHOD(GetLog)(BSTR* log) override {
    if (!log) return E_POINTER;
    *log = NewBstr(State().GetLog());
    return S_OK;
  }
  STDMETHOD(ClearLog)() override {
    State().ClearLog();
    return S_OK;
  }

 protected:
  virtual ScriptState& State() = 0;
};

}  // namespace fdt_test
