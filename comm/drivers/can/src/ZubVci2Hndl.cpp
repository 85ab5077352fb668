#include "comm/drivers/can/ZubVci2Hndl.h"

#include <cwctype>

#include "comm/drivers/can/CanHndlCommon.h"
#include "platform/registry/registry.h"
#include "platform/system/time.h"

using korvel::comm::DriverFunction;
using korvel::comm::DriverFunctionOf;
using korvel::comm::RequiredDriverFunctionsBound;

namespace {

constexpr const WCHAR* kBoardsKey = u"SOFTWARE\\IXXAT\\HW";
constexpr DWORD kKeyNameSize = 260;

// A registry value as text: string values as they are, 32-bit numbers as "0x%.8X". False when the value
// cannot be read.
bool ReadValueText(HKEY key, const WCHAR* name, CStdStr<WCHAR>& text) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type == REG_DWORD) {
    DWORD number = 0;
    size = sizeof(number);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) != ERROR_SUCCESS) {
      return false;
    }
    text.Format(u"0x%.8X", number);
    return true;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  std::u16string buffer(size / sizeof(WCHAR) + 1, u'\0');
  size = static_cast<DWORD>(buffer.size() * sizeof(WCHAR));
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
    return false;
  }
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  text = buffer;
  return true;
}

void TrimRight(CStdStr<WCHAR>& text) {
  while (!text.empty() &&
         (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' || text.back() == u'\n')) {
    text.pop_back();
  }
}

// Reads a number as the C library reads it in the given base: leading digits only, 0 without any.
DWORD ReadNumber(const CStdStr<WCHAR>& text, int base) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t')) ++pos;
  if (base == 16 && pos + 1 < text.size() && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
    pos += 2;
  }
  DWORD value = 0;
  for (; pos < text.size(); ++pos) {
    const WCHAR c = text[pos];
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) break;
    value = value * static_cast<DWORD>(base) + static_cast<DWORD>(digit);
  }
  return value;
}

}  // namespace

CZubVci2HndlBase::CZubVci2HndlBase() { BindLibrary(); }

CZubVci2HndlBase::~CZubVci2HndlBase() { ReleaseLibrary(); }

// The vendor library's functions, in binding order.
std::span<const DriverFunction<CZubVci2HndlBase>> CZubVci2HndlBase::DriverFunctions() {
  static const DriverFunction<CZubVci2HndlBase> kFunctions[] = {
      DriverFunctionOf<&CZubVci2HndlBase::m_pPrepareBoard>("VCI2_PrepareBoard"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pCancelBoard>("VCI_CancelBoard"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pAssignRxQueObj>("VCI_AssignRxQueObj"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pConfigQueue>("VCI_ConfigQueue"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pInitCan>("VCI_InitCan"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pReadBoardInfo>("VCI_ReadBoardInfo"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pReadBoardStatus>("VCI_ReadBoardStatus"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pReadCanStatus>("VCI_ReadCanStatus"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pReadQueObj>("VCI_ReadQueObj"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pReadQueStatus>("VCI_ReadQueStatus"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pResetBoard>("VCI_ResetBoard"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pResetCan>("VCI_ResetCan"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pSetAccMask>("VCI_SetAccMask"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pStartCan>("VCI_StartCan"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pTransmitObj>("VCI_TransmitObj"),
      DriverFunctionOf<&CZubVci2HndlBase::m_pRequestObj>("VCI_RequestObj"),
  };
  return kFunctions;
}

bool CZubVci2HndlBase::CheckBoard() { return CheckAvailable() && IsBoardPrepared(); }

bool CZubVci2HndlBase::EnumerateBoards(std::vector<std::unique_ptr<CVci2DeviceInfo>>& list) {
  // First the enabled boards of the registry (this needs no library).
  bool found = false;
  HKEY boards = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBoardsKey, 0, KEY_READ, &boards) == ERROR_SUCCESS) {
    for (DWORD index = 0;; ++index) {
      WCHAR name[kKeyNameSize] = {};
      DWORD nameSize = kKeyNameSize;
      if (RegEnumKeyExW(boards, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      HKEY board = nullptr;
      if (RegOpenKeyExW(boards, name, 0, KEY_READ, &board) != ERROR_SUCCESS) continue;
      CStdStr<WCHAR> boardType;
      CStdStr<WCHAR> enabled;
      const bool usable = ReadValueText(board, u"", boardType) && ReadValueText(board, u"ENABLED", enabled) &&
                          ReadNumber(enabled, 16) != 0;
      RegCloseKey(board);
      if (!usable) continue;
      TrimRight(boardType);
      auto record = std::make_unique<CVci2DeviceInfo>();
      record->SetName(u"IXXAT_" + boardType);
      record->SetBoard(boardType, static_cast<WORD>(ReadNumber(CStdStr<WCHAR>(name), 10)));
      list.push_back(std::move(record));
      found = true;
    }
    RegCloseKey(boards);
  }
  if (!found) return false;

  // Then the controllers of every board, from the library.
  if (!CheckAvailable()) return false;
  for (auto& record : list) {
    if (record == nullptr || !IsKindOf(record.get(), u"CVci2DeviceInfo")) continue;
    const int board =
        m_pPrepareBoard(record->GetBoardType().c_str(), record->GetBoardIndex(), nullptr, 0, nullptr, nullptr, nullptr);
    if (board < 0) continue;
    VCI_BOARD_INFO info{};
    if (m_pReadBoardInfo(static_cast<WORD>(board), &info) == VCI_OK) {
      for (int controller = 0; controller < info.can_num; ++controller) {
        record->m_ChannelNames.push_back(korvel::comm::FormatCanChannelName(controller));
      }
    }
    m_pCancelBoard(static_cast<WORD>(board));
  }
  return true;
}

bool CZubVci2HndlBase::SelectBoard(const CVci2DeviceInfo* info) {
  if (!CheckAvailable()) return false;
  if (IsBoardPrepared()) return true;
  if (info == nullptr) return false;
  const int board =
      m_pPrepareBoard(info->GetBoardType().c_str(), info->GetBoardIndex(), nullptr, 0, nullptr, nullptr, nullptr);
  if (board < 0) return false;
  m_wBoard = static_cast<WORD>(board);
  return true;
}

bool CZubVci2HndlBase::ReleaseBoard() {
  if (!CheckAvailable()) return false;
  if (m_pCancelBoard(m_wBoard) != VCI_OK) return false;
  m_wBoard = kNoBoard;
  return true;
}

bool CZubVci2HndlBase::ReadControllerCount(BYTE& count) {
  VCI_BOARD_INFO info{};
  if (m_pReadBoardInfo(m_wBoard, &info) != VCI_OK) return false;
  count = info.can_num;
  return true;
}

bool CZubVci2HndlBase::Open(const CStdStr<WCHAR>& channelName) {
  if (!CheckBoard()) return false;
  BYTE controllers = 0;
  if (!ReadControllerCount(controllers)) return false;
  const LONG number = korvel::comm::ParseCanChannelNumber(channelName);
  if (number < 0 || number >= controllers) {
    ReleaseLibrary();
    return false;
  }
  m_bController = static_cast<BYTE>(number);
  BYTE btr0 = 0;
  BYTE btr1 = 0;
  if (!korvel::comm::LookupCanBitTiming(m_dBaudRate, btr0, btr1)) return false;
  if (m_pInitCan(m_wBoard, m_bController, btr0, btr1, 0) != VCI_OK) return false;
  if (m_pSetAccMask(m_wBoard, m_bController, 0, 0) != VCI_OK) return false;
  if (m_pConfigQueue(m_wBoard, m_bController, VCI_TX_QUE, kQueueSize, 0, 0, 0, &m_wTxQueue) != VCI_OK) return false;
  if (m_pConfigQueue(m_wBoard, m_bController, VCI_RX_QUE, kQueueSize, 0, 0, kTimestampResolution, &m_wRxQueue) !=
      VCI_OK) {
    return false;
  }
  if (m_pAssignRxQueObj(m_wBoard, m_wRxQueue, VCI_ACCEPT, 0, 0) != VCI_OK) return false;
  return m_pStartCan(m_wBoard, m_bController) == VCI_OK;
}

bool CZubVci2HndlBase::ResetChannel() {
  if (!CheckBoard()) return false;
  return m_pResetCan(m_wBoard, m_bController) == VCI_OK;
}

bool CZubVci2HndlBase::Recover() {
  if (!CheckBoard()) return false;
  VCI_CAN_STS status{};
  if (m_pReadCanStatus(m_wBoard, m_bController, &status) != VCI_OK) return false;
  if ((status.sts & (VCI_CAN_STS_BUS_OFF | VCI_CAN_STS_OVERRUN)) == 0) return true;
  return m_pResetCan(m_wBoard, m_bController) == VCI_OK && m_pStartCan(m_wBoard, m_bController) == VCI_OK;
}

bool CZubVci2HndlBase::Purge() {
  if (!CheckBoard()) return false;
  Recover();
  int waiting = m_pReadQueStatus(m_wBoard, m_wRxQueue);
  if (waiting < 0) return false;
  VCI_CAN_OBJ objects[kPurgeChunk];
  while (waiting > 0) {
    const WORD chunk = static_cast<WORD>(waiting < kPurgeChunk ? waiting : kPurgeChunk);
    const int read = m_pReadQueObj(m_wBoard, m_wRxQueue, chunk, objects);
    if (read < 0) return false;
    if (read == 0) break;  // the queue holds fewer than it reported: nothing left to drop
    waiting -= read;
  }
  return true;
}

bool CZubVci2HndlBase::SetBaudRate(DWORD baudRate, DWORD value) {
  m_dBaudRate = baudRate;
  m_dBaudRateValue = value;
  if (!CheckBoard()) return false;
  BYTE controllers = 0;
  if (!ReadControllerCount(controllers) || m_bController >= controllers) return false;
  if (m_pResetCan(m_wBoard, m_bController) != VCI_OK) return false;
  BYTE btr0 = 0;
  BYTE btr1 = 0;
  if (!korvel::comm::IsSwitchableCanRate(baudRate) || !korvel::comm::LookupCanBitTiming(baudRate, btr0, btr1)) {
    return false;
  }
  if (m_pInitCan(m_wBoard, m_bController, btr0, btr1, 0) != VCI_OK) return false;
  return m_pStartCan(m_wBoard, m_bController) == VCI_OK;
}

bool CZubVci2HndlBase::Write(DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length) {
  if (!CheckBoard()) return false;
  if (data == nullptr) return false;
  // The library reads as many bytes as the length code says: never more than a frame holds or than
  // the caller gave, as the other boards' handles do.
  BYTE count = dlc < 8 ? dlc : 8;
  if (remote) return m_pRequestObj(m_wBoard, m_wTxQueue, id & 0x7FF, count) == VCI_OK;
  if (length < count) count = static_cast<BYTE>(length);
  return m_pTransmitObj(m_wBoard, m_wTxQueue, id & 0x7FF, count, const_cast<BYTE*>(data)) == VCI_OK;
}

bool CZubVci2HndlBase::Read(DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) {
  return ReadObject(false, 0, 0, timeoutMs, id, remote, dlc, data, length);
}

bool CZubVci2HndlBase::ReadFiltered(DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote,
                                    BYTE* dlc, BYTE** data, DWORD* length) {
  return ReadObject(true, wantedId, wantedRemote, timeoutMs, id, remote, dlc, data, length);
}

bool CZubVci2HndlBase::ReadObject(bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id,
                                  BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) {
  if (!CheckBoard()) return false;
  if (timeoutMs == 0) return false;
  korvel::comm::CCanReadTimeout timeout(GetClock(), timeoutMs);
  while (!timeout.Expired()) {
    GetClock().Sleep(1);
    if (m_pReadQueStatus(m_wBoard, m_wRxQueue) <= 0) continue;
    VCI_CAN_OBJ object{};
    if (m_pReadQueObj(m_wBoard, m_wRxQueue, 1, &object) <= 0) continue;
    const DWORD objectId = object.id & 0x7FF;
    const BYTE objectDlc = object.format & VCI_FORMAT_DLC_MASK;
    const BOOL objectRemote = (object.format & VCI_FORMAT_RTR) != 0 ? TRUE : FALSE;
    if (filtered && (objectId != (wantedId & 0x7FF) || objectRemote != (wantedRemote ? TRUE : FALSE))) continue;
    if (id != nullptr) *id = objectId;
    if (remote != nullptr) *remote = objectRemote;
    if (dlc != nullptr) *dlc = objectDlc;
    // Read hands out the bytes of every object; ReadFiltered only those of a data frame.
    const std::size_t count = (filtered && objectRemote) ? 0 : objectDlc;
    korvel::comm::CopyCanFrameData(object.a_data, count, data, length);
    return true;
  }
  return false;
}
