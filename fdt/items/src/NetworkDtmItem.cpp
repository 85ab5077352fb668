#include "fdt/items/NetworkDtmItem.h"

#include <algorithm>
#include <utility>

#include "common/MessageDialog.h"
#include "common/ZubDataConversion.h"
#include "fdt/documents/FdtXml.h"
#include "fdt/documents/StringTokenizer.h"
#include "fdt/items/ItemCommands.h"
#include "fdt/items/NetworkItems.h"

KORVEL_IMPLEMENT_SERIAL(CNetworkDtmItem, CNetworkItem, 1)

namespace {

// One pair of a device parameter text: a private parameter's name ("NodeId" when empty) and its value.
struct ParameterPair {
  CStdStr<WCHAR> name;
  CStdStr<WCHAR> value;
  CStdStr<WCHAR> ParameterName() const { return name.empty() ? CStdStr<WCHAR>(u"NodeId") : name; }
};

CStdStr<WCHAR> Trimmed(const CStdStr<WCHAR>& text) {
  const auto blank = [](WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  std::size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// "name=value;name=value": tokens at "=" and ";" read alternately as name and value; a name without a value
// ends the list. A text without a pair is one pair of an empty name and the whole text.
std::vector<ParameterPair> ParameterPairs(const CStdStr<WCHAR>& text) {
  std::vector<ParameterPair> pairs;
  CStringTokenizer tokens;
  tokens.SetDelimiters(u"=;");
  tokens.SetText(text);
  for (;;) {
    const CStdStr<WCHAR> name = tokens.NextToken();
    if (name.empty()) break;
    const CStdStr<WCHAR> value = tokens.NextToken();
    if (value.empty()) break;
    pairs.push_back({Trimmed(name), Trimmed(value)});
  }
  if (pairs.empty()) pairs.push_back({CStdStr<WCHAR>(), text});
  return pairs;
}

// A value text as a number: decimal, or hexadecimal after "0x". An empty text names no value.
bool ParameterValue(const CStdStr<WCHAR>& text, LONG& value) {
  if (text.empty()) return false;
  std::int32_t number = 0;
  if (!CDataConversionHelper::TextToValue(text, &number, false)) return false;
  value = number;
  return true;
}

// The number formatted as the value given was: "%i", or hexadecimal of the given value's width.
bool FormatLike(const CStdStr<WCHAR>& given, LONG number, CStdStr<WCHAR>& text) {
  if (given.rfind(u"0x", 0) != 0) {
    text.Format(u"%i", number);
    return true;
  }
  switch (given.size()) {
    case 4: text.Format(u"0x%.2X", static_cast<unsigned>(number) & 0xFFu); return true;
    case 6: text.Format(u"0x%.4X", static_cast<unsigned>(number) & 0xFFFFu); return true;
    case 10: text.Format(u"0x%.8X", static_cast<unsigned>(number)); return true;
    case 18: text.Format(u"0x%.16I64X", static_cast<long long>(number)); return true;
    default: return false;
  }
}

}  // namespace

CNetworkDtmItem::CNetworkDtmItem() : m_pDtmWrapper(std::make_unique<CDtmWrapper>()) {}

CNetworkDtmItem::~CNetworkDtmItem() {
  m_pFunctions.reset();
  m_pDtmWrapper.reset();
  m_pChannels.reset();
  std::lock_guard guard(m_MapLock);
  m_Texts.clear();
  for (auto& [key, value] : m_Values) VariantClear(&value);
  m_Values.clear();
}

bool CNetworkDtmItem::SetText(const CStdStr<WCHAR>&) { return false; }
bool CNetworkDtmItem::SetIdentifier(const CStdStr<WCHAR>&) { return false; }
CStdStr<WCHAR> CNetworkDtmItem::GetText() const { return CItemInformation::GetIdentifier(); }
CStdStr<WCHAR> CNetworkDtmItem::GetIdentifier() const { return CItemInformation::GetIdentifier(); }

bool CNetworkDtmItem::SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  return m_pDtmWrapper && m_pDtmWrapper->SetPrivateParameter(name, value);
}

bool CNetworkDtmItem::SetItemText(const CStdStr<WCHAR>& text) {
  const bool stored = CNetworkItem::SetText(text);
  if (m_pFunctions) m_pFunctions->CanCloseAll();
  return stored;
}

bool CNetworkDtmItem::SetItemIdentifier(const CStdStr<WCHAR>& identifier) {
  const bool stored = CNetworkItem::SetIdentifier(identifier);
  if (m_pFunctions) m_pFunctions->CanCloseAll();
  return stored;
}

void CNetworkDtmItem::HandContextToWrapper() {
  if (!m_pDtmWrapper) return;
  m_pDtmWrapper->SetView(m_pView);
  m_pDtmWrapper->SetUserContext(m_Context.m_pUserContext);
  m_pDtmWrapper->SetEventManager(m_Context.m_pEventManager);
  m_pDtmWrapper->SetInstanceManager(m_Context.m_pInstanceManager);
  m_pDtmWrapper->SetContainer(m_Context.m_pContainer);
}

bool CNetworkDtmItem::IsClassAllowed() const {
  return m_pView && m_pDtmWrapper && m_pView->IsDtmClassAllowed(m_pDtmWrapper->GetClsid());
}

bool CNetworkDtmItem::EnterSilentMode() {
  if (!m_pDtmWrapper || m_pDtmWrapper->IsSilentMode()) return false;
  m_pDtmWrapper->EnableSilentMode();
  return true;
}

CNetworkFdtChannelItem* CNetworkDtmItem::GetParentChannelItem() const {
  return dynamic_cast<CNetworkFdtChannelItem*>(m_pParent);
}

// --- life of the DTM ------------------------------------------------------------------------------------

bool CNetworkDtmItem::CreateDtm(IStream* stream) {
  if (!m_pDtmWrapper) return false;
  HandContextToWrapper();
  m_pDtmWrapper->SetState(kDtmNone);
  // The class comes from the project file: only a class the host knows is created.
  if (!IsClassAllowed()) return false;
  if (!m_pDtmWrapper->Create() || stream == nullptr || m_pDtmWrapper->GetState() != kDtmCreated ||
      !m_pDtmWrapper->SetEnvironment())
    return false;
  if (!m_pDtmWrapper->LoadDtmState(m_pDtmWrapper->GetDtm(), stream)) return false;
  m_pDtmWrapper->SetState(kDtmLoaded);
  if (!m_pDtmWrapper->Initialize()) return false;
  if (!RebuildChannelItems() || !RebuildFunctions() || !m_pDtmWrapper->Start()) return false;
  SetItemText(GetText());
  SetItemIdentifier(GetIdentifier());
  if (m_pParent && m_pParent->AddChild(this, -1) && m_pObserver) m_pObserver->OnItemAdded(m_pParent, this);
  return true;
}

bool CNetworkDtmItem::RebuildChannelItems() {
  m_pChannels = std::make_unique<CDtmChannels>();
  if (!m_pDtmWrapper || !m_pDtmWrapper->ReadChannels(m_pChannels.get())) m_pChannels.reset();
  const std::size_t count = m_pChannels ? m_pChannels->GetChannels().size() : 0;
  while (m_Children.size() < count) {
    if (!InsertChild(new CNetworkFdtChannelItem, -1, true)) return false;
  }
  while (m_Children.size() > count) RemoveAndDeleteChild(m_Children.back());
  for (std::size_t i = 0; i < count; ++i) {
    auto* channelItem = dynamic_cast<CNetworkFdtChannelItem*>(m_Children[i]);
    const CFdtChannelWrapper* channel = m_pChannels->GetChannels()[i].get();
    if (channelItem == nullptr || channel == nullptr) return false;
    channelItem->Bind(channel);
    channelItem->SetText(GetChannelName(channelItem));
  }
  return true;
}

bool CNetworkDtmItem::RebuildFunctions() {
  m_pFunctions = std::make_unique<CDtmFunctions>();
  if (!m_pDtmWrapper || !m_pDtmWrapper->ReadFunctions(m_pFunctions.get())) {
    // The trees' nodes point into the functions document: they go with it.
    SetToolTree(nullptr);
    SetWizardTree(nullptr);
    SetDocumentTree(nullptr);
    SetCommandTree(nullptr);
    m_pConnectCommand = nullptr;
    m_pRefreshCommand = nullptr;
    m_pDeleteCommand = nullptr;
    m_pRenameCommand = nullptr;
    return false;
  }
  BuildToolTree(this);
  BuildWizardTree(this);
  BuildDocumentTree(this);
  BuildCommandTree(this);
  return true;
}

bool CNetworkDtmItem::Delete(bool askParent) {
  if (m_pParent == nullptr) return false;
  if (askParent && !m_pParent->ValidateRemoveChild(this)) return false;
  if (!DeleteChildren()) return false;
  SetClosing(true);
  StopRefresh(true);
  Disconnect();
  if (m_pObserver) m_pObserver->OnItemRemoved(m_pParent, this);
  return m_pParent->RemoveChild(this);
}

bool CNetworkDtmItem::DeleteChildren() { return DeleteChildrenFromLast(); }

bool CNetworkDtmItem::SetClosing(bool closing) { return CNetworkItem::SetClosing(closing); }

bool CNetworkDtmItem::ValidateRemoveChild(CNetworkItem*) { return false; }

bool CNetworkDtmItem::HasSystemTag(const CStdStr<WCHAR>& systemTag) const {
  return m_pDtmWrapper && m_pDtmWrapper->HasSystemTag(systemTag);
}

bool CNetworkDtmItem::IsDtmReady() const {
  if (!m_pDtmWrapper) return true;
  const LONG state = m_pDtmWrapper->GetState();
  return state >= kDtmRunning && state <= kDtmOnlineLast;
}

// --- connection -----------------------------------------------------------------------------------------

bool CNetworkDtmItem::IsConnected() const {
  if (!m_pDtmWrapper) return false;
  const LONG state = m_pDtmWrapper->GetState();
  return state >= kDtmOnline && state <= kDtmOnlineLast;
}

bool CNetworkDtmItem::IsDisconnected() const { return m_pDtmWrapper && m_pDtmWrapper->IsNotConnected(); }

bool CNetworkDtmItem::Connect(bool showErrors) {
  if (!m_pDtmWrapper) return false;
  bool connected = false;
  if (CNetworkFdtChannelItem* channel = GetParentChannelItem()) {
    if (!channel->ConnectParent(showErrors)) {
      ComputeState();
      return false;
    }
    if (!channel->GetChannelWrapper()) {
      ComputeState();
      return true;
    }
    const bool setSilent = !showErrors && EnterSilentMode();
    connected = m_pDtmWrapper->Connect(channel->GetChannelWrapper()->GetCommunication());
    if (m_pConnectCommand) m_pConnectCommand->UpdateText();
    if (setSilent) m_pDtmWrapper->DisableSilentMode();
  } else {
    connected = m_pDtmWrapper->Connect(nullptr);
    if (!connected && showErrors) {
      CStdStr<WCHAR> text;
      text.Format(u"%s", CStdStr<WCHAR>(IDS_CONNECTION_FAILED).c_str());
      ShowMessageDialog(3, text);
    }
  }
  ComputeState();
  return connected;
}

bool CNetworkDtmItem::ConnectAll(bool showErrors) {
  if (!m_pConnectCommand) return true;
  const bool setSilent = EnterSilentMode();
  bool answer = false;
  if (Connect(showErrors)) {
    if (m_pConnectCommand) m_pConnectCommand->UpdateText();
    answer = AllChildren([showErrors](CNetworkItem* child) { return child->ConnectAll(showErrors); });
  }
  if (setSilent && m_pDtmWrapper) m_pDtmWrapper->DisableSilentMode();
  return answer;
}

bool CNetworkDtmItem::Disconnect() {
  if (!m_pDtmWrapper) {
    ComputeState();
    return false;
  }
  bool channelsDisconnected = true;
  for (CNetworkItem* child : std::vector<CNetworkItem*>(m_Children)) {
    if (auto* channel = dynamic_cast<CNetworkFdtChannelItem*>(child)) {
      channelsDisconnected = channel->Disconnect() && channelsDisconnected;
    }
  }
  if (!channelsDisconnected) {
    ComputeState();
    return false;
  }
  const bool disconnected = m_pDtmWrapper->Disconnect();
  if (m_pConnectCommand) m_pConnectCommand->UpdateText();
  if (disconnected) StopRefresh(true);
  ComputeState();
  return disconnected;
}

bool CNetworkDtmItem::DisconnectAll() {
  if (!m_pConnectCommand) return true;
  if (!Disconnect()) return false;
  if (m_pConnectCommand) m_pConnectCommand->UpdateText();
  return AllChildren([](CNetworkItem* child) { return child->DisconnectAll(); });
}

bool CNetworkDtmItem::ComputeState() {
  std::lock_guard guard(m_StateLock);
  if (m_nClosing != 0 || !m_pDtmWrapper) return true;
  LONG state = kItemConnected;
  if (IsDisconnected()) {
    state = kItemDisconnected;
  } else if (m_pDtmWrapper->IsOnline()) {
    state = kItemOnline;
  } else if (m_pDtmWrapper->IsRefreshStopped()) {
    state = kItemPaused;
  }
  if (state != m_nItemState) {
    m_nItemState = state;
    if (m_pObserver) m_pObserver->OnStateChanged(this, state);
  }
  return true;
}

// --- refresh --------------------------------------------------------------------------------------------

bool CNetworkDtmItem::StartRefresh(bool includeChildren) {
  if (includeChildren) {
    for (CNetworkItem* child : std::vector<CNetworkItem*>(m_Children)) child->StartRefresh(true);
  }
  if (!m_pDtmWrapper || !IsConnected()) return false;
  const LONG rate = m_pObserver ? m_pObserver->GetRefreshRate() : 0;
  if (rate == 0 || !m_pDtmWrapper->SetRefreshRate(rate)) {
    IOptionsReader* options = nullptr;
    LONG optionRate = 0;
    if (m_pView && m_pView->GetOptions(&options) && options &&
        options->ReadNumberOption(u"Online", u"RefreshRate", &optionRate)) {
      m_pDtmWrapper->SetRefreshRate(optionRate);
    }
  }
  if (!m_pDtmWrapper->StartRefresh()) return false;
  // A device connected before its refresh starts computed "paused": it now waits for its first pass.
  ComputeState();
  if (!m_pRefreshCommand) return false;
  if (m_nRefreshing == 0) {
    m_pRefreshCommand->UpdateText();
    m_nRefreshing = 1;
  }
  return true;
}

bool CNetworkDtmItem::StopRefresh(bool includeChildren) {
  if (includeChildren) {
    for (CNetworkItem* child : std::vector<CNetworkItem*>(m_Children)) child->StopRefresh(true);
  }
  if (!m_pDtmWrapper || !m_pDtmWrapper->StopRefresh()) return false;
  ComputeState();  // a device not yet online is paused now, which it does not report itself
  if (!m_pRefreshCommand) return false;
  if (m_nRefreshing == 1) {
    m_pRefreshCommand->UpdateText();
    m_nRefreshing = 0;
  }
  return true;
}

bool CNetworkDtmItem::SetRefreshRate(LONG rate) {
  const bool children = CNetworkItem::SetRefreshRate(rate);
  if (!m_pDtmWrapper || !m_pDtmWrapper->SetRefreshRate(rate)) return false;
  return children;
}

// --- channels and scans ---------------------------------------------------------------------------------

CNetworkItem* CNetworkDtmItem::SelectTargetItem() {
  std::vector<CNetworkFdtChannelItem*> candidates;
  for (CNetworkItem* child : m_Children) {
    auto* channel = dynamic_cast<CNetworkFdtChannelItem*>(child);
    if (channel == nullptr) continue;
    const CFdtChannelProtocol* first = channel->GetFirstProtocol();
    const CFdtChannelParameters* parameters = first ? first->GetChannelParameters() : nullptr;
    if (parameters == nullptr || !parameters->IsInternal()) candidates.push_back(channel);
  }
  return SelectChannel(candidates);
}

CNetworkFdtChannelItem* CNetworkDtmItem::SelectChannel(const std::vector<CNetworkFdtChannelItem*>& channels) {
  if (channels.empty()) return nullptr;
  if (channels.size() == 1) return channels.front();
  CSelectFdtChannelDlg dialog(channels);
  return dialog.DoModal() == IDOK ? dialog.GetChoice() : nullptr;
}

bool CNetworkDtmItem::CanScan() const {
  return std::any_of(m_Children.begin(), m_Children.end(), [](CNetworkItem* child) { return child->CanScan(); });
}

bool CNetworkDtmItem::Scan() {
  std::vector<CNetworkFdtChannelItem*> channels;
  for (CNetworkItem* child : m_Children) {
    auto* channel = dynamic_cast<CNetworkFdtChannelItem*>(child);
    if (channel && channel->CanScan()) channels.push_back(channel);
  }
  CNetworkFdtChannelItem* chosen = SelectChannel(channels);
  return chosen && chosen->Scan();
}

bool CNetworkDtmItem::SetItemParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  bool taken = false;
  for (CNetworkItem* child : std::vector<CNetworkItem*>(m_Children)) {
    if (auto* channel = dynamic_cast<CNetworkFdtChannelItem*>(child))
      taken = channel->SetChannelParameter(name, value) || taken;
  }
  return taken;
}

bool CNetworkDtmItem::SetChildText(CNetworkItem*, const CStdStr<WCHAR>&) { return false; }
CStdStr<WCHAR> CNetworkDtmItem::GetChannelName(CNetworkFdtChannelItem*) { return CItemInformation::GetIdentifier(); }
bool CNetworkDtmItem::SetVendorId(LONG) { return false; }

// --- device parameter texts -----------------------------------------------------------------------------

bool CNetworkDtmItem::WriteDeviceParameters(const CStdStr<WCHAR>& text) {
  bool all = true;
  for (const ParameterPair& pair : ParameterPairs(text)) {
    LONG number = 0;
    if (!ParameterValue(pair.value, number)) {
      all = false;
      continue;
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    all = SetPrivateParameter(pair.ParameterName(), value) && all;
  }
  return all;
}

CStdStr<WCHAR> CNetworkDtmItem::ReadDeviceParameters(const CStdStr<WCHAR>& text) {
  if (!m_pDtmWrapper) return CStdStr<WCHAR>();
  std::vector<ParameterPair> pairs = ParameterPairs(text);
  for (ParameterPair& pair : pairs) {
    VARIANT value, number;
    VariantInit(&value);
    VariantInit(&number);
    const bool read = m_pDtmWrapper->GetPrivateParameter(pair.ParameterName(), &value) &&
                      SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4));
    VariantClear(&value);
    CStdStr<WCHAR> formatted;
    if (!read || !FormatLike(pair.value, number.lVal, formatted)) return CStdStr<WCHAR>();
    pair.value = formatted;
  }
  CStdStr<WCHAR> joined;
  for (const ParameterPair& pair : pairs) {
    if (pair.name.empty()) {
      joined += pair.value;
      break;
    }
    joined += pair.name + u"=" + pair.value + u";";
  }
  while (!joined.empty() && joined.back() == u';') joined.pop_back();
  return joined;
}

LONG CNetworkDtmItem::ParseDeviceParameterValue(const CStdStr<WCHAR>& text) {
  LONG value = 0;
  return ParameterValue(ParameterPairs(text).front().value, value) ? value : 0;
}

LONG CNetworkDtmItem::ReadDeviceParameterValue(const CStdStr<WCHAR>& text) {
  return ParseDeviceParameterValue(ReadDeviceParameters(text));
}

// --- functions ------------------------------------------------------------------------------------------

bool CNetworkDtmItem::OpenFunctionCall(const CStdStr<WCHAR>& callText) {
  CStdStr<WCHAR> invokeId;
  return m_pFunctions && OpenFunctionFromCall(m_pFunctions.get(), callText, invokeId);
}

bool CNetworkDtmItem::OpenFunction(LONG functionId, CStdStr<WCHAR>& invokeId) {
  CDtmFunctionBase* function = m_pFunctions ? m_pFunctions->FindByFunctionId(functionId) : nullptr;
  return function != nullptr && function->Open(0, m_pFunctionWindow, invokeId);
}

bool CNetworkDtmItem::OpenFunctionWithValue(LONG functionId, const CStdStr<WCHAR>&, const VARIANT& value) {
  CDtmFunctionBase* function = m_pFunctions ? m_pFunctions->FindByFunctionId(functionId) : nullptr;
  CStdStr<WCHAR> invokeId;
  if (function == nullptr || !function->Open(0, m_pFunctionWindow, invokeId)) return false;
  return function->ForwardToInstance(invokeId, value);
}

bool CNetworkDtmItem::HasFunction(LONG functionId) const {
  return m_pFunctions && m_pFunctions->FindByFunctionId(functionId) != nullptr;
}

CStdStr<WCHAR> CNetworkDtmItem::GetFunctionName(LONG functionId) const {
  CDtmFunctionBase* function = m_pFunctions ? m_pFunctions->FindByFunctionId(functionId) : nullptr;
  return function ? function->GetDisplayText() : CStdStr<WCHAR>();
}

namespace {
// The device DTM functions behind the controller's parameter commands.
constexpr LONG kSaveParametersFunction = 2;
constexpr LONG kRestoreDefaultParametersFunction = 3;
constexpr LONG kWiringOverviewFunction = 9;
}  // namespace

bool CNetworkDtmItem::RunCommandsOfFunction(LONG functionId) {
  bool answer = true;
  if (!m_pCommandTree) return answer;
  for (const auto& entry : m_pCommandTree->GetChildren()) {
    auto* command = dynamic_cast<CNetworkDtmItemCommand*>(entry.get());
    if (command && command->GetFunction() && command->GetFunction()->GetFunctionId() == functionId)
      answer = command->Execute() != 0 && answer;
  }
  return answer;
}

bool CNetworkDtmItem::SaveParameters() {
  const bool ran = RunCommandsOfFunction(kSaveParametersFunction);
  return CNetworkItem::SaveParameters() && ran;
}
bool CNetworkDtmItem::RestoreDefaultParameters() {
  const bool ran = RunCommandsOfFunction(kRestoreDefaultParametersFunction);
  return CNetworkItem::RestoreDefaultParameters() && ran;
}
bool CNetworkDtmItem::ShowWiringOverview() {
  const bool ran = RunCommandsOfFunction(kWiringOverviewFunction);
  return CNetworkItem::ShowWiringOverview() && ran;
}

bool CNetworkDtmItem::CloseAllFunctions() { return m_pFunctions && m_pFunctions->CloseAll(); }

// --- DTM data and version files -------------------------------------------------------------------------

bool CNetworkDtmItem::SaveDtm(CXmlReader* reader) { return m_pDtmWrapper && m_pDtmWrapper->SaveToXml(reader); }

bool CNetworkDtmItem::CheckDtmElement(CXmlReader* reader) {
  if (!m_pDtmWrapper || !m_pDtmWrapper->CheckXml(reader)) return false;
  CStdStr<WCHAR> name, tag;
  reader->ReadElementText(u"Name", 0, name);
  reader->ReadElementText(u"SystemTag", 0, tag);
  return true;
}

bool CNetworkDtmItem::SaveDtmState(IStream* stream) {
  return m_pDtmWrapper && m_pDtmWrapper->GetDtm() && m_pDtmWrapper->SaveDtmState(m_pDtmWrapper->GetDtm(), stream);
}

bool CNetworkDtmItem::DeleteAllVersionFiles() {
  if (!CNetworkItem::DeleteAllVersionFiles() || !m_pDtmWrapper) return false;
  IPrivateAdjustmentServer* adjustment = m_pDtmWrapper->GetAdjustmentServer();
  return adjustment == nullptr || SUCCEEDED(adjustment->DeleteAllVersionFiles());
}

bool CNetworkDtmItem::DeleteVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                        WORD applicationVersion) {
  const bool children =
      CNetworkItem::DeleteVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  IPrivateAdjustmentServer* adjustment = m_pDtmWrapper ? m_pDtmWrapper->GetAdjustmentServer() : nullptr;
  if (adjustment &&
      FAILED(adjustment->DeleteVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion)))
    return false;
  return children;
}

bool CNetworkDtmItem::UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                        WORD applicationVersion, const CStdStr<WCHAR>& path) {
  const bool children =
      CNetworkItem::UpdateVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, path);
  if (m_pDtmWrapper &&
      !m_pDtmWrapper->UpdateVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, path))
    return false;
  return children;
}

// --- the frame's additions: creation from a device type, node ids, reports kept for later ---------------

bool CNetworkDtmItem::SetDeviceType(const CDtmDeviceType& deviceType) {
  if (!m_pDtmWrapper) return false;
  if (&deviceType != &m_DeviceType) m_DeviceType = deviceType;
  HandContextToWrapper();
  m_pDtmWrapper->SetClsid(m_DeviceType.GetDtmClassId());
  if (!IsClassAllowed() || !m_pDtmWrapper->CreateNew(m_DeviceType) || !RebuildChannelItems() || !RebuildFunctions() ||
      !m_pDtmWrapper->Start())
    return false;
  const CStdStr<WCHAR> name = GetText();
  SetText(name.empty() ? m_DeviceType.GetName() : name);
  if (m_pFunctions) m_pFunctions->CanCloseAll();
  SetIdentifier(GetIdentifier());
  if (m_pFunctions) m_pFunctions->CanCloseAll();
  return true;
}

bool CNetworkDtmItem::MatchesDeviceType(const CDtmDeviceType* deviceType) {
  if (deviceType == nullptr) return false;
  CDtmDeviceType reported;
  return ReadDeviceType(reported) && CDtmDeviceType::Matches(deviceType, &reported);
}

bool CNetworkDtmItem::ReadDeviceType(CDtmDeviceType& deviceType) {
  if (!m_pDtmWrapper) return false;
  XML_PARSER document;
  if (!m_pDtmWrapper->ReadParameters(&document)) return false;
  // The device type stands below the root, or below the parameter element.
  for (const WCHAR* path : {u"FDT/fdt:DtmDeviceType", u"FDT/DTMParameter/fdt:DtmDeviceType"}) {
    if (document.SelectPath(path, 0)) return deviceType.ReadXml(&document);
  }
  return false;
}

LONG CNetworkDtmItem::GetNodeId() const {
  if (!m_pDtmWrapper) return -1;
  VARIANT value, number;
  VariantInit(&value);
  VariantInit(&number);
  LONG nodeId = -1;
  if (m_pDtmWrapper->GetPrivateParameter(u"NodeId", &value) && SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4)))
    nodeId = number.lVal;
  VariantClear(&value);
  VariantClear(&number);
  return nodeId;
}

bool CNetworkDtmItem::SetNodeId(LONG nodeId) {
  if (!m_pDtmWrapper) return false;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = nodeId;
  return m_pDtmWrapper->SetPrivateParameter(u"NodeId", value);
}

CStdStr<WCHAR> CNetworkDtmItem::GetNodeIdText() const {
  CStdStr<WCHAR> text;
  text.Format(u"%i", GetNodeId());
  return text;
}

bool CNetworkDtmItem::SetNodeIdText(const CStdStr<WCHAR>& text) {
  LONG nodeId = 0;
  return NumberFromText(text, false, nodeId) && SetNodeId(nodeId);
}

void CNetworkDtmItem::SetVersionRecord(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                       WORD applicationVersion, LONG adjust) {
  std::lock_guard guard(m_StateLock);
  m_Versions[0] = softwareVersion;
  m_Versions[1] = hardwareVersion;
  m_Versions[2] = applicationNumber;
  m_Versions[3] = applicationVersion;
  m_nAdjust = adjust;
}

void CNetworkDtmItem::GetVersionRecord(WORD& softwareVersion, WORD& hardwareVersion, WORD& applicationNumber,
                                       WORD& applicationVersion, LONG& adjust) const {
  std::lock_guard guard(m_StateLock);
  softwareVersion = m_Versions[0];
  hardwareVersion = m_Versions[1];
  applicationNumber = m_Versions[2];
  applicationVersion = m_Versions[3];
  adjust = m_nAdjust;
}

void CNetworkDtmItem::SetReplacementDeviceType(const CDtmDeviceType& deviceType) {
  if (&deviceType != &m_ReplacementDeviceType) m_ReplacementDeviceType = deviceType;
}

bool CNetworkDtmItem::QueueParameterChange(const CStdStr<WCHAR>& name, const VARIANT& value, WORD& key) {
  std::lock_guard guard(m_MapLock);
  // The keys are handed out from 1 up; the first gap is the smallest free key. Key 0 is never used: the
  // message that carries a key would otherwise name a pair that the next change replaces unread.
  // Every key below the hint is in use, so the search starts there.
  unsigned candidate = m_nFreeKeyHint;
  for (auto entry = m_Texts.lower_bound(static_cast<WORD>(candidate));
       entry != m_Texts.end() && entry->first == candidate; ++entry)
    ++candidate;
  if (candidate > 65534) return false;
  VARIANT copy;
  VariantInit(&copy);
  if (FAILED(VariantCopy(&copy, &value))) return false;
  key = static_cast<WORD>(candidate);
  m_Texts[key] = name;
  m_Values[key] = copy;
  m_nFreeKeyHint = candidate + 1;
  return true;
}

bool CNetworkDtmItem::TakeParameterChange(WORD key, CStdStr<WCHAR>& name, VARIANT* value) {
  std::lock_guard guard(m_MapLock);
  const auto text = m_Texts.find(key);
  const auto stored = m_Values.find(key);
  const bool present = text != m_Texts.end() && stored != m_Values.end();
  if (present) {
    name = text->second;
    if (value) {
      VariantClear(value);
      VariantCopy(value, &stored->second);
    }
  }
  if (text != m_Texts.end()) {
    m_Texts.erase(text);
    if (key < m_nFreeKeyHint) m_nFreeKeyHint = key;
  }
  if (stored != m_Values.end()) {
    VariantClear(&stored->second);
    m_Values.erase(stored);
  }
  return present;
}

std::size_t CNetworkDtmItem::CountParameterChanges() {
  std::lock_guard guard(m_MapLock);
  return m_Texts.size();
}

bool CNetworkDtmItem::GetParentListXml(BSTR* out) const {
  if (out == nullptr) return false;
  const CNetworkDtmItem* parent = GetParentDtmItem();
  return korvel::fdt::WriteDocument(out, {{u"xmlns", korvel::fdt::kSchemaSystemTagList}},
                                    [parent](XML_PARSER& document) {
                                      document.AddChildElement(u"DtmParentList");
                                      if (parent && parent->GetDtmWrapper()) {
                                        document.AddChildElement(u"DtmPrimaryParentSystemTag");
                                        document.SetAttribute(u"systemTag", parent->GetDtmWrapper()->GetSystemTag());
                                        korvel::fdt::ReturnToParent(document);
                                      }
                                      korvel::fdt::ReturnToParent(document);
                                      return true;
                                    });
}

CNetworkFdtChannelItem* CNetworkDtmItem::FindChannelChild(const CStdStr<WCHAR>& channelPath) const {
  for (CNetworkItem* child : m_Children) {
    auto* channel = dynamic_cast<CNetworkFdtChannelItem*>(child);
    if (channel && channel->HasChannelPath(channelPath)) return channel;
  }
  return nullptr;
}
