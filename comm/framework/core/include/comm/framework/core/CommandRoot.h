#pragma once
// The one command object of every layer of the communication library. A layer fills name, layer code and
// id from its catalog, sets the input parameters, hands the command to the next layer through a gateway
// and reads status, error and return parameters when it comes back. The command archive (Serialize) is
// what the device DTM and the communication DTM exchange inside a byte BSTR; the "Command" XML element is
// the journal record.
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "common/StdString.h"
#include "common/XXMLFile.h"

class CArchive;
class CGateway;
class CJournalManagerBase;

namespace korvel::comm {

// Layer codes.
inline constexpr std::uint32_t kLayerNone = 0;
inline constexpr std::uint32_t kLayerInterface = 1;
inline constexpr std::uint32_t kLayerProtocolStack = 2;
inline constexpr std::uint32_t kLayerDevice = 3;
inline constexpr std::uint32_t kLayerVirtualDevice = 4;  // the application layer

// Command status.
inline constexpr std::int32_t kStatusIdle = 0;
inline constexpr std::int32_t kStatusSuccessful = 1;
inline constexpr std::int32_t kStatusFailed = 2;

// The version the command archive is written with and the only one it loads.
inline constexpr std::int32_t kCommandArchiveVersion = 1;

}  // namespace korvel::comm

// Start stamp, duration and run time of a command in microseconds (32 bits cover about 71 minutes).
class CJournalTime {
 public:
  CJournalTime() = default;
  virtual ~CJournalTime() = default;

  // The run time as hh:mm:ss.mmm (milliseconds rounded, without carry into the seconds).
  CStdStr<WCHAR> ToText() const;
  // The duration as ss.mmm.uuu (seconds within the minute).
  CStdStr<WCHAR> DurationToText() const;
  bool FromText(const CStdStr<WCHAR>& text);
  bool DurationFromText(const CStdStr<WCHAR>& text);
  // Start stamp, duration, run time (uint32 each).
  void Serialize(CArchive& ar);

  std::uint32_t m_dStartStamp = 0;
  std::uint32_t m_dDuration = 0;
  std::uint32_t m_dRunTime = 0;
};

class CCommandRoot {
 public:
  CCommandRoot();
  CCommandRoot(const CCommandRoot&) = delete;
  virtual ~CCommandRoot();
  CCommandRoot& operator=(const CCommandRoot& other);

  // Runs the command through its gateway, timed and recorded by its journal manager; 0 without gateway.
  virtual int Execute(void* target, void* argument, std::int32_t transactionHandle);

  void Reset();

  // Definition.
  void SetCommand(CStdStr<WCHAR> name, std::uint32_t layerCode, std::uint32_t commandId);
  bool SetName(CStdStr<WCHAR> name);
  // Defines input parameter `index` (redefined in place when it exists), Visible and Editable unless
  // said otherwise; its value is zero-filled.
  void AddParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type) {
    DefineParameter(index, std::move(name), type, 1, true, true);
  }
  void AddParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type, bool visible, bool editable) {
    DefineParameter(index, std::move(name), type, 1, visible, editable);
  }
  template <class Count, std::enable_if_t<std::is_integral_v<Count> && !std::is_same_v<Count, bool>, int> = 0>
  void AddParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type, Count elementCount) {
    DefineParameter(index, std::move(name), type, static_cast<std::uint32_t>(elementCount), true, true);
  }
  void AddParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type, std::uint32_t elementCount,
                    bool visible, bool editable) {
    DefineParameter(index, std::move(name), type, elementCount, visible, editable);
  }
  // The same on the return list; a return parameter is never editable.
  void AddReturnParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type, bool visible = true) {
    DefineReturnParameter(index, std::move(name), type, 1, visible);
  }
  template <class Count, std::enable_if_t<std::is_integral_v<Count> && !std::is_same_v<Count, bool>, int> = 0>
  void AddReturnParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type, Count elementCount) {
    DefineReturnParameter(index, std::move(name), type, static_cast<std::uint32_t>(elementCount), true);
  }
  void AddReturnParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type, std::uint32_t elementCount,
                          bool visible) {
    DefineReturnParameter(index, std::move(name), type, elementCount, visible);
  }

  // Values.
  bool SetParameterData(std::uint32_t index, const void* bytes, std::uint32_t length);
  bool SetReturnParameterData(std::uint32_t index, const void* bytes, std::uint32_t length);
  bool SetReturnParameterText(const CStdStr<WCHAR>& text);
  std::uint32_t GetParameterLength(std::uint32_t index) const;
  std::uint32_t GetReturnParameterLength(std::uint32_t index) const;

  // Status and error.
  // Status 1 or 2; the error becomes a copy of `error` (none for null), named after this command when
  // its producer names no command. The last call of every command implementation.
  void SetStatus(bool success, const CErrorInfo* error);
  void ClearStatus();
  bool GetErrorInfo(CErrorInfo* out) const;
  static CStdStr<WCHAR> GetStatusName(std::int32_t status);
  CStdStr<WCHAR> GetLayerName() const;
  bool SetLayerByName(const CStdStr<WCHAR>& text);
  CStdStr<WCHAR> GetCommandIdText() const;
  CStdStr<WCHAR> GetErrorCodeText() const;
  bool SetCommandIdFromText(const CStdStr<WCHAR>& text);
  bool SetStatusFromText(const CStdStr<WCHAR>& statusText, const CStdStr<WCHAR>& errorCodeText);

  // Layer parameters.
  bool SetLayerParameterStack(const CLayerParameterStack& stack);
  bool GetLayerParameterData(std::int32_t layerCode, const CStdStr<WCHAR>& name, void* buffer, std::uint32_t length,
                             CErrorInfo* error) const;

  // Journal time texts of the command's record; empty without one.
  CStdStr<WCHAR> GetJournalRunTimeText() const;
  CStdStr<WCHAR> GetJournalDurationText() const;

  // The command archive. Loading resets the command first; a stored version other than 1 leaves it
  // reset. A short or damaged archive raises CArchiveException.
  void Serialize(CArchive& ar);
  // The command archive as bytes.
  std::vector<BYTE> StoreToBytes() const;
  // Loads the command archive from `bytes`, catching what the archive raises. A damaged archive leaves
  // the command reset and gives false with 0x10000021 ("Bad File Content") in `error` when given.
  bool LoadFromBytes(std::span<const BYTE> bytes, CErrorInfo* error = nullptr);

  // The "Command" element under `parent`; null when nothing was written or the parameters failed.
  CXXMLFile::CElement* WriteJournalXml(CXXMLFile::CElement* parent, CXXMLFile* document, bool visibleOnly) const;
  bool ReadJournalXml(CXXMLFile::CElement* element, CXXMLFile* document);
  bool ReadJournalXmlFromDocument(const CStdStr<WCHAR>& text);

  // Fields set by the layer object that executes the command, for the duration of the call.
  void SetJournalManager(CJournalManagerBase* manager) { m_pJournalManager = manager; }
  CJournalManagerBase* GetJournalManager() const { return m_pJournalManager; }
  void SetGateway(CGateway* gateway) { m_pGateway = gateway; }
  CGateway* GetGateway() const { return m_pGateway; }
  void SetContextValue(std::int32_t value) { m_nContextValue = value; }
  std::int32_t GetContextValue() const { return m_nContextValue; }
  void SetJournaling(bool on) { m_bJournaling = on ? 1 : 0; }
  bool IsJournaling() const { return m_bJournaling != 0; }

  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  std::uint32_t GetLayerCode() const { return m_dLayerCode; }
  std::uint32_t GetCommandId() const { return m_dCommandId; }
  std::int32_t GetStatus() const { return m_nStatus; }
  bool GetKeepLock() const { return m_bKeepLock != 0; }
  // The command keeps ownership of what these return.
  const CErrorInfo* GetError() const { return m_pErrorInfo.get(); }
  CParameterInfo* GetParameterInfo() const { return m_pParameterInfo.get(); }
  CLayerParameterStack* GetLayerParameterStack() const { return m_pLayerParameterStack.get(); }
  CJournalTime* GetJournalTime() const { return m_pJournalTime.get(); }

 private:
  void DefineParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type, std::uint32_t elementCount,
                       bool visible, bool editable);
  void DefineReturnParameter(std::uint32_t index, CStdStr<WCHAR> name, std::uint32_t type, std::uint32_t elementCount,
                             bool visible);

  // Not owned: set by the layer object that runs the command, for the duration of the call.
  CJournalManagerBase* m_pJournalManager = nullptr;
  // Owned, for the command's lifetime.
  std::unique_ptr<CParameterInfo> m_pParameterInfo;
  std::unique_ptr<CLayerParameterStack> m_pLayerParameterStack;
  // Not owned, like the journal manager.
  CGateway* m_pGateway = nullptr;
  std::unique_ptr<CJournalTime> m_pJournalTime;
  CStdStr<WCHAR> m_sName;
  std::uint32_t m_dLayerCode = 0;
  std::uint32_t m_dCommandId = 0;
  std::int32_t m_nContextValue = -1;
  std::int32_t m_nStatus = 0;
  std::unique_ptr<CErrorInfo> m_pErrorInfo;  // owned; null without error
  // An emptied error object that ClearStatus put aside, taken again by the next SetStatus: a command run
  // again and again allocates none.
  std::unique_ptr<CErrorInfo> m_pSpareErrorInfo;
  BOOL m_bKeepLock = 0;
  BOOL m_bJournaling = 1;
};

// The command classes of the layers add no data.
class CCommand_VCS : public CCommandRoot {};
class CCommand_DCS : public CCommandRoot {};
class CCommand_PS : public CCommandRoot {};
class CCommand_I : public CCommandRoot {};

namespace korvel::comm {

// The "CommandInfo" document of a layer's vocabulary, printed into `info`: `fill(element, document)` adds
// the layer's part under the "CommandInfo" element. False without `info`, or when `fill` or the printing
// fails.
template <class Fill>
bool WriteCommandInfo(CStdStr<WCHAR>* info, Fill fill) {
  if (info == nullptr) return false;
  CXXMLFile document;
  CXXMLFile::CElement* root = document.GetRoot();
  CXXMLFile::CElement* element = root != nullptr ? root->AddChildElement() : nullptr;
  if (element == nullptr) return false;
  element->m_sText = u"CommandInfo";
  return fill(*element, document) && document.Write(info);
}

}  // namespace korvel::comm
