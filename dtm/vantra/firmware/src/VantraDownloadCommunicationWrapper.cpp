/*
 * Carries the firmware download's requests to the controller through the communication model held
 * in m_pModel. Object access, segmented writes and raw serial bytes each build their own kind of
 * command, and Execute sends it to the handle the model gives at that moment. Rate and time-out
 * bypass the commands and go to the model directly. The int methods answer 1 for success and 0 for
 * failure, including when no model is set. A segmented write has to be opened by
 * InitiateSegmentedWrite, which also stores the object that AbortSegmentedTransfer names later.
 */
#include "dtm/vantra/firmware/VantraDownloadCommunicationWrapper.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/virtual/ServoCatalog.h"
#include "dtm/vantra/core/object_access/ServoObjectAccess.h"
#include "dtm/vantra/firmware/VantraCommunicationModel.h"

namespace {

using korvel::comm::CommandReader;
using korvel::comm::CommandWriter;
using korvel::comm::kLayerDevice;
using korvel::comm::kLayerVirtualDevice;

constexpr std::uint32_t kInitiateSegmentedWrite = 0x40013;
constexpr std::uint32_t kSegmentWrite = 0x40015;
constexpr std::uint32_t kAbortSegmentedTransfer = 0x40016;
// The length of a segment travels in a single byte, so 255 is the most one command can announce.
constexpr DWORD kMaxSegment = 255;
// The abort code of a transfer the host gives up ("general error").
constexpr DWORD kAbortGeneral = 0x08000000;

// The command comes back without addressing; ReadObject and WriteObject add it with
// ApplyLayerParameters before they run it.
std::unique_ptr<CCommand_VCS_Servo> ServoCommand(std::uint32_t id) {
  auto command = std::make_unique<CCommand_VCS_Servo>();
  command->Reset();
  command->SetCommand(CStdStr<WCHAR>(), kLayerVirtualDevice, 0);
  command->InitObjectDictionaryCommand(id);
  return command;
}

// Nothing is addressed here: the initiate and abort commands carry the node as their parameter 0
// instead.
std::unique_ptr<CCommand_DCS_Vantra> VantraCommand(std::uint32_t id) {
  auto command = std::make_unique<CCommand_DCS_Vantra>();
  command->DefineCommand(id);
  return command;
}

// 0 stands both for a command without error information and for an error code of 0.
int ErrorCodeOf(const CCommandRoot& command) {
  return command.GetError() != nullptr ? static_cast<int>(command.GetError()->GetErrorCode()) : 0;
}

}  // namespace

// The stack starts empty but is never null here; a count of 0 later means that the model's own
// addressing is used.
CVantraDownloadCommunicationWrapper::CVantraDownloadCommunicationWrapper()
    : m_pLayerParameters(std::make_unique<CLayerParameterStack>()) {}

// Defined here, where CLayerParameterStack is a complete type, as the unique_ptr needs it to
// delete the stack.
CVantraDownloadCommunicationWrapper::~CVantraDownloadCommunicationWrapper() = default;

bool CVantraDownloadCommunicationWrapper::GetDeviceHandle(std::uint32_t* handle) const {
  return m_pModel != nullptr && m_pModel->GetHandle(handle);
}

// The handle is asked for again with every command, so none is kept from one call to the next.
bool CVantraDownloadCommunicationWrapper::Execute(CCommandRoot& command) {
  std::uint32_t handle = 0;
  return GetDeviceHandle(&handle) && m_pModel->ExecuteCommand(&command, handle, 0);
}

// On failure the caller's name stays as it was.
int CVantraDownloadCommunicationWrapper::GetInterfaceName(std::u16string& name) {
  std::uint32_t handle = 0;
  CStdStr<WCHAR> text;
  if (!GetDeviceHandle(&handle) || !m_pModel->GetInterfaceName(handle, &text, nullptr)) return 0;
  name = std::u16string(text.c_str());
  return 1;
}

// The rate and the time-out are read and written together; a set writes only a value that differs, with the
// other one as it stands.
struct CVantraDownloadCommunicationWrapper::Settings {
  // Kept from the read, so that the write that follows goes to the same handle.
  std::uint32_t handle = 0;
  std::uint32_t rate = 0;
  std::uint32_t timeout = 0;
};

bool CVantraDownloadCommunicationWrapper::ReadSettings(Settings& settings) {
  return GetDeviceHandle(&settings.handle) &&
         m_pModel->GetProtocolStackSettings(settings.handle, &settings.rate, &settings.timeout, nullptr);
}

// Values equal to those just read count as success without a call to the model: with a time-out of
// 500 in force, SetTimeout(500) returns 1 and sets nothing.
int CVantraDownloadCommunicationWrapper::WriteSettings(const Settings& before, std::uint32_t rate,
                                                       std::uint32_t timeout) {
  if (before.rate == rate && before.timeout == timeout) return 1;
  return m_pModel->SetProtocolStackSettings(before.handle, rate, timeout, true, nullptr) ? 1 : 0;
}

int CVantraDownloadCommunicationWrapper::GetTransferRate(int* rate) {
  Settings settings;
  if (rate == nullptr || !ReadSettings(settings)) return 0;
  *rate = static_cast<int>(settings.rate);
  return 1;
}

// The model takes both settings in one call, so the present time-out is read first and handed back
// with the new rate. If that read fails, nothing is set.
int CVantraDownloadCommunicationWrapper::SetTransferRate(int rate) {
  Settings settings;
  return ReadSettings(settings) ? WriteSettings(settings, static_cast<std::uint32_t>(rate), settings.timeout) : 0;
}

int CVantraDownloadCommunicationWrapper::GetTimeout(int* timeout) {
  Settings settings;
  if (timeout == nullptr || !ReadSettings(settings)) return 0;
  *timeout = static_cast<int>(settings.timeout);
  return 1;
}

// Mirror of SetTransferRate: here the rate is the value carried over.
int CVantraDownloadCommunicationWrapper::SetTimeout(int timeout) {
  Settings settings;
  return ReadSettings(settings) ? WriteSettings(settings, settings.rate, static_cast<std::uint32_t>(timeout)) : 0;
}

// The parent channel's protocol stack manager does not hand out the interface layer, so the serial mode of
// the port is out of reach from here.
int CVantraDownloadCommunicationWrapper::GetPortMode(WORD* /*mode*/) { return 0; }
int CVantraDownloadCommunicationWrapper::SetPortMode(WORD /*mode*/) { return 0; }

// Uses the model's own time-out call, apart from the protocol stack settings that SetTimeout
// changes; ResetChannelTimeout is the counterpart that restores it.
int CVantraDownloadCommunicationWrapper::SetChannelTimeout(DWORD value, BOOL flag) {
  return m_pModel != nullptr && m_pModel->SetTimeout(value, flag != 0) ? 1 : 0;
}

int CVantraDownloadCommunicationWrapper::ResetChannelTimeout() {
  return m_pModel != nullptr && m_pModel->RestoreTimeout() ? 1 : 0;
}

// The value read is dropped. What counts is that the controller answers with both bytes, since
// ReadObject fails on a shorter answer.
int CVantraDownloadCommunicationWrapper::CheckCommunication() {
  BYTE statusword[2] = {};
  return ReadObject(0x2001, 0, statusword, sizeof(statusword));
}

// Parameters set on the wrapper take precedence. With none, the model's addressing is used, and if
// the model has none to give, the command goes out as it was built and still counts as ready.
bool CVantraDownloadCommunicationWrapper::ApplyLayerParameters(CCommandRoot& command) {
  if (m_pModel == nullptr || !m_pLayerParameters) return false;
  if (m_pLayerParameters->GetCount() == 0) {
    CLayerParameterStack addressing;
    if (m_pModel->GetDeviceAddressing(&addressing)) command.SetLayerParameterStack(addressing);
    return true;
  }
  return command.SetLayerParameterStack(*m_pLayerParameters);
}

// Addressing must be on the command before the access object runs it through Execute. The buffer
// is filled only after the answer has proved long enough, so a failed read leaves it untouched.
int CVantraDownloadCommunicationWrapper::ReadObject(WORD index, BYTE subIndex, void* data, DWORD length) {
  if (m_pModel == nullptr || data == nullptr) return 0;
  auto command = ServoCommand(korvel::comm::kVcsServoGetObject);
  if (!ApplyLayerParameters(*command)) return 0;
  const korvel::dtm_vantra::ServoObjectAccess access([this](CCommandRoot& c) { return Execute(c); });
  const auto answer = access.Read(*command, index, subIndex, length);
  // A short answer would leave stale bytes in the caller's buffer that look like a value: it fails.
  if (!answer.done || answer.count < length) return 0;
  answer.CopyTo({static_cast<BYTE*>(data), length});
  return 1;
}

int CVantraDownloadCommunicationWrapper::WriteObject(WORD index, BYTE subIndex, const void* data, DWORD length) {
  if (m_pModel == nullptr || data == nullptr) return 0;
  auto command = ServoCommand(korvel::comm::kVcsServoSetObject);
  if (!ApplyLayerParameters(*command)) return 0;
  const korvel::dtm_vantra::ServoObjectAccess access([this](CCommandRoot& c) { return Execute(c); });
  return access.Write(*command, index, subIndex, {static_cast<const BYTE*>(data), length}).done ? 1 : 0;
}

// Looks in the wrapper's stack, or in the model's addressing when that stack is empty, and then
// asks the model for the layer parameter by handle. 0xFF means that no source knew the node.
BYTE CVantraDownloadCommunicationWrapper::GetNodeId() {
  if (m_pModel == nullptr) return 0xFF;
  CLayerParameterStack stack;
  if (m_pLayerParameters->GetCount() == 0) {
    m_pModel->GetDeviceAddressing(&stack);
  } else {
    stack = *m_pLayerParameters;
  }
  BYTE node = 0;
  if (stack.GetParameterData(static_cast<std::int32_t>(kLayerDevice), u"NodeId", &node, 1)) return node;
  std::uint32_t handle = 0;
  if (GetDeviceHandle(&handle) &&
      m_pModel->GetLayerParameter(static_cast<std::int32_t>(kLayerDevice), handle, u"NodeId", &node, 1, nullptr)) {
    return node;
  }
  return 0xFF;
}

// Announces the object and its length before any data goes; SegmentWrite then sends the data in
// pieces. An object of 600 bytes needs at least three: 255, 255 and 90.
int CVantraDownloadCommunicationWrapper::InitiateSegmentedWrite(WORD index, BYTE subIndex, DWORD objectLength) {
  if (m_pModel == nullptr) return 0;
  const BYTE node = GetNodeId();
  auto command = VantraCommand(kInitiateSegmentedWrite);
  CommandWriter out(*command);
  out.Set<BYTE>(0, node).Set<WORD>(1, index).Set<BYTE>(2, subIndex).Set<DWORD>(3, objectLength);
  if (!out.Ok() || !Execute(*command)) return 0;
  // Stored only after the controller accepted the request, because the abort names the object from
  // these two fields.
  m_wTransferIndex = index;
  m_bTransferSubIndex = subIndex;
  return 1;
}

// Sends one segment of at most 255 bytes. The caller alternates the toggle and advances through
// its data, as nothing about the position is kept here.
int CVantraDownloadCommunicationWrapper::SegmentWrite(int toggle, int moreSegments, const void* data, DWORD length,
                                                      int* lengthWritten) {
  if (m_pModel == nullptr || data == nullptr) return 0;
  const DWORD sent = std::min(length, kMaxSegment);
  // Bit 0 the toggle, bit 1 set on the last segment, which ends the transfer at the controller.
  const BYTE control = static_cast<BYTE>((toggle & 0x01) | (moreSegments == 0 ? 0x02 : 0x00));
  auto command = VantraCommand(kSegmentWrite);
  CommandWriter out(*command);
  out.Set<BYTE>(0, static_cast<BYTE>(sent))
      .Set<BYTE>(1, control)
      .Bytes(2, {static_cast<const BYTE*>(data), sent})
      .Set<BYTE>(3, 0);
  if (!out.Ok()) return 0;
  const bool done = Execute(*command);
  if (!done) return 0;
  CommandReader answer = CommandReader::Returns(*command);
  const BYTE written = answer.Get<BYTE>(1);
  if (!answer.Ok()) return 0;
  // This is the count from the controller's answer, not the length sent; it is set only when the
  // method returns 1.
  if (lengthWritten != nullptr) *lengthWritten = written;
  return 1;
}

// Names the object of the last accepted InitiateSegmentedWrite, while the node is looked up
// afresh.
int CVantraDownloadCommunicationWrapper::AbortSegmentedTransfer() {
  if (m_pModel == nullptr) return 0;
  auto command = VantraCommand(kAbortSegmentedTransfer);
  CommandWriter out(*command);
  out.Set<BYTE>(0, GetNodeId())
      .Set<WORD>(1, m_wTransferIndex)
      .Set<BYTE>(2, m_bTransferSubIndex)
      .Set<DWORD>(3, kAbortGeneral);
  return out.Ok() && Execute(*command) ? 1 : 0;
}

// The name must match exactly. Any other interface, or a name that cannot be read, makes ReadData
// and WriteData refuse before a byte moves.
bool CVantraDownloadCommunicationWrapper::IsSerialInterface() {
  std::u16string name;
  return GetInterfaceName(name) != 0 && name == u"RS232";
}

// The error code and the bytes that arrived are handed out even when the command failed, so the
// return value alone tells success.
bool CVantraDownloadCommunicationWrapper::ExecuteInterfaceRead(void* buffer, DWORD count, DWORD* bytesRead,
                                                               int* errorCode) {
  if (buffer == nullptr) return false;
  CCommand_I_RS232 command;
  command.DefineCommand(korvel::comm::kCmdRs232ReadData);
  CommandWriter out(command);
  out.Set<DWORD>(0, count);
  if (!out.Ok()) return false;
  const bool done = Execute(command);
  if (errorCode != nullptr) *errorCode = ErrorCodeOf(command);
  CommandReader answer = CommandReader::Returns(command);
  const std::span<const BYTE> data = answer.Bytes(0);
  std::memcpy(buffer, data.data(), std::min<std::size_t>(data.size(), count));
  // Reports the size of the answer, not of the part copied. ReadData compares it with count and so
  // refuses a longer answer as well as a shorter one.
  if (bytesRead != nullptr) *bytesRead = static_cast<DWORD>(data.size());
  return done;
}

bool CVantraDownloadCommunicationWrapper::ExecuteInterfaceWrite(const void* data, DWORD count, DWORD* bytesWritten,
                                                                int* errorCode) {
  if (data == nullptr) return false;
  CCommand_I_RS232 command;
  command.DefineCommand(korvel::comm::kCmdRs232WriteData);
  CommandWriter out(command);
  out.Bytes(0, {static_cast<const BYTE*>(data), count});
  if (!out.Ok()) return false;
  const bool done = Execute(command);
  if (errorCode != nullptr) *errorCode = ErrorCodeOf(command);
  CommandReader answer = CommandReader::Returns(command);
  const DWORD written = answer.Get<DWORD>(0);
  // An answer without a readable count is reported as 0 bytes written, which WriteData takes as a
  // failure for any count above 0.
  if (bytesWritten != nullptr) *bytesWritten = answer.Ok() ? written : 0;
  return done;
}

int CVantraDownloadCommunicationWrapper::ReadByte(char* byte, int* errorCode) { return ReadData(byte, 1, errorCode); }

// All or nothing: a partial read returns 0, though the bytes that came are already in the buffer.
// errorCode is left alone when the call is refused before the command is built.
int CVantraDownloadCommunicationWrapper::ReadData(void* buffer, DWORD count, int* errorCode) {
  if (m_pModel == nullptr || buffer == nullptr || !IsSerialInterface()) return 0;
  DWORD read = 0;
  return ExecuteInterfaceRead(buffer, count, &read, errorCode) && read == count ? 1 : 0;
}

// The address of the parameter is good for this call, as WriteData finishes with it before
// returning.
int CVantraDownloadCommunicationWrapper::WriteByte(char byte, int* errorCode) { return WriteData(&byte, 1, errorCode); }

int CVantraDownloadCommunicationWrapper::WriteData(const void* data, DWORD count, int* errorCode) {
  if (m_pModel == nullptr || data == nullptr || !IsSerialInterface()) return 0;
  DWORD written = 0;
  return ExecuteInterfaceWrite(data, count, &written, errorCode) && written == count ? 1 : 0;
}
