/*
 * Answers a search from tables the test fills in: names and rates are looked up under joined path
 * keys, and a missing key makes the call fail. Opening hands out a new handle and stores its
 * setting, which the handle getters, the settings calls and the probe then use until the handle is
 * closed. One mutex guards the handles, the log and the probed nodes, so a search may run on
 * another thread while the test looks on. The public tables are not guarded against changes, so
 * they are filled before the search starts.
 */
#pragma once
// A manager with a fixed tree of names and baud rates, open handles that remember their setting, a log
// of every open, close and settings change, and a probe whose answer the test decides.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/virtual_search/CommunicationSetting.h"
#include "comm/virtual_search/SearchManagerAccess.h"
#include "common/ThreadAnnotations.h"

namespace korvel::test {

class FakeSearchManager : public CSearchManagerAccess {
 public:
  using Names = korvel::comm::NameList;
  // Path "v|d|p|i" -> ports etc.; a missing key means the list cannot be read.
  std::map<std::u16string, Names> lists;
  // Unlike the name lists, rates depend on the port as well, so the key has five parts.
  std::map<std::u16string, korvel::comm::BaudrateList> baudrates;  // key "v|d|p|i|r"
  std::map<std::u16string, std::uint32_t> defaultTimeouts;         // key "v|d|p|i"
  // OpenDevice looks for the five-part key and OpenSubDevice for the two-part one, so an entry
  // "v|d" doesn't stop a device from opening.
  std::vector<std::u16string> unopenable;                          // keys "v|d|p|i|r" or "v|d" (sub)
  bool refuseSettings = false;                                     // every SetProtocolStackSettings fails
  // Decides the probe: the setting of the handle and the "NodeId" the probe carries (0: none).
  std::function<bool(const CCommunicationSetting&, std::uint8_t)> answers = [](auto&, auto) { return false; };

  // Gives the test an open handle without going through OpenDevice: `unopenable` is not consulted
  // and nothing is logged.
  std::uint32_t OpenWith(const CCommunicationSetting& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint32_t h = next_++;
    open_[h] = s;
    return h;
  }
  // Returns a copy made under the lock, so the caller can go through it while a search keeps
  // logging.
  std::vector<std::string> Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }
  bool IsOpen(std::uint32_t h) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.count(h) != 0;
  }
  CCommunicationSetting SettingOf(std::uint32_t h) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Throws std::out_of_range for a handle that isn't open, so check IsOpen first when in doubt.
    return open_.at(h);
  }
  std::vector<std::uint8_t> ProbedNodes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_;
  }

  static std::u16string Key(std::initializer_list<CStdStr<WCHAR>> parts) {
    std::u16string key;
    // Joins the parts with a bar: V, D and P become "V|D|P".
    for (const auto& p : parts) key += (key.empty() ? u"" : u"|") + std::u16string(p);
    return key;
  }

  bool GetVirtualDeviceNames(Names* names, CErrorInfo*) override { return List(u"", names); }
  bool GetDeviceNames(CStdStr<WCHAR> v, Names* names, CErrorInfo*) override { return List(Key({v}), names); }
  bool GetProtocolStackNames(CStdStr<WCHAR> v, CStdStr<WCHAR> d, Names* names, CErrorInfo*) override {
    return List(Key({v, d}), names);
  }
  bool GetInterfaceNames(CStdStr<WCHAR> v, CStdStr<WCHAR> d, CStdStr<WCHAR> p, Names* names, CErrorInfo*) override {
    return List(Key({v, d, p}), names);
  }
  bool GetPortNames(CStdStr<WCHAR> v, CStdStr<WCHAR> d, CStdStr<WCHAR> p, CStdStr<WCHAR> i, Names* names,
                    CErrorInfo*) override {
    return List(Key({v, d, p, i}), names);
  }
  bool GetBaudrates(CStdStr<WCHAR> v, CStdStr<WCHAR> d, CStdStr<WCHAR> p, CStdStr<WCHAR> i, CStdStr<WCHAR> r,
                    korvel::comm::BaudrateList* rates, CErrorInfo*) override {
    auto it = baudrates.find(Key({v, d, p, i, r}));
    // The caller's list stays untouched on failure. A key with an empty list succeeds, which lets
    // a test tell "no rates" from "can't be read".
    if (it == baudrates.end()) return false;
    *rates = it->second;
    return true;
  }
  bool GetDefaultProtocolStackSettings(CStdStr<WCHAR> v, CStdStr<WCHAR> d, CStdStr<WCHAR> p, CStdStr<WCHAR> i,
                                       std::uint32_t* baudRate, std::uint32_t* timeout, CErrorInfo*) override {
    // Only the timeout comes from the table. The rate reported with it is 0.
    auto it = defaultTimeouts.find(Key({v, d, p, i}));
    if (it == defaultTimeouts.end()) return false;
    *baudRate = 0;
    *timeout = it->second;
    return true;
  }
  bool GetVirtualDeviceName(std::uint32_t h, CStdStr<WCHAR>* n, CErrorInfo*) override {
    // The name getters differ only in the setting's member they pass, and Field does the lookup
    // and the locking for them.
    return Field(h, n, &CCommunicationSetting::m_strVirtualDeviceName);
  }
  bool GetDeviceName(std::uint32_t h, CStdStr<WCHAR>* n, CErrorInfo*) override {
    return Field(h, n, &CCommunicationSetting::m_strDeviceName);
  }
  bool GetProtocolStackName(std::uint32_t h, CStdStr<WCHAR>* n, CErrorInfo*) override {
    return Field(h, n, &CCommunicationSetting::m_strProtocolStackName);
  }
  bool GetInterfaceName(std::uint32_t h, CStdStr<WCHAR>* n, CErrorInfo*) override {
    return Field(h, n, &CCommunicationSetting::m_strInterfaceName);
  }
  bool GetPortName(std::uint32_t h, CStdStr<WCHAR>* n, CErrorInfo*) override {
    return Field(h, n, &CCommunicationSetting::m_strPortName);
  }
  bool GetProtocolStackSettings(std::uint32_t h, std::uint32_t* b, std::uint32_t* t, CErrorInfo*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_.find(h);
    if (it == open_.end()) return false;
    *b = it->second.m_dBaudrate;
    *t = it->second.m_dTimeout;
    return true;
  }
  bool SetProtocolStackSettings(std::uint32_t h, std::uint32_t b, std::uint32_t t, bool, CErrorInfo*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_.find(h);
    // A refused change leaves the stored setting alone and writes no log entry.
    if (it == open_.end() || refuseSettings) return false;
    it->second.m_dBaudrate = b;
    it->second.m_dTimeout = t;
    log_.push_back("set " + std::to_string(h) + " " + std::to_string(b) + " " + std::to_string(t));
    return true;
  }
  std::uint32_t OpenDevice(CStdStr<WCHAR> v, CStdStr<WCHAR> d, CStdStr<WCHAR> p, CStdStr<WCHAR> i, CStdStr<WCHAR> r,
                           CErrorInfo*) override {
    const std::u16string key = Key({v, d, p, i, r});
    std::lock_guard<std::mutex> lock(mutex_);
    // A refused open is logged but uses up no handle, so the next success still gets the next
    // number.
    if (std::find(unopenable.begin(), unopenable.end(), key) != unopenable.end()) {
      log_.push_back("open failed " + Narrow(key));
      return 0;
    }
    const std::uint32_t h = next_++;
    CCommunicationSetting s;
    s.m_strVirtualDeviceName = v;
    s.m_strDeviceName = d;
    s.m_strProtocolStackName = p;
    s.m_strInterfaceName = i;
    s.m_strPortName = r;
    open_[h] = s;
    // Handles are logged in decimal: the first one, 0x40001, appears as "open 262145 V|D|P|I|R".
    log_.push_back("open " + std::to_string(h) + " " + Narrow(key));
    return h;
  }
  std::uint32_t OpenSubDevice(CStdStr<WCHAR> v, CStdStr<WCHAR> d, std::uint32_t gateway, CErrorInfo*) override {
    const std::u16string key = Key({v, d});
    std::lock_guard<std::mutex> lock(mutex_);
    // Unlike in OpenDevice, a refusal here leaves no trace in the log.
    if (std::find(unopenable.begin(), unopenable.end(), key) != unopenable.end()) return 0;
    const std::uint32_t h = next_++;
    // A sub-device's setting is a default one, without the names it was opened by. The gateway is
    // only logged and needn't be open.
    open_[h] = CCommunicationSetting();
    log_.push_back("sub " + std::to_string(h) + " " + Narrow(key) + " on " + std::to_string(gateway));
    return h;
  }
  bool CloseDevice(std::uint32_t h, CErrorInfo*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged before the handle is looked up, so closing twice gives two entries, the second call
    // returning false.
    log_.push_back("close " + std::to_string(h));
    return open_.erase(h) != 0;
  }
  bool SetParameterData(std::int32_t layer, std::uint32_t h, CStdStr<WCHAR> name, const void* data,
                        std::uint32_t length, CErrorInfo*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string entry = "param " + std::to_string(layer) + " " + std::to_string(h) + " " + Narrow(name);
    // Each byte is added in decimal: the bytes 5 and 255 end the entry with " 5 255". The handle
    // isn't checked.
    for (std::uint32_t k = 0; k < length; ++k) entry += " " + std::to_string(static_cast<const std::uint8_t*>(data)[k]);
    log_.push_back(entry);
    return true;
  }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t h, std::int32_t) override {
    // Stays 0 for a null command or one without a parameter stack.
    std::uint8_t node = 0;
    if (command != nullptr && command->GetLayerParameterStack() != nullptr) {
      command->GetLayerParameterStack()->GetParameterData(3, u"NodeId", &node, 1);
    }
    CCommunicationSetting s;
    {
      // The lock ends with this block, before `answers` runs. The mutex isn't recursive, so a
      // callback that asks for the log or a setting would otherwise deadlock. The setting is
      // copied for the same reason, as the handle may be closed meanwhile.
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back("probe " + std::to_string(h));
      nodes_.push_back(node);
      auto it = open_.find(h);
      // The probe and its node are recorded by now even for a handle that isn't open, but
      // `answers` isn't asked.
      if (it == open_.end()) return false;
      s = it->second;
    }
    return answers(s, node);
  }

  // Keeps one char per UTF-16 unit, which is exact for ASCII only.
  static std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

 private:
  bool List(const std::u16string& key, Names* names) {
    auto it = lists.find(key);
    if (it == lists.end()) return false;
    *names = it->second;
    return true;
  }
  bool Field(std::uint32_t h, CStdStr<WCHAR>* out, CStdStr<WCHAR> CCommunicationSetting::*member) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_.find(h);
    if (it == open_.end()) return false;
    *out = it->second.*member;
    return true;
  }

  // Guards the four members below. Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::map<std::uint32_t, CCommunicationSetting> open_;
  // Shared by devices and sub-devices and only counted up, so a closed handle's number isn't given
  // out again.
  std::uint32_t next_ = 0x40001;
  std::vector<std::string> log_;
  std::vector<std::uint8_t> nodes_;
};

// Builds a setting in one expression, for OpenWith or for comparing with a result. Rate and
// timeout are 0 unless given.
inline CCommunicationSetting Setting(const char16_t* v, const char16_t* d, const char16_t* p, const char16_t* i,
                                     const char16_t* r, std::uint32_t baud = 0, std::uint32_t timeout = 0) {
  CCommunicationSetting s;
  s.m_strVirtualDeviceName = v;
  s.m_strDeviceName = d;
  s.m_strProtocolStackName = p;
  s.m_strInterfaceName = i;
  s.m_strPortName = r;
  s.m_dBaudrate = baud;
  s.m_dTimeout = timeout;
  return s;
}

}  // namespace korvel::test
