/*
 * Passes the private communication calls of a device DTM on to an in-process protocol stack
 * manager and turns the results into HRESULTs, error codes and newly allocated BSTRs. A test first
 * calls OpenSimulator or PretendOpen, which sets the handle that PS_GetProtocolStack later gives
 * out. Commands arrive in PS_ExecuteCommand as an image, are loaded, run by the manager,
 * optionally rewritten, stored again and, if a faulty answer is set, damaged by Corrupt. One
 * non-recursive mutex guards the handle, the selection list and the scripted answers, and it stays
 * held while the manager runs a command.
 */
#include "testing/parent_channel/ParentChannel.h"

#include <cstring>

#include "comm/framework/core/CommandBstr.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/stacks/ProtocolStacks.h"
#include "platform/com/bstr.h"

namespace korvel::testing {

namespace {

// The one stack name this channel opens itself, and the only one PS_GetProtocolStack accepts.
constexpr WCHAR kStack[] = u"KORVEL SERIAL V2";

using korvel::com::BstrText;
using korvel::com::NewBstr;

// Maps the manager's convention (non-zero is success) to COM: the HRESULT is only S_OK or E_FAIL,
// and the detail goes into the error code, which is 0 on success. The caller may pass a null
// errorCode.
HRESULT Result(int done, const CErrorInfo& error, ULONG* errorCode) {
  if (errorCode != nullptr) *errorCode = done != 0 ? 0 : error.GetErrorCode();
  return done != 0 ? S_OK : E_FAIL;
}

// Widens each char to one UTF-16 unit without decoding, so the paths passed in must be plain
// ASCII.
CStdStr<WCHAR> Wide(const std::string& text) { return CStdStr<WCHAR>(std::u16string(text.begin(), text.end())); }

}  // namespace

CParentChannel::CParentChannel() = default;

// Closing takes m_Lock, so the last reference must not be released by code that holds it.
CParentChannel::~CParentChannel() { CloseAll(); }

// CreateInstance leaves the reference count at 0; the AddRef gives the caller the one reference it
// must release. Null when creation fails.
CParentChannel* CParentChannel::Create() {
  korvel::com::CComObject<CParentChannel>* object = nullptr;
  if (FAILED(korvel::com::CComObject<CParentChannel>::CreateInstance(&object))) return nullptr;
  object->AddRef();
  return object;
}

// Holds the lock over the whole sequence, so no DTM call sees a half-configured interface. The
// steps depend on each other: the stack must exist before its interface manager can be fetched,
// and the handle comes last.
bool CParentChannel::OpenSimulator(const std::string& simulationFolder, const std::string& simulatorProgram,
                                   const std::u16string& port) {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (!m_Manager.InitProtocolStack(kStack, nullptr)) return false;
  CInterfaceManager* interfaces = nullptr;
  if (!m_Manager.GetInterfaceManager(kStack, u"IPC", &interfaces)) {
    // The stack may be there without the IPC interface; then it is added and the interface manager
    // is asked for a second time, since the first request set none.
    if (!m_Manager.AddInterfaceToOpenStack(kStack, u"IPC", nullptr) ||
        !m_Manager.GetInterfaceManager(kStack, u"IPC", &interfaces)) {
      return false;
    }
  }
  // The cast is unchecked and relies on the object registered for "IPC" being a CIpcInfoHandling.
  // A null pointer stays null through it, so the test below still works.
  auto* ipc = static_cast<CIpcInfoHandling*>(interfaces->GetDeviceInfoHandling(u"IPC"));
  if (ipc == nullptr) return false;
  // Folder and program are set before the interface is reinitialised below, so that it starts
  // again with these values and not its earlier ones.
  ipc->SetSimulationFolder(Wide(simulationFolder));
  ipc->SetSimulatorPath(Wide(simulatorProgram));
  if (!m_Manager.ReinitProtocolStackInterface(kStack, u"IPC", nullptr)) return false;
  // Ports keep the files they were given first (the interface may have scanned its default folder before):
  // without a port named, the first port whose file lies in the folder.
  CStdStr<WCHAR> chosen = port;
  if (chosen.empty()) {
    // The device list is refreshed before it is read, so that the candidates include ports for the
    // files in the folder just set.
    ipc->UpdateDeviceInfos();
    korvel::comm::NameList ports;
    ipc->GetDeviceNameSelection(&ports);
    const CStdStr<WCHAR> folder = Wide(simulationFolder);
    for (const CStdStr<WCHAR>& candidate : ports) {
      CStdStr<WCHAR> file;
      // rfind with position 0 matches only at the start of the string, so this is a prefix test:
      // with folder "/tmp/a", the file "/tmp/a/x.sim" is taken and "/var/tmp/a/x.sim" is passed
      // over.
      if (ipc->GetSimulationFile(candidate, &file) && file.rfind(folder, 0) == 0) {
        chosen = candidate;
        break;
      }
    }
    if (chosen.empty()) return false;
  }
  // A handle of 0 means that nothing is open, both here and in PS_GetProtocolStack.
  m_dOpenHandle = m_Manager.PS_OpenProtocolStack(kStack, u"IPC", chosen, nullptr);
  m_sOpenPort = chosen;
  return m_dOpenHandle != 0;
}

// The handle should not be 0, which stands for "no stack open". The manager is not told of it:
// name and settings queries for this handle are answered from constants, while commands still pass
// through PS_ExecuteCommand and need a loadable image.
void CParentChannel::PretendOpen(std::uint32_t handle) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_dOpenHandle = handle;
  m_bPretending = true;
}

// Takes the lock itself, so it must not be called from a method that already holds it.
void CParentChannel::CloseAll() {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Manager.PS_CloseAllProtocolStacks(nullptr);
  m_dOpenHandle = 0;
}

void CParentChannel::SetAnswerBytes(std::string bytes) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_AnswerBytes = std::move(bytes);
}

std::u16string CParentChannel::LastOpened() const { return m_sLastOpened; }

void CParentChannel::SetRewrite(std::function<void(CCommandRoot&)> rewrite) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Rewrite = std::move(rewrite);
}

// The count is captured by value, so the returned function stays usable after this call. With
// bytes = 2, a read that returned the 4 octets 01 02 03 04 comes back with 01 02.
std::function<void(CCommandRoot&)> CParentChannel::CutObjectData(std::uint32_t bytes) {
  return [bytes](CCommandRoot& command) {
    // The serial protocol V2's object read (0x60) returns its 4 octets as return parameter 1.
    CReturnParameter* data =
        command.GetParameterInfo() != nullptr ? command.GetParameterInfo()->FindReturnParameter(1) : nullptr;
    // Other commands, reads without return parameter 1 and values already shorter than the cut
    // pass through unchanged.
    if (command.GetCommandId() != 0x60 || data == nullptr || data->GetValueLength() < bytes) return;
    // The octets are copied out first because data points into the command, whose parameter the
    // next call replaces.
    const std::string kept(reinterpret_cast<const char*>(data->GetValue()), bytes);
    command.SetReturnParameterData(1, kept.data(), bytes);
  };
}

STDMETHODIMP CParentChannel::PS_GetProtocolStack(BSTR stack, ULONG* errorCode, LONG* handle) {
  if (errorCode == nullptr || handle == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  ++m_nGetCount;
  m_sLastOpened = BstrText(stack);
  // Only the stack opened by OpenSimulator or PretendOpen is reported here, not one a DTM opened
  // through PS_OpenProtocolStack. On failure the handle is left untouched.
  if (m_dOpenHandle == 0 || BstrText(stack) != kStack) {
    *errorCode = 0x10000003;
    return E_FAIL;
  }
  *errorCode = 0;
  *handle = static_cast<LONG>(m_dOpenHandle);
  return S_OK;
}

STDMETHODIMP CParentChannel::PS_OpenProtocolStack(BSTR stack, BSTR interfaceName, BSTR port, ULONG* errorCode,
                                                  LONG* handle) {
  if (errorCode == nullptr || handle == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  ++m_nOpenCount;
  // Recorded before the attempt, so a failed open shows up too, for example as "KORVEL SERIAL
  // V2|IPC|IPC0".
  m_sLastOpened = BstrText(stack) + u"|" + BstrText(interfaceName) + u"|" + BstrText(port);
  CErrorInfo error;
  const std::uint32_t opened =
      m_Manager.PS_OpenProtocolStack(BstrText(stack), BstrText(interfaceName), BstrText(port), &error);
  // The new handle belongs to the caller and does not replace m_dOpenHandle, so
  // PS_GetProtocolStack keeps answering the channel's own.
  if (opened != 0) *handle = static_cast<LONG>(opened);
  return Result(opened != 0, error, errorCode);
}

STDMETHODIMP CParentChannel::PS_CloseProtocolStack(LONG handle, ULONG* errorCode) {
  std::lock_guard<std::mutex> lock(m_Lock);
  CErrorInfo error;
  // The channel's own open stack stays open for its other children.
  if (static_cast<std::uint32_t>(handle) == m_dOpenHandle) return Result(1, error, errorCode);
  // Result takes the error by reference and reads it only in its body, after the manager call has
  // filled it in, so the order in which the arguments are evaluated does not matter.
  return Result(m_Manager.PS_CloseProtocolStack(static_cast<std::uint32_t>(handle), &error), error, errorCode);
}

STDMETHODIMP CParentChannel::PS_CloseAllProtocolStacks(ULONG* errorCode) {
  std::lock_guard<std::mutex> lock(m_Lock);
  CErrorInfo error;
  const int done = m_Manager.PS_CloseAllProtocolStacks(&error);
  // The channel's own stack is closed here as well, unlike in PS_CloseProtocolStack; from now on
  // PS_GetProtocolStack fails until a handle is set again.
  m_dOpenHandle = 0;
  return Result(done, error, errorCode);
}

STDMETHODIMP CParentChannel::PS_GetKeyHandle(BSTR stack, BSTR interfaceName, BSTR port, ULONG* errorCode,
                                             LONG* handle) {
  if (handle == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  CErrorInfo error;
  std::uint32_t key = 0;
  const int done = m_Manager.PS_GetKeyHandle(BstrText(stack), BstrText(interfaceName), BstrText(port), &key, &error);
  if (done != 0) *handle = static_cast<LONG>(key);
  return Result(done, error, errorCode);
}

STDMETHODIMP CParentChannel::PS_GetDefaultProtocolStackSettings(BSTR stack, BSTR interfaceName, BSTR /*port*/,
                                                                ULONG* baudRate, ULONG* timeout, ULONG* errorCode) {
  if (baudRate == nullptr || timeout == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  CErrorInfo error;
  // The manager writes through std::uint32_t pointers, so locals stand between it and the ULONG
  // outputs. They start at 0, and the outputs are written even when the call fails.
  std::uint32_t rate = 0;
  std::uint32_t time = 0;
  const int done =
      m_Manager.PS_GetDefaultProtocolStackSettings(BstrText(stack), BstrText(interfaceName), &rate, &time, &error);
  *baudRate = rate;
  *timeout = time;
  return Result(done, error, errorCode);
}

STDMETHODIMP CParentChannel::PS_IsProtocolStackNameSupported(BSTR stack, ULONG* errorCode) {
  std::lock_guard<std::mutex> lock(m_Lock);
  CErrorInfo error;
  // With a pretended stack the manager may not know the name, so only the fixed stack name counts
  // as supported.
  if (m_bPretending) return Result(BstrText(stack) == kStack ? 1 : 0, error, errorCode);
  return Result(m_Manager.PS_IsProtocolStackNameSupported(BstrText(stack), &error), error, errorCode);
}

// The caller must hold m_Lock. A non-zero start stores the list and rewinds; a zero start ignores
// names and continues. With two names, the first call gives name 1 and end 0, the second name 2
// and end 1, and a third fails. All selections share this one list and position, so starting
// another one ends the one in progress. An empty list fails on the first call.
HRESULT CParentChannel::Select(const CNameList& names, LONG start, BSTR* name, LONG* end) {
  if (name == nullptr || end == nullptr) return E_POINTER;
  if (start != 0) {
    m_Selection = names;
    m_nSelected = 0;
  }
  if (m_nSelected >= m_Selection.size()) return E_FAIL;
  *name = NewBstr(m_Selection[m_nSelected++]);
  *end = m_nSelected >= m_Selection.size() ? 1 : 0;
  return S_OK;
}

STDMETHODIMP CParentChannel::PS_GetProtocolStackNameSelection(LONG start, BSTR* name, LONG* end, ULONG* errorCode) {
  std::lock_guard<std::mutex> lock(m_Lock);
  CNameList names;
  // The manager is asked only at the start; later calls pass an empty list, which Select does not
  // look at, so the entries stay the same during one enumeration.
  if (start != 0) m_Manager.PS_GetProtocolStackNameSelection(&names, nullptr);
  if (errorCode != nullptr) *errorCode = 0;
  return Select(names, start, name, end);
}

STDMETHODIMP CParentChannel::PS_GetInterfaceNameSelection(BSTR stack, LONG start, BSTR* name, LONG* end,
                                                          ULONG* errorCode) {
  std::lock_guard<std::mutex> lock(m_Lock);
  CNameList names;
  if (start != 0) m_Manager.PS_GetInterfaceNameSelection(BstrText(stack), &names, nullptr);
  if (errorCode != nullptr) *errorCode = 0;
  return Select(names, start, name, end);
}

STDMETHODIMP CParentChannel::PS_GetPortNameSelection(BSTR stack, BSTR interfaceName, LONG start, BSTR* name, LONG* end,
                                                     ULONG* errorCode) {
  std::lock_guard<std::mutex> lock(m_Lock);
  CNameList names;
  if (start != 0) m_Manager.PS_GetPortNameSelection(BstrText(stack), BstrText(interfaceName), &names, nullptr);
  if (errorCode != nullptr) *errorCode = 0;
  return Select(names, start, name, end);
}

// No baud rate list is offered: the call is refused for every stack and port, and rate and end are
// not written.
STDMETHODIMP CParentChannel::PS_GetBaudrateSelection(BSTR, BSTR, BSTR, LONG, ULONG*, LONG*, ULONG* errorCode) {
  if (errorCode != nullptr) *errorCode = 0x10000001;
  return E_FAIL;
}

STDMETHODIMP CParentChannel::PS_GetProtocolStackModeSelection(BSTR stack, LONG start, BSTR* name, LONG* end,
                                                              ULONG* errorCode) {
  std::lock_guard<std::mutex> lock(m_Lock);
  CNameList names;
  if (start != 0) m_Manager.PS_GetProtocolStackModeSelection(BstrText(stack), &names, nullptr);
  if (errorCode != nullptr) *errorCode = 0;
  return Select(names, start, name, end);
}

STDMETHODIMP CParentChannel::PS_GetProtocolStackSettings(LONG handle, ULONG* baudRate, ULONG* timeout,
                                                         ULONG* errorCode) {
  if (baudRate == nullptr || timeout == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  // Only the pretended handle gets the fixed values; any other handle still goes to the manager.
  if (m_bPretending && static_cast<std::uint32_t>(handle) == m_dOpenHandle) {
    *baudRate = 1000000;
    *timeout = 500;
    if (errorCode != nullptr) *errorCode = 0;
    return S_OK;
  }
  CErrorInfo error;
  std::uint32_t rate = 0;
  std::uint32_t time = 0;
  const int done = m_Manager.PS_GetProtocolStackSettings(static_cast<std::uint32_t>(handle), &rate, &time, &error);
  *baudRate = rate;
  *timeout = time;
  return Result(done, error, errorCode);
}

STDMETHODIMP CParentChannel::PS_SetProtocolStackSettings(LONG handle, ULONG baudRate, ULONG timeout, LONG changedOnly,
                                                         ULONG* errorCode) {
  std::lock_guard<std::mutex> lock(m_Lock);
  CErrorInfo error;
  return Result(m_Manager.PS_SetProtocolStackSettings(static_cast<std::uint32_t>(handle), baudRate, timeout,
                                                      changedOnly != 0, &error),
                error, errorCode);
}

STDMETHODIMP CParentChannel::PS_GetProtocolStackMode(LONG handle, USHORT* mode, ULONG* errorCode) {
  if (mode == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  CErrorInfo error;
  std::uint16_t value = 0;
  const int done = m_Manager.PS_GetProtocolStackMode(static_cast<std::uint32_t>(handle), &value, &error);
  *mode = value;
  return Result(done, error, errorCode);
}

STDMETHODIMP CParentChannel::PS_SetProtocolStackMode(LONG handle, USHORT mode, ULONG* errorCode) {
  std::lock_guard<std::mutex> lock(m_Lock);
  CErrorInfo error;
  return Result(m_Manager.PS_SetProtocolStackMode(static_cast<std::uint32_t>(handle), mode, &error), error, errorCode);
}

STDMETHODIMP CParentChannel::PS_GetProtocolStackName(LONG handle, BSTR* name, ULONG* errorCode) {
  if (name == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_bPretending && static_cast<std::uint32_t>(handle) == m_dOpenHandle) {
    *name = NewBstr(kStack);
    if (errorCode != nullptr) *errorCode = 0;
    return S_OK;
  }
  CErrorInfo error;
  CStdStr<WCHAR> text;
  const int done = m_Manager.PS_GetProtocolStackName(static_cast<std::uint32_t>(handle), &text, &error);
  // The string is allocated only on success and is then the caller's to free; on failure the
  // output is not written.
  if (done != 0) *name = NewBstr(text);
  return Result(done, error, errorCode);
}

STDMETHODIMP CParentChannel::PS_GetInterfaceName(LONG handle, BSTR* name, ULONG* errorCode) {
  if (name == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_bPretending && static_cast<std::uint32_t>(handle) == m_dOpenHandle) {
    *name = NewBstr(u"IPC");
    if (errorCode != nullptr) *errorCode = 0;
    return S_OK;
  }
  CErrorInfo error;
  CStdStr<WCHAR> text;
  const int done = m_Manager.PS_GetInterfaceName(static_cast<std::uint32_t>(handle), &text, &error);
  if (done != 0) *name = NewBstr(text);
  return Result(done, error, errorCode);
}

STDMETHODIMP CParentChannel::PS_GetPortName(LONG handle, BSTR* name, ULONG* errorCode) {
  if (name == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_bPretending && static_cast<std::uint32_t>(handle) == m_dOpenHandle) {
    *name = NewBstr(u"IPC0");
    if (errorCode != nullptr) *errorCode = 0;
    return S_OK;
  }
  CErrorInfo error;
  CStdStr<WCHAR> text;
  const int done = m_Manager.PS_GetPortName(static_cast<std::uint32_t>(handle), &text, &error);
  if (done != 0) *name = NewBstr(text);
  return Result(done, error, errorCode);
}

// Replaces the image with a damaged one, owned by the caller like the one before. Needs m_Lock for
// m_AnswerBytes. The content is copied before the old string is freed, and lengths are in bytes
// because the image is binary and may have an odd length.
void CParentChannel::Corrupt(BSTR* image, Answer answer) {
  const UINT length = SysStringByteLen(*image);
  std::string bytes(reinterpret_cast<const char*>(*image), length);
  SysFreeString(*image);
  *image = nullptr;
  switch (answer) {
    case Answer::kNull: return;
    // An image of 101 bytes is cut to 50.
    case Answer::kTruncated: bytes.resize(bytes.size() / 2); break;
    case Answer::kOversized:
      // The first half, then a count that promises far more than follows.
      bytes.resize(bytes.size() / 2);
      // An image of 100 bytes becomes 50 + 4 + 65536 = 65590 bytes.
      bytes.append(std::string(4, '\xFF'));
      bytes.append(std::string(65536, '\x7F'));
      break;
    case Answer::kBytes: bytes = m_AnswerBytes; break;
    default: break;
  }
  *image = SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
}

// The image is both input and output: on S_OK the caller's string has been freed and replaced, on
// a failing HRESULT it is still the one passed in.
STDMETHODIMP CParentChannel::PS_ExecuteCommand(BSTR* commandData, LONG handle, LONG transactionHandle) {
  if (commandData == nullptr) return E_POINTER;
  // Counted before anything can fail, so commands that are refused or left unanswered are
  // included.
  ++m_nExecuteCount;
  std::lock_guard<std::mutex> lock(m_Lock);
  // Read once, so a SetAnswer from another thread cannot change the answer halfway through this
  // command.
  Answer answer = m_Answer.load();
  // With a count of 3 the counter goes to 2, then 1, then 0, and the third command gets the
  // countdown answer. At 0 it stays disarmed, so later commands use the set answer again.
  if (m_nCountdown > 0 && --m_nCountdown == 0) answer = m_CountdownAnswer;
  if (answer == Answer::kNoAnswer) return E_FAIL;
  // The image must load: a channel never runs a command it cannot read.
  CCommand_PS command;
  if (!korvel::comm::LoadCommandFromBstr(*commandData, command, nullptr)) return E_INVALIDARG;
  if (answer == Answer::kFailedStatus) {
    // The command is not run at all here; it goes back with a failed status inside an otherwise
    // well-formed image, and the call itself returns S_OK.
    CErrorInfo error;
    error.SetErrorCode(0x0A000001);
    command.SetStatus(false, &error);
  } else {
    // The return value is not used: the outcome travels inside the command, and the DTM reads it
    // from the image.
    m_Manager.PS_ExecuteCommand(&command, static_cast<std::uint32_t>(handle), transactionHandle);
    // Runs under m_Lock, so a rewrite must not call channel methods that take the lock; it would
    // deadlock.
    if (m_Rewrite) m_Rewrite(command);
  }
  SysFreeString(*commandData);
  *commandData = korvel::comm::StoreCommandToBstr(command);
  // The damage comes last, on the stored image, so for these answers the command has really been
  // run.
  if (answer != Answer::kNormal && answer != Answer::kFailedStatus) Corrupt(commandData, answer);
  return S_OK;
}

void CParentChannel::FailCommandAfter(int count, Answer answer) {
  std::lock_guard<std::mutex> lock(m_Lock);
  // A negative count disarms like 0. Setting a new count replaces one still running.
  m_nCountdown = count > 0 ? count : 0;
  m_CountdownAnswer = answer;
}

STDMETHODIMP CParentChannel::PS_GetCommands(LONG handle, LONG layer, BSTR* info) {
  if (info == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  CStdStr<WCHAR> text;
  if (m_Manager.PS_GetCommands(static_cast<std::uint32_t>(handle), layer, &text) == 0) return E_FAIL;
  *info = NewBstr(text);
  return S_OK;
}

STDMETHODIMP CParentChannel::PS_AbortCommands(LONG handle, VARIANT_BOOL active) {
  // Works without m_Lock on purpose of order: PS_ExecuteCommand holds it until its command is
  // done, so an abort that waited for the lock could reach the manager only after the command it
  // is meant to stop.
  return m_Manager.PS_AbortCommands(static_cast<std::uint32_t>(handle), active != VARIANT_FALSE) != 0 ? S_OK : E_FAIL;
}

}  // namespace korvel::testing
