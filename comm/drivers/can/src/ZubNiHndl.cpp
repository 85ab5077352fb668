#include "comm/drivers/can/ZubNiHndl.h"

#include <cstring>
#include <string>

#include "comm/drivers/can/CanHndlCommon.h"
#include "platform/system/time.h"

using korvel::comm::DriverFunction;
using korvel::comm::DriverFunctionOf;

namespace {

CStdStr<WCHAR> FormFactorText(DWORD formFactor) {
  switch (formFactor) {
    case NC_HW_FORMFACTOR_PCI: return u"PCI-CAN";
    case NC_HW_FORMFACTOR_PXI: return u"PXI-CAN";
    case NC_HW_FORMFACTOR_PCMCIA: return u"PCMCIA-CAN";
    case NC_HW_FORMFACTOR_AT: return u"AT-CAN";
    default: return u"CAN";
  }
}

CStdStr<WCHAR> TransceiverText(DWORD transceiver) {
  if (transceiver == NC_HW_TRANSCEIVER_LS) return u"LS";
  if (transceiver == NC_HW_TRANSCEIVER_SW) return u"SW";
  return CStdStr<WCHAR>();
}

// The object name as the library takes it: narrow text (channel names are plain ASCII).
std::string NarrowName(const CStdStr<WCHAR>& name) {
  std::string narrow;
  narrow.reserve(name.size());
  for (WCHAR c : name) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

}  // namespace

CZubNiHndlBase::CZubNiHndlBase() { BindLibrary(); }

CZubNiHndlBase::~CZubNiHndlBase() {
  if (m_hObject != 0 && m_pCloseObject != nullptr) m_pCloseObject(m_hObject);
  m_hObject = 0;
  ReleaseLibrary();
}

// The vendor library's functions, in binding order.
std::span<const DriverFunction<CZubNiHndlBase>> CZubNiHndlBase::DriverFunctions() {
  static const DriverFunction<CZubNiHndlBase> kFunctions[] = {
      DriverFunctionOf<&CZubNiHndlBase::m_pAction>("ncAction"),
      DriverFunctionOf<&CZubNiHndlBase::m_pGetHardwareInfo>("ncGetHardwareInfo"),
      DriverFunctionOf<&CZubNiHndlBase::m_pConfig>("ncConfig"),
      DriverFunctionOf<&CZubNiHndlBase::m_pOpenObject>("ncOpenObject"),
      DriverFunctionOf<&CZubNiHndlBase::m_pCloseObject>("ncCloseObject"),
      DriverFunctionOf<&CZubNiHndlBase::m_pGetAttribute>("ncGetAttribute"),
      DriverFunctionOf<&CZubNiHndlBase::m_pSetAttribute>("ncSetAttribute"),
      DriverFunctionOf<&CZubNiHndlBase::m_pRead>("ncRead"),
      DriverFunctionOf<&CZubNiHndlBase::m_pReadMult>("ncReadMult"),
      DriverFunctionOf<&CZubNiHndlBase::m_pWrite>("ncWrite"),
      DriverFunctionOf<&CZubNiHndlBase::m_pWriteMult>("ncWriteMult"),
      DriverFunctionOf<&CZubNiHndlBase::m_pWaitForState>("ncWaitForState"),
      DriverFunctionOf<&CZubNiHndlBase::m_pStatusToString>("ncStatusToString"),
  };
  return kFunctions;
}

bool CZubNiHndlBase::CheckOpen() {
  if (!CheckAvailable()) return false;
  if (m_hObject != 0) return true;
  SetErrorState(eErrorNotOpen);
  return false;
}

bool CZubNiHndlBase::EnumerateBoards(std::vector<std::unique_ptr<CNiDeviceInfo>>& list) {
  if (!CheckAvailable()) return true;
  DWORD cards = 0;
  if (m_pGetHardwareInfo(1, 1, NC_ATTR_NUM_CARDS, sizeof(cards), &cards) < 0) return true;
  bool result = true;
  for (std::uint64_t card = 1; card <= cards; ++card) {  // 64 bits: a count of 0xFFFFFFFF must end
    result = true;
    DWORD formFactor = 0;
    DWORD ports = 0;
    DWORD transceiver = 0;
    if (m_pGetHardwareInfo(card, 1, NC_ATTR_HW_FORMFACTOR, sizeof(formFactor), &formFactor) < 0 ||
        m_pGetHardwareInfo(card, 1, NC_ATTR_NUM_PORTS, sizeof(ports), &ports) < 0 ||
        m_pGetHardwareInfo(card, 1, NC_ATTR_TRANSCEIVER, sizeof(transceiver), &transceiver) < 0 ||
        transceiver == NC_HW_TRANSCEIVER_UNUSABLE) {
      result = false;
      continue;
    }
    const CStdStr<WCHAR> formText = FormFactorText(formFactor);
    CStdStr<WCHAR> transceiverText = TransceiverText(transceiver);
    if (ProbeSelectableTransceiver(card)) transceiverText = u"XS";

    auto record = std::make_unique<CNiDeviceInfo>();
    record->SetNiNames(u"NI_" + formText, transceiverText, formText);
    for (std::uint64_t port = 1; port <= ports; ++port) {
      DWORD interfaceNumber = 0;
      if (m_pGetHardwareInfo(card, port, NC_ATTR_INTERFACE_NUM, sizeof(interfaceNumber), &interfaceNumber) < 0) {
        continue;
      }
      record->m_ChannelNames.push_back(korvel::comm::FormatCanChannelName(static_cast<LONG>(interfaceNumber)));
    }
    list.push_back(std::move(record));
  }
  return result;
}

// A card whose transceiver the software selects accepts the selection on an open channel of its first
// port; such a card is listed with the transceiver "XS".
bool CZubNiHndlBase::ProbeSelectableTransceiver(DWORD card) {
  DWORD interfaceNumber = 0;
  if (m_pGetHardwareInfo(card, 1, NC_ATTR_INTERFACE_NUM, sizeof(interfaceNumber), &interfaceNumber) < 0) {
    return false;
  }
  std::string name = NarrowName(korvel::comm::FormatCanChannelName(static_cast<LONG>(interfaceNumber)));
  NCTYPE_ATTRID ids[] = {NC_ATTR_BAUD_RATE, NC_ATTR_START_ON_OPEN, NC_ATTR_READ_Q_LEN, NC_ATTR_WRITE_Q_LEN,
                         NC_ATTR_COMP_STD,  NC_ATTR_MASK_STD,      NC_ATTR_COMP_XTD,   NC_ATTR_MASK_XTD};
  DWORD values[] = {kProbeBaudRate, 1, kProbeQueueLength, kProbeQueueLength, 0, 0, 0, 0};
  if (m_pConfig(name.data(), 8, ids, values) != NC_SUCCESS) return false;
  NCTYPE_OBJH object = 0;
  if (m_pOpenObject(name.data(), &object) < 0) return false;
  DWORD selection = 0;
  const bool selectable = m_pSetAttribute(object, NC_ATTR_TRANSCEIVER, sizeof(selection), &selection) >= 0;
  m_pCloseObject(object);
  return selectable;
}

bool CZubNiHndlBase::SelectBoard(const CNiDeviceInfo*) { return true; }

bool CZubNiHndlBase::ReleaseBoard() { return true; }

bool CZubNiHndlBase::Open(const CStdStr<WCHAR>& channelName) {
  if (!CheckAvailable()) return false;
  std::string name = NarrowName(channelName);
  NCTYPE_ATTRID ids[] = {NC_ATTR_BAUD_RATE,        NC_ATTR_START_ON_OPEN,   NC_ATTR_READ_Q_LEN, NC_ATTR_WRITE_Q_LEN,
                         NC_ATTR_COMP_STD,         NC_ATTR_MASK_STD,        NC_ATTR_COMP_XTD,   NC_ATTR_MASK_XTD,
                         NC_ATTR_CHANNEL_OPTION_1, NC_ATTR_CHANNEL_OPTION_2};
  DWORD values[] = {m_dBaudRate, 1, kOpenQueueLength, kOpenQueueLength, 0, 0, 0, 0, 0, 0};
  if (m_pConfig(name.data(), 10, ids, values) < 0) return false;
  NCTYPE_OBJH object = 0;
  if (m_pOpenObject(name.data(), &object) < 0) return false;
  m_hObject = object;
  return true;
}

bool CZubNiHndlBase::Close() {
  if (!CheckOpen()) return false;
  if (m_pCloseObject(m_hObject) < 0) return false;
  m_hObject = 0;
  return true;
}

// After bus errors (warning or error state) the channel is stopped and started again.
bool CZubNiHndlBase::Recover() {
  if (m_hObject == 0) return false;
  NCTYPE_STATE state = 0;
  if (m_pGetAttribute(m_hObject, NC_ATTR_STATE, sizeof(state), &state) < 0) return false;
  if ((state & (NC_ST_WARNING | NC_ST_ERROR)) == 0) return true;
  m_pAction(m_hObject, NC_OP_STOP, 0);
  return m_pAction(m_hObject, NC_OP_START, 0) >= 0;
}

bool CZubNiHndlBase::Purge() {
  if (!CheckOpen()) return false;
  Recover();
  NCTYPE_CAN_STRUCT frames[kPurgeFrames];
  const std::uint64_t deadline = GetClock().DeadlineAfter(kPurgeTimeMs);
  for (;;) {
    DWORD actual = 0;
    if (m_pReadMult(m_hObject, sizeof(frames), frames, &actual) < 0) return false;
    if (actual < sizeof(NCTYPE_CAN_STRUCT)) return true;
    if (GetClock().Now() >= deadline) return false;
  }
}

bool CZubNiHndlBase::SetBaudRate(DWORD baudRate, DWORD value) {
  if (!CheckAvailable()) return false;
  // A closed channel takes the rate when it is opened: Open configures it with the recorded one.
  if (m_hObject == 0) {
    m_dBaudRate = baudRate;
    m_dBaudRateValue = value;
    return true;
  }
  m_pAction(m_hObject, NC_OP_STOP, 0);
  DWORD rate = baudRate;
  if (m_pSetAttribute(m_hObject, NC_ATTR_BAUD_RATE, sizeof(rate), &rate) < 0) return false;
  m_dBaudRate = baudRate;
  m_dBaudRateValue = value;
  return m_pAction(m_hObject, NC_OP_START, 0) >= 0;
}

bool CZubNiHndlBase::Write(BOOL extended, DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length) {
  if (!CheckOpen()) return false;
  if (data == nullptr) return false;
  NCTYPE_CAN_FRAME frame{};
  frame.ArbitrationId = extended ? ((id & 0x1FFFFFFF) | NC_FL_CAN_ARBID_XTD) : (id & 0x7FF);
  const DWORD count = dlc < 8 ? dlc : 8;
  if (remote) {
    frame.IsRemote = 1;
    frame.DataLength = static_cast<BYTE>(count);
  } else {
    frame.DataLength = static_cast<BYTE>(count < length ? count : length);
    std::memcpy(frame.Data, data, frame.DataLength);
  }
  return m_pWrite(m_hObject, sizeof(frame), &frame) == NC_SUCCESS;
}

bool CZubNiHndlBase::Read(BOOL extended, DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data,
                          DWORD* length) {
  return ReadFrame(extended, false, 0, 0, timeoutMs, id, remote, dlc, data, length);
}

bool CZubNiHndlBase::ReadFiltered(BOOL extended, DWORD wantedId, BOOL wantedFrameType, DWORD timeoutMs, DWORD* id,
                                  BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) {
  return ReadFrame(extended, true, wantedId, wantedFrameType, timeoutMs, id, remote, dlc, data, length);
}

bool CZubNiHndlBase::ReadFrame(BOOL extended, bool filtered, DWORD wantedId, BOOL wantedFrameType, DWORD timeoutMs,
                               DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) {
  if (!CheckOpen()) return false;
  const DWORD mask = extended ? 0x1FFFFFFF : 0x7FF;
  korvel::comm::CCanReadTimeout timeout(GetClock(), timeoutMs);
  while (!timeout.Expired()) {
    NCTYPE_STATE state = 0;
    if (m_pWaitForState(m_hObject, NC_ST_READ_AVAIL, timeout.RemainingMs(), &state) < 0 ||
        (state & NC_ST_READ_AVAIL) == 0) {
      continue;
    }
    NCTYPE_CAN_STRUCT frame{};
    if (m_pRead(m_hObject, sizeof(frame), &frame) < 0) continue;
    const DWORD frameId = frame.ArbitrationId & mask;
    if (filtered && (frame.FrameType != static_cast<BYTE>(wantedFrameType) || frameId != (wantedId & mask))) {
      continue;
    }
    if (id != nullptr) *id = frameId;
    if (remote != nullptr) *remote = frame.FrameType;
    if (dlc != nullptr) *dlc = frame.DataLength;
    const std::size_t count = frame.FrameType == NC_FRMTYPE_DATA ? frame.DataLength : 0;
    korvel::comm::CopyCanFrameData(frame.Data, count, data, length);
    return true;
  }
  return false;
}
