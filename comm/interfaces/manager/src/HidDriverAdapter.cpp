// The HID driver of the gateways over the driver layer's HID and MCP handles, with the overlapped
// transfers of those handles completed within the gateway's time-out.
#include "comm/drivers/hid/ZubHidHndl.h"
#include "comm/interfaces/manager/HidDriver.h"
#include "platform/system/error.h"

namespace korvel::comm {
namespace {

class CHidHandleDriver : public IHidDriver {
 public:
  explicit CHidHandleDriver(std::unique_ptr<CZubHidHndlBase> handle) : m_pHandle(std::move(handle)) {
    m_pHandle->Initialize();
    m_pHandle->QueryHidGuid();
  }
  ~CHidHandleDriver() override {
    if (m_pHandle->IsOpen()) m_pHandle->CloseDevice();
  }

  bool IsLibraryAvailable() const override { return m_pHandle->IsLibraryAvailable(); }
  bool IsOpen() const override { return m_pHandle->IsOpen(); }
  DWORD GetOutputReportLength() const override { return IsOpen() ? m_pHandle->m_Caps.OutputReportByteLength : 0; }
  DWORD GetInputReportLength() const override { return IsOpen() ? m_pHandle->m_Caps.InputReportByteLength : 0; }

  bool WriteReport(const BYTE* report, DWORD length, DWORD* written, DWORD timeoutMs) override {
    *written = 0;
    // The handle reads the buffer only while the transfer runs; it is given back before this returns.
    if (m_pHandle->Write(report, length, written)) return true;
    return CompletePendingTransfer(written, timeoutMs);
  }

  bool ReadReport(BYTE* report, DWORD length, DWORD* received, DWORD timeoutMs) override {
    *received = 0;
    if (m_pHandle->Read(report, length, received)) return true;
    return CompletePendingTransfer(received, timeoutMs);
  }

  bool FlushQueue() override { return m_pHandle->FlushQueue(); }

  bool EnumerateDevices(std::vector<std::unique_ptr<CUsbDeviceInfo>>& list, WORD vendorId, WORD productId) override {
    CZubHidHndlBase::HidDeviceList devices;
    if (!m_pHandle->EnumerateDevices(devices, vendorId, productId)) return false;
    for (auto& device : devices) list.push_back(std::move(device));
    return true;
  }

  bool OpenDevice(const CHidDeviceInfo* record) override {
    if (m_pHandle->OpenDevice(record)) return true;
    m_dLastError = GetLastError();
    return false;
  }

  bool CloseDevice() override { return m_pHandle->CloseDevice(); }
  DWORD GetLastErrorCode() const override { return m_dLastError; }
  void SetClock(korvel::system::Clock* clock) override {
    m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real();
  }

 private:
  // Waits in steps for a transfer the handle left pending, until it completes or the time-out has passed;
  // a transfer still running then is cancelled, so that the caller's buffer is free again.
  bool CompletePendingTransfer(DWORD* transferred, DWORD timeoutMs) {
    if (GetLastError() != static_cast<DWORD>(ERROR_IO_PENDING)) return false;
    const std::uint64_t deadline = m_pClock->DeadlineAfter(timeoutMs);
    do {
      m_pHandle->WaitForIo(timeoutMs);
      if (m_pHandle->GetIoResult(transferred)) return true;
      if (GetLastError() != static_cast<DWORD>(ERROR_IO_INCOMPLETE)) return false;
    } while (m_pClock->Now() < deadline);
    m_pHandle->CancelIo();
    return false;
  }

  std::unique_ptr<CZubHidHndlBase> m_pHandle;
  DWORD m_dLastError = 0;
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();
};

}  // namespace

std::unique_ptr<IHidDriver> CreateHidDriver(bool bridge) {
  std::unique_ptr<CZubHidHndlBase> handle;
  if (bridge) {
    handle = std::make_unique<CZubMcpHndl>();
  } else {
    handle = std::make_unique<CZubHidHndl>();
  }
  return std::make_unique<CHidHandleDriver>(std::move(handle));
}

}  // namespace korvel::comm
