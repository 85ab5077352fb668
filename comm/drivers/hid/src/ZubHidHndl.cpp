#include "comm/drivers/hid/ZubHidHndl.h"

#include <chrono>

namespace {

// Texts of the error codes that the HID access reports (the stand-in for the system's message table).
struct ErrorText {
  DWORD code;
  const char16_t* text;
};
constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully."},
    {ERROR_FILE_NOT_FOUND, u"The device was not found."},
    {ERROR_ACCESS_DENIED, u"Access to the device is denied."},
    {ERROR_INVALID_HANDLE, u"The device handle is invalid."},
    {ERROR_GEN_FAILURE, u"The device does not work."},
    {ERROR_SHARING_VIOLATION, u"The device is in use by another program."},
    {ERROR_INVALID_PARAMETER, u"A parameter is incorrect."},
    {ERROR_IO_INCOMPLETE, u"The transfer has not completed."},
    {ERROR_IO_PENDING, u"The transfer is in progress."},
    {ERROR_DEVICE_NOT_CONNECTED, u"The device is not connected."},
};

}  // namespace

CZubHidHndlBase::CZubHidHndlBase() : m_pProvider(korvel::comm::GetHidProvider()) {}

CZubHidHndlBase::~CZubHidHndlBase() { CloseDevice(); }

bool CZubHidHndlBase::IsLibraryAvailable() const { return m_pProvider != nullptr; }

bool CZubHidHndlBase::IsOpen() const { return m_hDevice != nullptr; }

bool CZubHidHndlBase::EnumerateHid(HidDeviceList& list, WORD vendorId, WORD productId) {
  if (!IsLibraryAvailable()) return false;
  std::vector<korvel::comm::HidDeviceEntry> devices;
  if (!m_pProvider->Enumerate(devices)) return true;
  CStdStr<WCHAR> vid;
  CStdStr<WCHAR> pid;
  vid.Format(u"VID_%.4X", static_cast<unsigned>(vendorId));
  pid.Format(u"PID_%.4X", static_cast<unsigned>(productId));
  for (const auto& device : devices) {
    const CStdStr<WCHAR> path = korvel::comm::HidPathKey(device.path);
    if (path.find(vid) == CStdStr<WCHAR>::npos || path.find(pid) == CStdStr<WCHAR>::npos) continue;
    auto record = std::make_unique<CHidDeviceInfo>();
    record->SetDevicePath(path);
    list.push_back(std::move(record));
  }
  return true;
}

bool CZubHidHndlBase::EnumerateDevices(HidDeviceList& list, WORD vendorId, WORD productId) {
  return EnumerateHid(list, vendorId, productId);
}

bool CZubMcpHndlBase::EnumerateDevices(HidDeviceList& list, WORD vendorId, WORD productId) {
  HidDeviceList found;
  const bool result = EnumerateHid(found, vendorId, productId);
  for (auto& record : found) {
    auto bridge = std::make_unique<CMcpDeviceInfo>();
    bridge->CopyHardwareFrom(record.get());
    list.push_back(std::move(bridge));
  }
  return result;
}

bool CZubHidHndlBase::OpenDevice(const CHidDeviceInfo* info) {
  const bool available = IsLibraryAvailable();
  bool result = false;
  if (available && info != nullptr) {
    DWORD error = 0;
    m_hDevice = m_pProvider->Open(info->GetDevicePath(), error);
    if (m_hDevice == nullptr) SetLastError(error != 0 ? error : static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  } else {
    SetLastError(info == nullptr ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
  }
  if (m_hDevice != nullptr) {
    korvel::comm::HidReportLengths lengths;
    result = m_hDevice->GetReportLengths(lengths);
    if (result) {
      m_Caps.Usage = lengths.usage;
      m_Caps.UsagePage = lengths.usagePage;
      m_Caps.InputReportByteLength = lengths.inputLength;
      m_Caps.OutputReportByteLength = lengths.outputLength;
      m_Caps.FeatureReportByteLength = lengths.featureLength;
    } else {
      SetLastError(m_hDevice->GetLastErrorCode());
    }
  }
  // A fresh I/O record with its event, whatever the outcome.
  m_Overlapped = HID_IO_RECORD{};
  m_Overlapped.hEvent = true;
  return result;
}

bool CZubHidHndlBase::CloseDevice() {
  const bool wasOpen = m_hDevice != nullptr || m_Overlapped.hEvent;
  m_hDevice.reset();
  m_Overlapped = HID_IO_RECORD{};
  return wasOpen;
}

bool CZubHidHndlBase::FlushQueue() { return IsLibraryAvailable() && IsOpen() && m_hDevice->Flush(); }

bool CZubHidHndlBase::WaitForSignal(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(m_SignalMutex);
  const bool signalled =
      m_Signal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_bSignalled; });
  m_bSignalled = false;
  return signalled;
}

void CZubHidHndlBase::CancelIo() {
  m_Overlapped.pending = false;
  m_Overlapped.buffer = nullptr;
  m_Overlapped.length = 0;
}

bool CZubHidHndlBase::StartTransfer(bool isRead, BYTE* buffer, DWORD length, DWORD* transferred) {
  if (transferred != nullptr) *transferred = 0;
  CancelIo();
  m_Overlapped.signalled = false;
  m_Overlapped.transferred = 0;
  m_Overlapped.error = 0;
  if (!IsOpen() || buffer == nullptr || length == 0) {
    SetLastError(IsOpen() ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return false;
  }
  DWORD moved = 0;
  const korvel::comm::HidIoStatus status =
      isRead ? m_hDevice->Read(buffer, length, moved, 0) : m_hDevice->Write(buffer, length, moved, 0);
  if (status == korvel::comm::HidIoStatus::Ok) {
    m_Overlapped.signalled = true;
    m_Overlapped.transferred = moved;
    if (transferred != nullptr) *transferred = moved;
    return true;
  }
  if (status == korvel::comm::HidIoStatus::TimedOut) {
    m_Overlapped.pending = true;
    m_Overlapped.isRead = isRead;
    m_Overlapped.buffer = buffer;
    m_Overlapped.length = length;
    SetLastError(ERROR_IO_PENDING);
    return false;
  }
  m_Overlapped.signalled = true;
  m_Overlapped.error = m_hDevice->GetLastErrorCode();
  SetLastError(m_Overlapped.error);
  return false;
}

bool CZubHidHndlBase::Read(BYTE* buffer, DWORD length, DWORD* bytesRead) {
  return StartTransfer(true, buffer, length, bytesRead);
}

bool CZubHidHndlBase::Write(const BYTE* buffer, DWORD length, DWORD* bytesWritten) {
  // The buffer is only read; the pending record keeps one pointer type for both directions.
  return StartTransfer(false, const_cast<BYTE*>(buffer), length, bytesWritten);
}

DWORD CZubHidHndlBase::WaitForIo(DWORD milliseconds) {
  if (!m_Overlapped.hEvent) return WAIT_ABANDONED;
  if (!m_Overlapped.pending) return m_Overlapped.signalled ? WAIT_OBJECT_0 : static_cast<DWORD>(WAIT_TIMEOUT);
  if (!IsOpen()) {
    CancelIo();
    return WAIT_ABANDONED;
  }
  DWORD moved = 0;
  const korvel::comm::HidIoStatus status =
      m_Overlapped.isRead ? m_hDevice->Read(m_Overlapped.buffer, m_Overlapped.length, moved, milliseconds)
                          : m_hDevice->Write(m_Overlapped.buffer, m_Overlapped.length, moved, milliseconds);
  if (status == korvel::comm::HidIoStatus::TimedOut) return WAIT_TIMEOUT;
  CancelIo();
  m_Overlapped.signalled = true;
  m_Overlapped.transferred = status == korvel::comm::HidIoStatus::Ok ? moved : 0;
  m_Overlapped.error = status == korvel::comm::HidIoStatus::Ok ? 0 : m_hDevice->GetLastErrorCode();
  return WAIT_OBJECT_0;
}

bool CZubHidHndlBase::GetIoResult(DWORD* transferred) {
  if (transferred != nullptr) *transferred = 0;
  if (m_Overlapped.pending || !m_Overlapped.signalled) {
    SetLastError(ERROR_IO_INCOMPLETE);
    return false;
  }
  if (m_Overlapped.error != 0) {
    SetLastError(m_Overlapped.error);
    return false;
  }
  if (transferred != nullptr) *transferred = m_Overlapped.transferred;
  return true;
}

CStdStr<WCHAR> CZubHidHndlBase::GetLastErrorText() {
  const DWORD code = GetLastError();
  for (const auto& entry : kErrorTexts) {
    if (entry.code == code) return CStdStr<WCHAR>(entry.text);
  }
  CStdStr<WCHAR> text;
  text.Format(u"Unknown Error: 0x%.8X (%d)", code, static_cast<int>(code));
  return text;
}
