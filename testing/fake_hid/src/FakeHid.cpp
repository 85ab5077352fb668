#include "testing/fake_hid/FakeHid.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace korvel::testing {
namespace {

constexpr DWORD kWaitCapMs = 5000;  // an endless wait of a broken test still ends

bool CountDown(int& counter) { return counter > 0 && --counter == 0; }

}  // namespace

// One open of a device; closing it (destruction) frees the device for the next opener.
class CFakeHidSession : public korvel::comm::IHidDevice {
 public:
  explicit CFakeHidSession(std::shared_ptr<CFakeHidDevice> device) : m_device(std::move(device)) {}
  ~CFakeHidSession() override {
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    m_device->m_open = false;
  }

  bool GetReportLengths(korvel::comm::HidReportLengths& lengths) override {
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    if (!m_device->m_lengthsReadable) {
      m_error = ERROR_GEN_FAILURE;
      return false;
    }
    lengths = m_device->m_lengths;
    return true;
  }

  korvel::comm::HidIoStatus Read(BYTE* buffer, DWORD length, DWORD& read, DWORD timeoutMs) override {
    read = 0;
    std::unique_lock<std::mutex> lock(m_device->m_mutex);
    if (CountDown(m_device->m_failReadAt) || buffer == nullptr) return Fail(ERROR_GEN_FAILURE);
    if (timeoutMs == 0 && m_device->m_delayedReads > 0) {
      --m_device->m_delayedReads;
      return korvel::comm::HidIoStatus::TimedOut;
    }
    const auto wait = std::chrono::milliseconds(std::min(timeoutMs, kWaitCapMs));
    if (!m_device->m_arrived.wait_for(lock, wait, [this] { return !m_device->m_input.empty(); })) {
      return korvel::comm::HidIoStatus::TimedOut;
    }
    const HidReport report = std::move(m_device->m_input.front());
    m_device->m_input.pop_front();
    read = static_cast<DWORD>(std::min<std::size_t>(length, report.size()));
    std::memcpy(buffer, report.data(), read);
    return korvel::comm::HidIoStatus::Ok;
  }

  korvel::comm::HidIoStatus Write(const BYTE* buffer, DWORD length, DWORD& written, DWORD) override {
    written = 0;
    std::function<void(const HidReport&, CFakeHidDevice&)> responder;
    HidReport report;
    {
      std::lock_guard<std::mutex> lock(m_device->m_mutex);
      if (CountDown(m_device->m_failWriteAt) || buffer == nullptr) return Fail(ERROR_GEN_FAILURE);
      report.assign(buffer, buffer + length);
      m_device->m_written.push_back(report);
      responder = m_device->m_responder;
    }
    written = length;
    if (responder) responder(report, *m_device);
    return korvel::comm::HidIoStatus::Ok;
  }

  bool Flush() override {
    std::lock_guard<std::mutex> lock(m_device->m_mutex);
    m_device->m_input.clear();
    ++m_device->m_flushes;
    return true;
  }

  DWORD GetLastErrorCode() const override { return m_error; }

 private:
  korvel::comm::HidIoStatus Fail(DWORD code) {
    m_error = code;
    return korvel::comm::HidIoStatus::Failed;
  }

  std::shared_ptr<CFakeHidDevice> m_device;
  DWORD m_error = 0;
};

CFakeHidDevice::CFakeHidDevice(CStdStr<WCHAR> path, WORD vendorId, WORD productId) {
  m_entry.path = std::move(path);
  m_entry.vendorId = vendorId;
  m_entry.productId = productId;
  m_lengths.inputLength = 65;
  m_lengths.outputLength = 65;
  m_lengths.usagePage = 0xFF00;
  m_lengths.usage = 1;
}

void CFakeHidDevice::SetReportLengths(USHORT input, USHORT output, bool readable) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lengths.inputLength = input;
  m_lengths.outputLength = output;
  m_lengthsReadable = readable;
}

void CFakeHidDevice::QueueInput(const HidReport& report) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    HidReport padded = report;
    if (padded.size() < m_lengths.inputLength) padded.resize(m_lengths.inputLength, 0);
    m_input.push_back(std::move(padded));
  }
  m_arrived.notify_all();
}

void CFakeHidDevice::SetResponder(std::function<void(const HidReport&, CFakeHidDevice&)> responder) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_responder = std::move(responder);
}

void CFakeHidDevice::FailReadAt(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failReadAt = n;
}

void CFakeHidDevice::FailWriteAt(int n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failWriteAt = n;
}

void CFakeHidDevice::DelayReads(int count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_delayedReads = count;
}

std::vector<HidReport> CFakeHidDevice::Written() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_written;
}

std::size_t CFakeHidDevice::QueuedInput() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_input.size();
}

int CFakeHidDevice::Flushes() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_flushes;
}

bool CFakeHidDevice::IsOpen() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_open;
}

std::shared_ptr<CFakeHidDevice> CFakeHidProvider::AddDevice(CStdStr<WCHAR> path, WORD vendorId, WORD productId) {
  auto device = std::make_shared<CFakeHidDevice>(std::move(path), vendorId, productId);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_devices.push_back(device);
  return device;
}

void CFakeHidProvider::RemoveDevice(const std::shared_ptr<CFakeHidDevice>& device) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
}

bool CFakeHidProvider::Enumerate(std::vector<korvel::comm::HidDeviceEntry>& devices) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_failEnumeration) return false;
  for (const auto& device : m_devices) devices.push_back(device->Entry());
  return true;
}

std::unique_ptr<korvel::comm::IHidDevice> CFakeHidProvider::Open(const CStdStr<WCHAR>& path, DWORD& error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& device : m_devices) {
    if (korvel::comm::HidPathKey(device->Path()) != korvel::comm::HidPathKey(path)) continue;
    std::lock_guard<std::mutex> deviceLock(device->m_mutex);
    if (device->m_open) {
      error = ERROR_SHARING_VIOLATION;
      return nullptr;
    }
    device->m_open = true;
    error = 0;
    return std::make_unique<CFakeHidSession>(device);
  }
  error = ERROR_FILE_NOT_FOUND;
  return nullptr;
}

}  // namespace korvel::testing
