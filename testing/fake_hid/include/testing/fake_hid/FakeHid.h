#pragma once
// Fake HID devices for the HID and MCP handles: a provider that lists and opens them, devices with
// 65-byte input and output reports (report id 0 in front of 64 data bytes) by default, and the
// countdown faults and delayed reports that let tests reach the handles' failure and pending paths.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/drivers/hid/HidProvider.h"

namespace korvel::testing {

using HidReport = std::vector<BYTE>;

class CFakeHidDevice : public std::enable_shared_from_this<CFakeHidDevice> {
 public:
  CFakeHidDevice(CStdStr<WCHAR> path, WORD vendorId, WORD productId);

  const CStdStr<WCHAR>& Path() const { return m_entry.path; }
  const korvel::comm::HidDeviceEntry& Entry() const { return m_entry; }

  // Report lengths that the device's descriptor gives (65 and 65 by default); `readable` false makes
  // reading them fail.
  void SetReportLengths(USHORT input, USHORT output, bool readable = true);
  // Queues an input report (shorter ones are padded with zeros to the input length).
  void QueueInput(const HidReport& report);
  // Answers each output report the device receives (the report as written); may queue input reports.
  void SetResponder(std::function<void(const HidReport& report, CFakeHidDevice& device)> responder);
  // The n-th read or write from now fails (1: the next one); 0: none.
  void FailReadAt(int n);
  void FailWriteAt(int n);
  // The next `count` reads that only look (time-out 0) find nothing, as a transfer that is still running.
  void DelayReads(int count);

  std::vector<HidReport> Written();
  std::size_t QueuedInput();
  int Flushes();
  bool IsOpen();

 private:
  friend class CFakeHidSession;
  friend class CFakeHidProvider;

  korvel::comm::HidDeviceEntry m_entry;
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  korvel::comm::HidReportLengths m_lengths;
  bool m_lengthsReadable = true;
  std::deque<HidReport> m_input;
  std::vector<HidReport> m_written;
  std::function<void(const HidReport&, CFakeHidDevice&)> m_responder;
  int m_failReadAt = 0;
  int m_failWriteAt = 0;
  int m_delayedReads = 0;
  int m_flushes = 0;
  bool m_open = false;
};

class CFakeHidProvider : public korvel::comm::IHidProvider {
 public:
  std::shared_ptr<CFakeHidDevice> AddDevice(CStdStr<WCHAR> path, WORD vendorId, WORD productId);
  void RemoveDevice(const std::shared_ptr<CFakeHidDevice>& device);
  void FailEnumeration(bool fail) { m_failEnumeration = fail; }

  bool Enumerate(std::vector<korvel::comm::HidDeviceEntry>& devices) override;
  std::unique_ptr<korvel::comm::IHidDevice> Open(const CStdStr<WCHAR>& path, DWORD& error) override;

 private:
  std::mutex m_mutex;
  std::vector<std::shared_ptr<CFakeHidDevice>> m_devices;
  bool m_failEnumeration = false;
};

// Installs a provider for the handles constructed during its life and restores the one before.
class CScopedHidProvider {
 public:
  explicit CScopedHidProvider(std::shared_ptr<korvel::comm::IHidProvider> provider)
      : m_previous(korvel::comm::SetHidProvider(std::move(provider))) {}
  ~CScopedHidProvider() { korvel::comm::SetHidProvider(m_previous); }
  CScopedHidProvider(const CScopedHidProvider&) = delete;
  CScopedHidProvider& operator=(const CScopedHidProvider&) = delete;

 private:
  std::shared_ptr<korvel::comm::IHidProvider> m_previous;
};

}  // namespace korvel::testing
