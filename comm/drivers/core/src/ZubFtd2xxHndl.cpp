/*
 * Drives FTDI USB devices through the D2XX library, whose functions are bound to member pointers
 * when the object is built. A caller lists devices with EnumerateDevices, opens one by its record,
 * applies settings and then reads and writes bytes; the one open handle in m_hDevice is shared by
 * these methods. The EEPROM methods work on the same handle and go through a common record reader.
 * Methods check the library or the device first and report failure as false, in some cases with an
 * error state.
 */
#include "comm/drivers/core/ZubFtd2xxHndl.h"

#include <cstdint>
#include <cstring>

using korvel::comm::DriverFunction;
using korvel::comm::DriverFunctionOf;
using korvel::comm::RequiredDriverFunctionsBound;

namespace {

// Names of the D2XX status codes, by code.
constexpr const WCHAR* kStatusTexts[] = {
    u"FT_OK",
    u"FT_INVALID_HANDLE",
    u"FT_DEVICE_NOT_FOUND",
    u"FT_DEVICE_NOT_OPENED",
    u"FT_IO_ERROR",
    u"FT_INSUFFICIENT_RESOURCES",
    u"FT_INVALID_PARAMETER",
    u"FT_INVALID_BAUD_RATE",
    u"FT_DEVICE_NOT_OPENED_FOR_ERASE",
    u"FT_DEVICE_NOT_OPENED_FOR_WRITE",
    u"FT_FAILED_TO_WRITE_DEVICE",
    u"FT_EEPROM_READ_FAILED",
    u"FT_EEPROM_WRITE_FAILED",
    u"FT_EEPROM_ERASE_FAILED",
    u"FT_EEPROM_NOT_PRESENT",
    u"FT_EEPROM_NOT_PROGRAMMED",
    u"FT_INVALID_ARGS",
    u"FT_NOT_SUPPORTED",
    u"FT_OTHER_ERROR",
};

// A wide text as the narrow text the driver's EEPROM record holds (at most size - 1 bytes and a null).
void CopyNarrow(const CStdStr<WCHAR>& text, char* target, std::size_t size) {
  const CStdStr<char> narrow = WideToUtf8(text);
  // strncpy writes no null when the text fills the space, hence the explicit one below. A shorter
  // text is padded with nulls, so nothing of the previous text stays in the buffer.
  std::strncpy(target, narrow.c_str(), size - 1);
  target[size - 1] = '\0';
}

// A narrow text of the driver as a wide text and its length in characters including the terminator.
void ToWide(const char* text, CStdStr<WCHAR>* target, DWORD* length) {
  CStdStr<WCHAR> wide;
  wide.AssignNarrow(text);
  if (length != nullptr) *length = static_cast<DWORD>(wide.size() + 1);
  if (target != nullptr) *target = wide;
}

}  // namespace

CZubFtd2xxHndlBase::CZubFtd2xxHndlBase() { BindLibrary(); }

CZubFtd2xxHndlBase::~CZubFtd2xxHndlBase() {
  // The device is closed here too: a gateway destroyed while its device is open must not leave the
  // device claimed by this process.
  if (m_hDevice != nullptr && m_pClose != nullptr) m_pClose(m_hDevice);
  m_hDevice = nullptr;
  // The close above calls into the library, so the library may be released only after it.
  ReleaseLibrary();
}

// The vendor library's functions, in binding order.
std::span<const DriverFunction<CZubFtd2xxHndlBase>> CZubFtd2xxHndlBase::DriverFunctions() {
  // The table is static because the returned span only points to it and has to stay valid after
  // the call. The last two entries are marked false, and the methods that use them test the
  // pointer for null before calling.
  static const DriverFunction<CZubFtd2xxHndlBase> kFunctions[] = {
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pListDevices>("FT_ListDevices"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pCreateDeviceInfoList>("FT_CreateDeviceInfoList"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pGetDeviceInfoDetail>("FT_GetDeviceInfoDetail"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pOpen>("FT_Open"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pGetDeviceInfo>("FT_GetDeviceInfo"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pOpenEx>("FT_OpenEx"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pClose>("FT_Close"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pRead>("FT_Read"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pWrite>("FT_Write"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pResetDevice>("FT_ResetDevice"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pSetBaudRate>("FT_SetBaudRate"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pSetDivisor>("FT_SetDivisor"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pPurge>("FT_Purge"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pSetTimeouts>("FT_SetTimeouts"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pSetDataCharacteristics>("FT_SetDataCharacteristics"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pSetFlowControl>("FT_SetFlowControl"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pSetChars>("FT_SetChars"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pSetEventNotification>("FT_SetEventNotification"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pGetQueueStatus>("FT_GetQueueStatus"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pGetStatus>("FT_GetStatus"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pGetLatencyTimer>("FT_GetLatencyTimer"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pSetLatencyTimer>("FT_SetLatencyTimer"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pSetUSBParameters>("FT_SetUSBParameters"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pEE_Read>("FT_EE_Read"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pEE_Program>("FT_EE_Program"),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pRescan>("FT_Rescan", false),
      DriverFunctionOf<&CZubFtd2xxHndlBase::m_pReload>("FT_Reload", false),
  };
  return kFunctions;
}

// The library is checked before the handle, so eErrorNotOpen is set here only when the library is
// available but no device is open.
bool CZubFtd2xxHndlBase::CheckDevice() {
  if (!CheckAvailable()) return false;
  if (m_hDevice != nullptr) return true;
  m_lErrorState = eErrorNotOpen;
  return false;
}

// Appends a record for each device with the wanted ids and does not clear the list. True means
// that the driver could build its device list, even if nothing matched. The records hold location
// id, serial number and flags; the description is read but not kept.
bool CZubFtd2xxHndlBase::EnumerateDevices(std::vector<std::unique_ptr<CFtd2xxDeviceInfo>>& list, WORD vendorId,
                                          WORD productId) {
  if (!CheckAvailable()) return false;
  // The driver reports both ids in one number with the vendor in the upper half: vendor 0x0403 and
  // product 0x6001 give 0x04036001.
  const DWORD wanted = (static_cast<DWORD>(vendorId) << 16) | productId;
  DWORD count = 0;
  // This call makes the driver build the list that the indexes below refer to, so it has to come
  // before the detail calls.
  if (m_pCreateDeviceInfoList(&count) != FT_OK) return false;
  for (DWORD index = 0; index < count; ++index) {
    if (!CheckAvailable()) continue;
    DWORD flags = 0, type = 0, id = 0, locationId = 0;
    char serialNumber[FT_SERIAL_NUMBER_SIZE] = {};
    char description[FT_DESCRIPTION_SIZE] = {};
    FT_HANDLE handle = nullptr;
    // A device whose details cannot be read is skipped and does not end the enumeration.
    if (m_pGetDeviceInfoDetail(index, &flags, &type, &id, &locationId, serialNumber, description, &handle) != FT_OK) {
      continue;
    }
    if (id != wanted) continue;
    serialNumber[FT_SERIAL_NUMBER_SIZE - 1] = '\0';
    auto record = std::make_unique<CFtd2xxDeviceInfo>();
    CStdStr<WCHAR> serial;
    serial.AssignNarrow(serialNumber);
    record->SetFtdiIdentity(locationId, serial, flags);
    list.push_back(std::move(record));
  }
  return true;
}

// Opens by location id when the record has one, otherwise by serial number. A null record leaves
// an open device alone, but a record with neither value fails only after the previous device has
// been closed.
bool CZubFtd2xxHndlBase::OpenDevice(const CFtd2xxDeviceInfo* info) {
  if (!CheckAvailable()) return false;
  if (info == nullptr) return false;
  // A device still open would stay claimed with its handle lost.
  if (m_hDevice != nullptr) CloseDevice();
  FT_HANDLE handle = nullptr;
  FT_STATUS status;
  if (info->m_dLocationId != 0) {
    // For FT_OPEN_BY_LOCATION the driver expects the id itself in the pointer argument, not the
    // address of a variable that holds it.
    status = m_pOpenEx(reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(info->m_dLocationId)), FT_OPEN_BY_LOCATION,
                       &handle);
  } else if (!info->m_sSerialNumber.empty()) {
    // The narrow copy is a local variable because the driver takes a non-const pointer, and it has
    // to live until the call returns.
    CStdStr<char> serial = WideToUtf8(info->m_sSerialNumber);
    status = m_pOpenEx(serial.data(), FT_OPEN_BY_SERIAL_NUMBER, &handle);
  } else {
    return false;
  }
  if (status != FT_OK) return false;
  m_hDevice = handle;
  return m_hDevice != nullptr;
}

bool CZubFtd2xxHndlBase::CloseDevice() {
  if (!CheckDevice()) return false;
  const FT_STATUS status = m_pClose(m_hDevice);
  // The handle is dropped even when closing failed, so the object counts as closed and the
  // destructor does not close the same handle again.
  m_hDevice = nullptr;
  return status == FT_OK;
}

bool CZubFtd2xxHndlBase::ReloadDriver(WORD vendorId, WORD productId) {
  if (!CheckAvailable()) return false;
  return m_pReload != nullptr && m_pReload(vendorId, productId) == FT_OK;
}

// FT_Reload takes 0 for both ids as a request for all devices.
bool CZubFtd2xxHndlBase::ReloadAllDrivers() { return ReloadDriver(0, 0); }

bool CZubFtd2xxHndlBase::ApplyDefaultSettings() {
  if (!CheckDevice()) return false;
  bool result = true;
  // A failed step does not stop the following ones: each setting is tried, and one failure is
  // enough to make the result false.
  auto step = [&](FT_STATUS status) {
    if (status != FT_OK) {
      m_lErrorState = eErrorDefaultSettings;
      result = false;
    }
  };
  // The line is set to 8 data bits, 1 stop bit, no parity and no flow control; the latency and
  // transfer size that follow concern the USB side.
  step(m_pSetDataCharacteristics(m_hDevice, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE));
  step(m_pSetFlowControl(m_hDevice, FT_FLOW_NONE, 0, 0));
  step(m_pSetLatencyTimer(m_hDevice, kLatencyMs));
  step(m_pSetUSBParameters(m_hDevice, kUsbTransferSize, kUsbTransferSize));
  return result;
}

bool CZubFtd2xxHndlBase::SetTimeouts(DWORD readTimeoutMs, DWORD writeTimeoutMs) {
  if (!CheckDevice()) return false;
  return m_pSetTimeouts != nullptr && m_pSetTimeouts(m_hDevice, readTimeoutMs, writeTimeoutMs) == FT_OK;
}

bool CZubFtd2xxHndlBase::SetBaudRate(DWORD baudRate) {
  if (!CheckDevice()) return false;
  return m_pSetBaudRate(m_hDevice, baudRate) == FT_OK;
}

// Each output may be null. Once the device check has passed, the outputs are written even when the
// driver call fails, so the result has to be checked before they are used.
bool CZubFtd2xxHndlBase::GetStatus(DWORD* rxQueue, DWORD* txQueue, DWORD* eventStatus) {
  if (!CheckDevice()) return false;
  DWORD rx = 0, tx = 0, events = 0;
  const bool ok = m_pGetStatus(m_hDevice, &rx, &tx, &events) == FT_OK;
  if (rxQueue != nullptr) *rxQueue = rx;
  if (txQueue != nullptr) *txQueue = tx;
  if (eventStatus != nullptr) *eventStatus = events;
  return ok;
}

// Gives true also when no byte arrived before the timeout, so the caller must look at bytesRead.
// Read differs here: it reports zero bytes as false.
bool CZubFtd2xxHndlBase::ReadByte(BYTE* buffer, DWORD* bytesRead) {
  if (!CheckDevice()) return false;
  if (buffer == nullptr || bytesRead == nullptr) return false;
  *bytesRead = 0;
  return m_pRead(m_hDevice, buffer, 1, bytesRead) == FT_OK;
}

bool CZubFtd2xxHndlBase::Read(BYTE* buffer, DWORD length, DWORD* bytesRead) {
  if (!CheckDevice()) return false;
  if (buffer == nullptr || bytesRead == nullptr) return false;
  *bytesRead = 0;
  // Fewer bytes than asked still count as success: 3 of 10 gives true with *bytesRead 3, and the
  // caller has to ask for the rest.
  return m_pRead(m_hDevice, buffer, length, bytesRead) == FT_OK && *bytesRead > 0;
}

bool CZubFtd2xxHndlBase::Write(const BYTE* buffer, DWORD length, DWORD* bytesWritten) {
  if (!CheckDevice()) return false;
  if (buffer == nullptr || bytesWritten == nullptr) return false;
  *bytesWritten = 0;
  // The const_cast is there because the driver's write function takes a non-const pointer. A
  // partial write also gives true, so the caller compares *bytesWritten with length.
  return m_pWrite(m_hDevice, const_cast<BYTE*>(buffer), length, bytesWritten) == FT_OK && *bytesWritten > 0;
}

// The EEPROM operations need an open device; without the library none can be open.
bool CZubFtd2xxHndlBase::CheckEepromDevice() {
  // Either missing condition ends in eErrorNotOpen, unlike CheckDevice, which asks CheckAvailable
  // first.
  if (m_hDevice != nullptr && IsLibraryAvailable()) return true;
  m_lErrorState = eErrorNotOpen;
  return false;
}

// Fills data with pointers into texts, so both must belong to the caller and texts must live as
// long as data is used. The caller has to run CheckEepromDevice first, as the handle is not tested
// here.
bool CZubFtd2xxHndlBase::ReadEepromRecord(FT_PROGRAM_DATA& data, char (&texts)[4][FT_EEPROM_TEXT_SIZE]) {
  std::memset(&data, 0, sizeof(data));
  std::memset(texts, 0, sizeof(texts));
  // The driver recognises the record by the two signatures and the version, so they must be set
  // before the read.
  data.Signature1 = 0x00000000;
  data.Signature2 = 0xFFFFFFFF;
  data.Version = 2;
  data.Manufacturer = texts[0];
  data.ManufacturerId = texts[1];
  data.Description = texts[2];
  data.SerialNumber = texts[3];
  if (m_pEE_Read(m_hDevice, &data) != FT_OK) {
    m_lErrorState = eErrorEepromRead;
    return false;
  }
  // Ends each text within its buffer, whatever the driver wrote, because the callers handle them
  // as null-terminated strings.
  for (auto& text : texts) text[FT_EEPROM_TEXT_SIZE - 1] = '\0';
  return true;
}

bool CZubFtd2xxHndlBase::ReadEeprom(WORD* vendorId, WORD* productId, CStdStr<WCHAR>* manufacturer,
                                    DWORD* manufacturerLength, CStdStr<WCHAR>* description, DWORD* descriptionLength,
                                    CStdStr<WCHAR>* serialNumber, DWORD* serialNumberLength, BYTE* virtualComPort) {
  if (!CheckEepromDevice()) return false;
  FT_PROGRAM_DATA data;
  char texts[4][FT_EEPROM_TEXT_SIZE];
  if (!ReadEepromRecord(data, texts)) return false;
  if (vendorId != nullptr) *vendorId = data.VendorId;
  if (productId != nullptr) *productId = data.ProductId;
  // Each of these outputs may be null. The lengths count the terminator, so "ABC" gives 4.
  // texts[1], the manufacturer id, is not handed out.
  ToWide(texts[0], manufacturer, manufacturerLength);
  ToWide(texts[2], description, descriptionLength);
  ToWide(texts[3], serialNumber, serialNumberLength);
  // The stored flag has the opposite sense: RIsD2XX 0 means that the virtual COM port is used and
  // gives 1.
  if (virtualComPort != nullptr) *virtualComPort = data.RIsD2XX == 0 ? 1 : 0;
  return true;
}

bool CZubFtd2xxHndlBase::ProgramEeprom(WORD vendorId, WORD productId, const CStdStr<WCHAR>& manufacturer,
                                       DWORD manufacturerLength, const CStdStr<WCHAR>& description,
                                       DWORD descriptionLength, const CStdStr<WCHAR>& serialNumber,
                                       DWORD serialNumberLength, BOOL virtualComPort) {
  if (!CheckEepromDevice()) return false;
  FT_PROGRAM_DATA data;
  char texts[4][FT_EEPROM_TEXT_SIZE];
  // The current contents are read first because the whole record is written back; fields not set
  // below keep the values they have in the device.
  if (!ReadEepromRecord(data, texts)) return false;
  data.VendorId = vendorId;
  data.ProductId = productId;
  // The passed length decides whether a text is replaced. At FT_EEPROM_TEXT_SIZE or more the text
  // read from the device stays, and the programming goes on without an error.
  if (manufacturerLength < FT_EEPROM_TEXT_SIZE) CopyNarrow(manufacturer, texts[0], FT_EEPROM_TEXT_SIZE);
  if (descriptionLength < FT_EEPROM_TEXT_SIZE) CopyNarrow(description, texts[2], FT_EEPROM_TEXT_SIZE);
  if (serialNumberLength < FT_EEPROM_TEXT_SIZE) CopyNarrow(serialNumber, texts[3], FT_EEPROM_TEXT_SIZE);
  data.RIsD2XX = virtualComPort ? 0 : 1;
  if (m_pEE_Program(m_hDevice, &data) != FT_OK) {
    m_lErrorState = eErrorEepromProgram;
    return false;
  }
  return true;
}

bool CZubFtd2xxHndlBase::RescanDevices() {
  if (!CheckAvailable()) return false;
  // FT_Rescan is one of the optional functions; a library without it gives false here.
  return m_pRescan != nullptr && m_pRescan() == FT_OK;
}

bool CZubFtd2xxHndlBase::GetQueueStatus(DWORD* rxQueue) {
  if (!CheckAvailable()) return false;
  DWORD rx = 0;
  const bool ok = m_pGetQueueStatus(m_hDevice, &rx) == FT_OK;
  if (rxQueue != nullptr) *rxQueue = rx;
  return ok;
}

CStdStr<WCHAR> CZubFtd2xxHndlBase::GetStatusText(LONG status) {
  constexpr LONG count = static_cast<LONG>(sizeof(kStatusTexts) / sizeof(kStatusTexts[0]));
  // The table is indexed by the code itself and covers 0 to 18: 4 gives "FT_IO_ERROR", while 19
  // and -1 give "Unknown".
  if (status < 0 || status >= count) return CStdStr<WCHAR>(u"Unknown");
  return CStdStr<WCHAR>(kStatusTexts[status]);
}
