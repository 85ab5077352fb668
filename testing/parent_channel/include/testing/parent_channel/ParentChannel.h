#pragma once
// The channel of a communication DTM as a device DTM sees it: IPrivateCommunication over the real protocol
// stack manager in process, so that a command crosses as a byte BSTR exactly as under a communication DTM.
// With the IPC interface it reaches the simulator (the real one, or the simulator core's program). It is
// strict: every handle must be one it handed out, and the command image must load.
//
// Switches make it misbehave as a broken peer would: return a null, a truncated or an oversized image,
// answer with the command failed (status 2), or not answer at all (a failing call). Safe to call from
// several threads.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/atl.h"

namespace korvel::testing {

class CParentChannel : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                       public IPrivateCommunication,
                       public korvel::com::IDispatchImpl<IFdtCommunication> {
 public:
  enum class Answer {
    kNormal,
    kNull,          // the returned image is a null BSTR
    kTruncated,     // the image cut to half its length
    kOversized,     // half the image, then an absurd count and 64 KiB of garbage
    kFailedStatus,  // the command comes back with status 2 and error 0x0A000001
    kNoAnswer,      // the call fails, the image as given
    kBytes,         // the bytes set by SetAnswerBytes
  };

  BEGIN_COM_MAP(CParentChannel)
  COM_INTERFACE_ENTRY(IPrivateCommunication)
  COM_INTERFACE_ENTRY(IFdtCommunication)
  END_COM_MAP()

  CParentChannel();
  ~CParentChannel();

  // A new object with one reference for the caller.
  static CParentChannel* Create();

  // The stack "KORVEL SERIAL V2" over IPC, its simulator the given program, its simulation files in the
  // folder; then opens the port (its handle is the one PS_GetProtocolStack answers): the given one, or without
  // one the port of the first simulation file in the folder. False when a step fails.
  bool OpenSimulator(const std::string& simulationFolder, const std::string& simulatorProgram,
                     const std::u16string& port = std::u16string());
  // The port OpenSimulator opened.
  std::u16string OpenPort() const { return m_sOpenPort; }
  // Answers as if the stack of the handle were open, without any stack behind it (a peer whose answers are
  // all scripted, as with Answer::kBytes): its names "KORVEL SERIAL V2", "IPC", "IPC0", settings 1000000/500.
  void PretendOpen(std::uint32_t handle);
  // Closes every stack handle (the simulator program ends with the last one).
  void CloseAll();

  void SetAnswer(Answer answer) { m_Answer = answer; }
  // The countdown switch: the `count`-th command from now (1: the next one) fails once, with the device's
  // error (kFailedStatus) or without an answer (kNoAnswer); the commands before and after it go as set.
  // A count of 0 disarms it.
  void FailCommandAfter(int count, Answer answer);
  // Changes every executed protocol command before it goes back (a device that answers differently); none:
  // unchanged.
  void SetRewrite(std::function<void(CCommandRoot&)> rewrite);
  // The rewrite that cuts the data of every object read to `bytes` octets (a device answering short).
  static std::function<void(CCommandRoot&)> CutObjectData(std::uint32_t bytes);
  void SetAnswerBytes(std::string bytes);
  int ExecuteCount() const { return m_nExecuteCount.load(); }
  // The handles of the last PS_OpenProtocolStack and PS_GetProtocolStack calls' names.
  std::u16string LastOpened() const;
  int GetProtocolStackCount() const { return m_nGetCount.load(); }
  int OpenProtocolStackCount() const { return m_nOpenCount.load(); }
  CProtocolStackManager& Manager() { return m_Manager; }

  // IPrivateCommunication
  STDMETHOD(PS_GetProtocolStack)(BSTR stack, ULONG* errorCode, LONG* handle) override;
  STDMETHOD(PS_OpenProtocolStack)(BSTR stack, BSTR interfaceName, BSTR port, ULONG* errorCode, LONG* handle) override;
  STDMETHOD(PS_CloseProtocolStack)(LONG handle, ULONG* errorCode) override;
  STDMETHOD(PS_CloseAllProtocolStacks)(ULONG* errorCode) override;
  STDMETHOD(PS_GetKeyHandle)(BSTR stack, BSTR interfaceName, BSTR port, ULONG* errorCode, LONG* handle) override;
  STDMETHOD(PS_GetDefaultProtocolStackSettings)
  (BSTR stack, BSTR interfaceName, BSTR port, ULONG* baudRate, ULONG* timeout, ULONG* errorCode) override;
  STDMETHOD(PS_IsProtocolStackNameSupported)(BSTR stack, ULONG* errorCode) override;
  STDMETHOD(PS_GetErrorInfo)(ULONG, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetDriverInfo)(BSTR*, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(PS_GetProtocolStackNameSelection)(LONG start, BSTR* name, LONG* end, ULONG* errorCode) override;
  STDMETHOD(PS_GetInterfaceNameSelection)(BSTR stack, LONG start, BSTR* name, LONG* end, ULONG* errorCode) override;
  STDMETHOD(PS_GetPortNameSelection)
  (BSTR stack, BSTR interfaceName, LONG start, BSTR* name, LONG* end, ULONG* errorCode) override;
  STDMETHOD(PS_GetBaudrateSelection)
  (BSTR stack, BSTR interfaceName, BSTR port, LONG start, ULONG* rate, LONG* end, ULONG* errorCode) override;
  STDMETHOD(PS_GetProtocolStackModeSelection)(BSTR stack, LONG start, BSTR* name, LONG* end, ULONG* errorCode) override;
  STDMETHOD(PS_GetProtocolStackSettings)(LONG handle, ULONG* baudRate, ULONG* timeout, ULONG* errorCode) override;
  STDMETHOD(PS_SetProtocolStackSettings)
  (LONG handle, ULONG baudRate, ULONG timeout, LONG changedOnly, ULONG* errorCode) override;
  STDMETHOD(PS_GetProtocolStackMode)(LONG handle, USHORT* mode, ULONG* errorCode) override;
  STDMETHOD(PS_SetProtocolStackMode)(LONG handle, USHORT mode, ULONG* errorCode) override;
  STDMETHOD(PS_GetProtocolStackName)(LONG handle, BSTR* name, ULONG* errorCode) override;
  STDMETHOD(PS_GetInterfaceName)(LONG handle, BSTR* name, ULONG* errorCode) override;
  STDMETHOD(PS_GetPortName)(LONG handle, BSTR* name, ULONG* errorCode) override;
  STDMETHOD(PS_ExecuteCommand)(BSTR* commandData, LONG handle, LONG transactionHandle) override;
  STDMETHOD(PS_GetCommands)(LONG handle, LONG layer, BSTR* info) override;
  STDMETHOD(PS_AbortCommands)(LONG handle, VARIANT_BOOL active) override;

  // IFdtCommunication: only what a device DTM asks of it
  STDMETHOD(UnusedCommunication1)(BSTR) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication2)(BSTR, BSTR, BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication3)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication4)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  STDMETHOD(GetSupportedProtocols)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication6)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication7)(BSTR, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(UnusedCommunication8)(BSTR, BSTR*) override { return E_NOTIMPL; }

 private:
  // A selection served entry by entry from a list made at the start.
  HRESULT Select(const CNameList& names, LONG start, BSTR* name, LONG* end);
  void Corrupt(BSTR* image, Answer answer);

  std::mutex m_Lock;
  CProtocolStackManager m_Manager;
  std::uint32_t m_dOpenHandle = 0;
  bool m_bPretending = false;
  std::u16string m_sLastOpened;
  std::u16string m_sOpenPort;
  CNameList m_Selection;
  std::size_t m_nSelected = 0;
  std::atomic<Answer> m_Answer{Answer::kNormal};
  int m_nCountdown = 0;  // under m_Lock
  Answer m_CountdownAnswer = Answer::kFailedStatus;
  std::string m_AnswerBytes;
  std::function<void(CCommandRoot&)> m_Rewrite;
  std::atomic<int> m_nExecuteCount{0};
  std::atomic<int> m_nGetCount{0};
  std::atomic<int> m_nOpenCount{0};
};

}  // namespace korvel::testing
