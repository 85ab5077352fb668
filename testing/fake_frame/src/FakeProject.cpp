/*
 * Plays the whole frame for a DTM through one COM object, which CFakeProject creates, scripts and
 * questions from the test side. A call that is implemented goes through Record, which writes its
 * line, wakes AwaitCall and decides whether it must fail; after that the method takes the lock and
 * answers from the tables the test has filled. Scripted topology texts go before the node tree.
 * The lock is not recursive, so Record and NotifyClients have to be called without it, while
 * FindPackage and RegisterPackage expect it held. Clients of the options server are called with
 * the lock released, because they read options in return.
 */
#include "testing/fake_frame/FakeProject.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace fdt_test {

namespace {

// A null BSTR counts as an empty text. The length comes from the BSTR itself, so zero characters
// inside the text are kept.
std::u16string Text(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : std::u16string(); }
// Allocates a text for an out parameter; it then belongs to the caller, who frees it.
BSTR NewText(const std::u16string& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }
// Widening character by character is enough here, as the digits and the minus sign are plain
// ASCII.
std::u16string Number(long long value) {
  const std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}
// Makes a text fit for a double-quoted XML attribute: A&B becomes A&amp;B. Working through the
// input once, character by character, keeps the ampersands of freshly written entities from being
// escaped again.
std::u16string Escaped(const std::u16string& text) {
  std::u16string escaped;
  for (char16_t c : text) {
    switch (c) {
      case u'&': escaped += u"&amp;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      case u'"': escaped += u"&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}
// No tags give an empty DtmSystemTagList element, not an empty text, so the answer stays a
// well-formed document.
std::u16string TagList(const std::vector<std::u16string>& tags) {
  std::u16string list = u"<DtmSystemTagList>";
  for (const auto& tag : tags) list += u"<DtmSystemTag systemTag=\"" + Escaped(tag) + u"\"/>";
  return list + u"</DtmSystemTagList>";
}

// A hung test's limit; a report that comes at all comes long before.
constexpr auto kAwaitLimit = std::chrono::seconds(60);

}  // namespace

// Reads just the member that the type tag selects. Byte types are written as numbers, not
// characters, and VARIANT_TRUE appears as "BOOL:-1". A type without a case gives its tag number: a
// VT_R8 is written as "VT5", and its value is not read.
std::u16string VariantRecord(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY: return u"EMPTY";
    case VT_I1: return u"I1:" + Number(value.cVal);
    case VT_UI1: return u"UI1:" + Number(value.bVal);
    case VT_I2: return u"I2:" + Number(value.iVal);
    case VT_UI2: return u"UI2:" + Number(value.uiVal);
    case VT_BOOL: return u"BOOL:" + Number(value.boolVal);
    case VT_I4: return u"I4:" + Number(value.lVal);
    case VT_UI4: return u"UI4:" + Number(value.ulVal);
    case VT_INT: return u"INT:" + Number(value.intVal);
    case VT_UINT: return u"UINT:" + Number(value.uintVal);
    case VT_BSTR: return u"BSTR:" + Text(value.bstrVal);
    default: return u"VT" + Number(value.vt);
  }
}

// Holds the scripted tables and answers the DTM from them. Reference counting and QueryInterface
// are left to the derived class below, which needs its own QueryInterface for the withheld
// interfaces. The tables are public because CFakeProject works on them directly, under the same
// lock.
class CFakeProjectObject : public korvel::com::CComObjectRootEx<korvel::com::CComMultiThreadModel>,
                           public korvel::com::IDispatchImpl<IFdtContainer>,
                           public korvel::com::IDispatchImpl<IDtmEvents>,
                           public korvel::com::IDispatchImpl<IFdtTopology>,
                           public korvel::com::IDispatchImpl<IDtmScanEvents>,
                           public IPrivateDtmEvents2,
                           public IPrivateFdtContainer,
                           public IProject,
                           public IHelp,
                           public IOptionsServer,
                           public IPrivateVersionFilePool,
                           public IPrivateFirmwareFilePool {
 public:
  BEGIN_COM_MAP(CFakeProjectObject)
  COM_INTERFACE_ENTRY(IFdtContainer)
  COM_INTERFACE_ENTRY(IDtmEvents)
  COM_INTERFACE_ENTRY(IPrivateDtmEvents2)
  COM_INTERFACE_ENTRY(IFdtTopology)
  COM_INTERFACE_ENTRY(IDtmScanEvents)
  COM_INTERFACE_ENTRY(IPrivateFdtContainer)
  COM_INTERFACE_ENTRY(IProject)
  COM_INTERFACE_ENTRY(IHelp)
  COM_INTERFACE_ENTRY(IOptionsServer)
  COM_INTERFACE_ENTRY(IPrivateVersionFilePool)
  COM_INTERFACE_ENTRY(IPrivateFirmwareFilePool)
  END_COM_MAP()

  // Withheld interfaces are answered before the map.
  HRESULT Query(REFIID iid, void** object) {
    // Checked first, as both outcomes below write to the pointer.
    if (object == nullptr) return E_POINTER;
    {
      std::lock_guard guard(lock);
      // Affects queries from now on; a pointer the DTM obtained earlier keeps working.
      for (const IID& withheld : withheldInterfaces) {
        if (IsEqualIID(withheld, iid)) {
          *object = nullptr;
          return E_NOINTERFACE;
        }
      }
    }
    return InternalQueryInterface(this, _GetEntries(), iid, object);
  }

  // --- IFdtContainer ---------------------------------------------------------------------------------------
  STDMETHOD(DataSetRequest1)(BSTR, VARIANT_BOOL* result) override { return Grant(result); }
  STDMETHOD(DataSetRequest2)(BSTR, VARIANT_BOOL* result) override { return Grant(result); }
  STDMETHOD(DataSetRequest3)(BSTR, VARIANT_BOOL* result) override { return Grant(result); }
  STDMETHOD(GetSchemaFolder)(BSTR*) override { return E_NOTIMPL; }

  // --- IDtmEvents ------------------------------------------------------------------------------------------
  STDMETHOD(UnusedEvent1)(BSTR, BSTR) override { return Record(u"UnusedEvent1", u""); }
  // Like the other event methods, this returns what Record answers, which is how Fail reaches the
  // DTM.
  STDMETHOD(OnErrorMessage)(BSTR tag, BSTR message) override {
    return Record(u"OnErrorMessage", Text(tag) + u" " + Text(message));
  }
  STDMETHOD(UnusedEvent3)(BSTR, BSTR, BSTR, BSTR) override { return Record(u"UnusedEvent3", u""); }
  STDMETHOD(UnusedEvent4)(BSTR, BSTR) override { return Record(u"UnusedEvent4", u""); }
  STDMETHOD(UnusedEvent5)(BSTR, BSTR) override { return Record(u"UnusedEvent5", u""); }
  STDMETHOD(OnApplicationClosed)(BSTR invokeId) override { return Record(u"OnApplicationClosed", Text(invokeId)); }
  STDMETHOD(OnFunctionsChanged)(BSTR tag) override { return Record(u"OnFunctionsChanged", Text(tag)); }
  STDMETHOD(OnChannelFunctionsChanged)(BSTR tag, BSTR channel) override {
    return Record(u"OnChannelFunctionsChanged", Text(tag) + u" " + Text(channel));
  }
  STDMETHOD(UnusedEvent9)(BSTR, BSTR) override { return Record(u"UnusedEvent9", u""); }
  STDMETHOD(UnusedEvent10)(BSTR) override { return Record(u"UnusedEvent10", u""); }
  // Only the exact VARIANT_TRUE (-1) is written as 1; a DTM that passes a plain 1 is recorded with
  // 0.
  STDMETHOD(OnOnlineStateChanged)(BSTR tag, VARIANT_BOOL online) override {
    return Record(u"OnOnlineStateChanged", Text(tag) + (online == VARIANT_TRUE ? u" 1" : u" 0"));
  }
  STDMETHOD(OnPreparedToRelease)(BSTR tag) override { return Record(u"OnPreparedToRelease", Text(tag)); }
  STDMETHOD(OnPreparedToReleaseCommunication)(BSTR tag) override {
    return Record(u"OnPreparedToReleaseCommunication", Text(tag));
  }
  STDMETHOD(OnInvokedFunctionFinished)(BSTR invokeId, VARIANT_BOOL success) override {
    return Record(u"OnInvokedFunctionFinished", Text(invokeId) + (success == VARIANT_TRUE ? u" 1" : u" 0"));
  }
  // Recorded under a name of its own, to tell it from the IDtmScanEvents method of the same name.
  // Fail must be given this name too, and the prefix "OnScanResponse" in Calls matches both.
  STDMETHOD(OnScanResponse)(BSTR response, LONG value) override {
    return Record(u"OnScanResponseEvent", Text(response) + u" " + Number(value));
  }

  // --- IPrivateDtmEvents2 ------------------------------------------------------------------------------------
  STDMETHOD(OnPrivateParameterChanged)(BSTR tag, BSTR name, VARIANT value) override {
    return Record(u"OnPrivateParameterChanged", Text(tag) + u" " + Text(name) + u" " + VariantRecord(value));
  }
  STDMETHOD(SetItemIdentification)(BSTR tag, WORD a, WORD b, WORD c, WORD d) override {
    return Record(u"SetItemIdentification",
                  Text(tag) + u" " + Number(a) + u"." + Number(b) + u"." + Number(c) + u"." + Number(d));
  }
  // The line holds the tag alone, so a test cannot see the words passed here.
  STDMETHOD(SetItemIdentification2)(BSTR tag, WORD, WORD, WORD, WORD) override {
    return Record(u"SetItemIdentification2", Text(tag));
  }
  STDMETHOD(SetItemCatalogDtm)(BSTR tag, BSTR) override { return Record(u"SetItemCatalogDtm", Text(tag)); }
  STDMETHOD(RequestStartRefresh)(BSTR tag) override { return Record(u"RequestStartRefresh", Text(tag)); }
  STDMETHOD(RequestStopRefresh)(BSTR tag) override { return Record(u"RequestStopRefresh", Text(tag)); }
  STDMETHOD(RequestItemAction)(BSTR tag) override { return Record(u"RequestItemAction", Text(tag)); }

  // --- IFdtTopology ------------------------------------------------------------------------------------------
  STDMETHOD(GetParentNodes)(BSTR systemTag, BSTR* parents) override {
    const std::u16string tag = Text(systemTag);
    // Record takes the lock itself and therefore runs before the guard below. It also runs before
    // the null check, so a call with a null pointer is in the records although it fails.
    if (FAILED(Record(u"GetParentNodes", tag)) || parents == nullptr) return E_FAIL;
    std::lock_guard guard(lock);
    // A scripted text wins over the tree and also works for a tag that has no node.
    if (const auto scripted = parentAnswers.find(tag); scripted != parentAnswers.end()) {
      *parents = NewText(scripted->second);
      return S_OK;
    }
    const auto node = nodes.find(tag);
    if (node == nodes.end()) return E_FAIL;
    std::u16string text = u"<FDT><DtmParentList>";
    // A node at the top gets an empty DtmParentList. A node below P gets P twice: as the primary
    // parent and as the single entry of the tag list.
    if (!node->second.parent.empty()) {
      text += u"<DtmPrimaryParentSystemTag systemTag=\"" + Escaped(node->second.parent) + u"\"/>" +
              TagList({node->second.parent});
    }
    *parents = NewText(text + u"</DtmParentList></FDT>");
    return S_OK;
  }
  STDMETHOD(GetChildNodes)(BSTR systemTag, BSTR channelId, BSTR* children) override {
    const std::u16string tag = Text(systemTag), path = Text(channelId);
    // The line holds tag and path separated by a space, and the space is there even when both are
    // empty.
    if (FAILED(Record(u"GetChildNodes", tag + u" " + path)) || children == nullptr) return E_FAIL;
    std::lock_guard guard(lock);
    // Found by the exact pair of tag and path; a text scripted for another path of the same tag
    // does not apply.
    if (const auto scripted = childAnswers.find({tag, path}); scripted != childAnswers.end()) {
      *children = NewText(scripted->second);
      return S_OK;
    }
    std::vector<std::u16string> tags;
    // Goes through the order of insertion, not the sorted map, so the list comes out as the test
    // built it. Every tag in the order has a node, which is why at() finds it.
    for (const auto& name : order) {
      const Node& node = nodes.at(name);
      // Nodes are chosen by channel path alone; the tag matters for the scripted answers and for
      // the request with two empty texts, which lists every node. Paths must therefore be unique
      // across parents if their lists are to differ.
      if ((tag.empty() && path.empty()) || node.channelPath == path) tags.push_back(name);
    }
    *children = NewText(u"<FDT><DtmChildList>" + TagList(tags) + u"</DtmChildList></FDT>");
    return S_OK;
  }
  // Answers the fixed tag "Created" and adds no node. A test that wants the child to be found adds
  // a node with that tag.
  STDMETHOD(CreateChild)(BSTR deviceType, BSTR channelId, BSTR* systemTag) override {
    if (FAILED(Record(u"CreateChild", Text(channelId) + u" " + Text(deviceType)))) return E_FAIL;
    if (systemTag) *systemTag = NewText(u"Created");
    return S_OK;
  }
  STDMETHOD(DeleteChild)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // Fails for an unknown tag as well as for a node without a DTM.
  STDMETHOD(GetDtmForSystemTag)(BSTR systemTag, IDtm** dtm) override {
    const std::u16string tag = Text(systemTag);
    if (FAILED(Record(u"GetDtmForSystemTag", tag)) || dtm == nullptr) return E_FAIL;
    std::lock_guard guard(lock);
    const auto node = nodes.find(tag);
    if (node == nodes.end() || !node->second.dtm) return E_FAIL;
    const HRESULT hr = node->second.dtm->QueryInterface(IID_IDtm, reinterpret_cast<void**>(dtm));
    // Counted only when a reference was really handed out, so a DTM without IDtm leaves the count
    // as it was.
    if (SUCCEEDED(hr)) ++outstanding;
    return hr;
  }
  STDMETHOD(GetDtmList)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(MoveChild)(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  // The DTM under test gives the tag back instead of releasing the pointer, since the reference is
  // dropped here on its behalf.
  STDMETHOD(ReleaseDtmForSystemTag)(BSTR systemTag, VARIANT_BOOL* result) override {
    const std::u16string tag = Text(systemTag);
    if (FAILED(Record(u"ReleaseDtmForSystemTag", tag))) return E_FAIL;
    std::lock_guard guard(lock);
    // The reference handed out goes back, as the frame's container gives it back.
    const auto node = nodes.find(tag);
    // Drops the reference that QueryInterface added in GetDtmForSystemTag. With nothing
    // outstanding it is skipped, as it would otherwise take the reference the node itself holds.
    if (outstanding > 0 && node != nodes.end() && node->second.dtm) node->second.dtm->Release();
    --outstanding;
    // The scripted answer changes only what the caller is told; by now the reference has been
    // given back either way. Without one the answer is VARIANT_TRUE.
    const auto answer = releaseAnswers.find(tag);
    if (result) *result = answer == releaseAnswers.end() || answer->second ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // --- IDtmScanEvents ------------------------------------------------------------------------------------------
  STDMETHOD(OnScanResponse)(BSTR name, BSTR response) override {
    return Record(u"OnScanResponse", Text(name) + u" " + Text(response));
  }
  STDMETHOD(UnusedScanEvent2)(BSTR, BSTR) override { return E_NOTIMPL; }

  // --- IPrivateFdtContainer, IProject, IHelp ------------------------------------------------------------
  STDMETHOD(FindDtmForDevice)(BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
  // The device type is recorded but does not choose the answer: one scripted text serves every
  // type. Until SetCatalogAnswer is called the method fails; an empty text set there is a valid
  // answer.
  STDMETHOD(GetCatalogDtmInfo)(BSTR deviceType, BSTR* initDocument) override {
    if (FAILED(Record(u"GetCatalogDtmInfo", Text(deviceType))) || initDocument == nullptr) return E_FAIL;
    std::lock_guard guard(lock);
    if (!hasCatalogAnswer) return E_FAIL;
    *initDocument = NewText(catalogAnswer);
    return S_OK;
  }
  STDMETHOD(GetProjectPath)(BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(ProjectRequest)() override { return Record(u"ProjectRequest", u""); }
  // As the frame's help: 1 for a request carried out (a failing method fails).
  STDMETHOD(ShowHelp)(LONG id, BSTR text1, BSTR text2, LONG a, LONG b, LONG c, LONG d, LONG e) override {
    return HelpAnswer(Record(u"ShowHelp", HelpRecord(id, text1, text2, a, b, c, d, e)));
  }
  STDMETHOD(ShowHelpTopic)(LONG id, BSTR text1, BSTR text2, LONG a, LONG b, LONG c, LONG d, LONG e) override {
    return HelpAnswer(Record(u"ShowHelpTopic", HelpRecord(id, text1, text2, a, b, c, d, e)));
  }

  // --- IOptionsServer: text and boolean options, and their clients ------------------------------------
  // A client is told once right after its registration and again at each change of its option (a test's
  // ChangeOption or SetBooleanOption); the server holds a reference while it is registered.
  STDMETHOD(RegisterOptionsClient)(BSTR group, BSTR name, IUnknown* client) override {
    // A null client fails, but the attempt is still recorded.
    if (FAILED(Record(u"RegisterOptionsClient", Text(group) + u" " + Text(name))) || client == nullptr) return E_FAIL;
    korvel::com::CComPtr<IOptionsClient> listener;
    // Checked before the client is stored, so a failed registration leaves no entry behind.
    if (FAILED(client->QueryInterface(IID_IOptionsClient, reinterpret_cast<void**>(&listener)))) return E_FAIL;
    {
      std::lock_guard guard(lock);
      // Registering twice makes two entries: the client is told twice at a change and has to
      // unregister twice.
      clients.push_back({{Text(group), Text(name)}, client});
    }
    // Called after the lock is released, because the client will typically read its option in this
    // call, and GetBooleanOption and GetStringOption take the lock.
    listener->OnOptionChanged();
    return S_OK;
  }
  STDMETHOD(UnregisterOptionsClient)(BSTR group, BSTR name, IUnknown* client) override {
    if (FAILED(Record(u"UnregisterOptionsClient", Text(group) + u" " + Text(name)))) return E_FAIL;
    std::lock_guard guard(lock);
    const auto found = std::find_if(clients.begin(), clients.end(), [&](const Client& registered) {
      // Compares the bare interface pointer, so a client has to unregister with the same pointer
      // it registered. One matching entry is removed per call.
      return registered.option == std::pair(Text(group), Text(name)) && registered.client.p == client;
    });
    if (found == clients.end()) return E_FAIL;
    clients.erase(found);
    return S_OK;
  }
  // An option the test has not set fails, which is different from one set to false.
  STDMETHOD(GetBooleanOption)(BSTR group, BSTR name, VARIANT_BOOL* value) override {
    if (FAILED(Record(u"GetBooleanOption", Text(group) + u" " + Text(name))) || value == nullptr) return E_FAIL;
    std::lock_guard guard(lock);
    const auto option = booleans.find({Text(group), Text(name)});
    if (option == booleans.end()) return E_FAIL;
    *value = option->second;
    return S_OK;
  }
  STDMETHOD(GetDoubleOption)(BSTR, BSTR, LONGLONG*) override { return E_NOTIMPL; }
  // A text option set to null answers a null text.
  STDMETHOD(GetStringOption)(BSTR group, BSTR name, BSTR* value) override {
    if (FAILED(Record(u"GetStringOption", Text(group) + u" " + Text(name))) || value == nullptr) return E_FAIL;
    std::lock_guard guard(lock);
    const auto option = options.find({Text(group), Text(name)});
    // The entry must exist before the null mark is looked at; SetNullStringOption therefore stores
    // both.
    if (option == options.end()) return E_FAIL;
    *value = nullTexts.count(option->first) != 0 ? nullptr : NewText(option->second);
    return S_OK;
  }
  STDMETHOD(GetOptionMinimum)(BSTR, BSTR, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHOD(GetOptionMaximum)(BSTR, BSTR, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHOD(GetOptionEntries)(BSTR, BSTR, VARIANT*) override { return E_NOTIMPL; }
  STDMETHOD(GetOptionTexts)(BSTR, BSTR, BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }
  STDMETHOD(SetBooleanOption)(BSTR group, BSTR name, VARIANT_BOOL value) override {
    if (FAILED(Record(u"SetBooleanOption", Text(group) + u" " + Text(name) + u" " + Number(value)))) return E_FAIL;
    {
      std::lock_guard guard(lock);
      booleans[{Text(group), Text(name)}] = value;
    }
    // Runs after the guarded block has ended, since NotifyClients takes the lock itself. Clients
    // are told even when the new value equals the old one.
    NotifyClients(Text(group), Text(name));
    return S_OK;
  }
  STDMETHOD(SetDoubleOption)(BSTR, BSTR, LONGLONG) override { return E_NOTIMPL; }
  // A text option the DTM sets is kept, and answered from then on.
  STDMETHOD(SetStringOption)(BSTR group, BSTR name, BSTR value) override {
    if (FAILED(Record(u"SetStringOption", Text(group) + u" " + Text(name) + u" " + Text(value)))) return E_FAIL;
    std::lock_guard guard(lock);
    options[{Text(group), Text(name)}] = Text(value);
    return S_OK;
  }
  STDMETHOD(SetOptionMinimum)(BSTR, BSTR, LONGLONG) override { return E_NOTIMPL; }
  STDMETHOD(SetOptionMaximum)(BSTR, BSTR, LONGLONG) override { return E_NOTIMPL; }
  STDMETHOD(SetEnumEntries)(BSTR, BSTR, VARIANT) override { return E_NOTIMPL; }
  STDMETHOD(ImportDtmUserLevels)(BSTR group, BSTR name, BSTR systemTag) override {
    return Record(u"ImportDtmUserLevels", Text(group) + u" " + Text(name) + u" " + Text(systemTag));
  }

  // --- IPrivateVersionFilePool and IPrivateFirmwareFilePool: one pool of packages, as the frame keeps it -----
  STDMETHOD(AddVersionFile)(WORD a, WORD b, WORD c, WORD d, BSTR path) override {
    if (FAILED(Record(u"AddVersionFile", WordsRecord(a, b, c, d) + u" " + Text(path)))) return E_FAIL;
    std::lock_guard guard(lock);
    RegisterPackage({a, b, c, d}, Text(path));
    return S_OK;
  }
  STDMETHOD(GetVersionFile)(WORD a, WORD b, WORD c, WORD d, BSTR* path) override {
    if (FAILED(Record(u"GetVersionFile", WordsRecord(a, b, c, d))) || path == nullptr) return E_FAIL;
    std::lock_guard guard(lock);
    const auto found = FindPackage({a, b, c, d});
    if (found == pool.end()) return E_FAIL;
    *path = SysAllocStringLen(found->path.data(), static_cast<UINT>(found->path.size()));
    return S_OK;
  }
  // Unlike AddVersionFile this does not create a package: unknown words fail and leave the pool
  // unchanged. A known package keeps its place in the order.
  STDMETHOD(UpdateVersionFile)(WORD a, WORD b, WORD c, WORD d, BSTR path) override {
    if (FAILED(Record(u"UpdateVersionFile", WordsRecord(a, b, c, d) + u" " + Text(path)))) return E_FAIL;
    std::lock_guard guard(lock);
    const auto found = FindPackage({a, b, c, d});
    if (found == pool.end()) return E_FAIL;
    found->path = Text(path);
    return S_OK;
  }
  // Later packages move up, so the indexes that GetFirmwareFile takes change for the same hardware
  // version.
  STDMETHOD(DeleteVersionFile)(WORD a, WORD b, WORD c, WORD d) override {
    if (FAILED(Record(u"DeleteVersionFile", WordsRecord(a, b, c, d)))) return E_FAIL;
    std::lock_guard guard(lock);
    const auto found = FindPackage({a, b, c, d});
    if (found == pool.end()) return E_FAIL;
    pool.erase(found);
    return S_OK;
  }
  // Also removes the packages that the test added with AddFirmwareFile.
  STDMETHOD(DeleteAllVersionFiles)() override {
    if (FAILED(Record(u"DeleteAllVersionFiles", u""))) return E_FAIL;
    std::lock_guard guard(lock);
    pool.clear();
    return S_OK;
  }
  // Counts packages with known and with open words alike. No package for the hardware version is a
  // count of zero, not a failure.
  STDMETHOD(GetFirmwareFileCount)(WORD hardware, LONG* count) override {
    if (FAILED(Record(u"GetFirmwareFileCount", Number(hardware))) || count == nullptr) return E_FAIL;
    std::lock_guard guard(lock);
    *count = static_cast<LONG>(
        std::count_if(pool.begin(), pool.end(), [&](const Package& p) { return p.words[1] == hardware; }));
    return S_OK;
  }
  STDMETHOD(GetFirmwareFile)(WORD hardware, LONG index, BSTR* path) override {
    if (FAILED(Record(u"GetFirmwareFile", Number(hardware) + u" " + Number(index))) || path == nullptr) return E_FAIL;
    std::lock_guard guard(lock);
    LONG position = 0;
    for (const Package& package : pool) {
      // The position advances only on packages of the wanted hardware, as the second test is
      // skipped for the others. In a pool with hardware 5, 7, 5, index 1 for hardware 5 gives the
      // third package. A negative index or one past the end falls through to E_FAIL.
      if (package.words[1] != hardware || position++ != index) continue;
      *path = SysAllocStringLen(package.path.data(), static_cast<UINT>(package.path.size()));
      return S_OK;
    }
    return E_FAIL;
  }

  // A package of the pool: its four words (only the hardware word when the test gave no other) and its path.
  // The pool is in the order of registration; a package is found by its four words, the first that matches.
  struct Package {
    // In the order software version, hardware version, application number, application version;
    // index 1 is the hardware word that the firmware methods compare.
    std::array<WORD, 4> words;
    // False for packages from AddFirmwareFile, whose other three words are zero merely as filler.
    bool wordsKnown;
    std::u16string path;
  };
  std::vector<Package>::iterator FindPackage(const std::array<WORD, 4>& words) {
    return std::find_if(pool.begin(), pool.end(), [&](const Package& p) { return p.wordsKnown && p.words == words; });
  }
  // Registering words the pool knows replaces their path; other words are appended.
  void RegisterPackage(const std::array<WORD, 4>& words, const std::u16string& path) {
    const auto found = FindPackage(words);
    if (found != pool.end()) {
      found->path = path;
    } else {
      pool.push_back(Package{words, true, path});
    }
  }

  static std::u16string WordsRecord(WORD a, WORD b, WORD c, WORD d) {
    return Number(a) + u"." + Number(b) + u"." + Number(c) + u"." + Number(d);
  }

  struct Node {
    std::u16string parent;
    std::u16string channelPath;
    korvel::com::CComPtr<IUnknown> dtm;
  };

  // Guards all the tables below, as DTMs may call from threads of their own.
  mutable std::mutex lock;
  // Signalled by Record for each new line and waited for in AwaitCall.
  mutable std::condition_variable recorded;
  std::vector<IID> withheldInterfaces;
  // Names as they are passed to Record, which for one method differs from the name of the method.
  std::set<std::u16string> failing;
  std::map<std::u16string, Node> nodes;
  std::vector<Package> pool;
  // The tags in the order AddNode first saw them; the map above is sorted by tag and cannot tell.
  std::vector<std::u16string> order;
  std::map<std::u16string, bool> releaseAnswers;
  std::map<std::u16string, std::u16string> parentAnswers;
  // Keyed by system tag and channel path.
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> childAnswers;
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> options;
  // Marks text options that answer a null BSTR instead of an empty one.
  std::set<std::pair<std::u16string, std::u16string>> nullTexts;
  std::map<std::pair<std::u16string, std::u16string>, VARIANT_BOOL> booleans;
  struct Client {
    std::pair<std::u16string, std::u16string> option;
    // Holds a reference, so a registered client stays alive until it unregisters or the object
    // goes.
    korvel::com::CComPtr<IUnknown> client;
  };
  std::vector<Client> clients;

  // Tells every client of the option, outside the lock (a client reads options again).
  void NotifyClients(const std::u16string& group, const std::u16string& name) {
    // A copy with references of its own: a client may unregister itself or others while it is
    // being told, without disturbing this loop or being destroyed in the middle of it.
    std::vector<korvel::com::CComPtr<IUnknown>> told;
    {
      std::lock_guard guard(lock);
      for (const Client& registered : clients) {
        if (registered.option == std::pair(group, name)) told.push_back(registered.client);
      }
    }
    for (const auto& client : told) {
      // The list stores plain IUnknown pointers, so the interface is asked for again at each
      // notification.
      korvel::com::CComPtr<IOptionsClient> listener;
      if (SUCCEEDED(client->QueryInterface(IID_IOptionsClient, reinterpret_cast<void**>(&listener)))) {
        listener->OnOptionChanged();
      }
    }
  }
  bool hasCatalogAnswer = false;
  std::u16string catalogAnswer;
  std::vector<std::u16string> calls;
  // References handed out by GetDtmForSystemTag less the calls of ReleaseDtmForSystemTag.
  int outstanding = 0;

 private:
  // Every recorded call passes here and gets its failure from here. The line is written first, so
  // a call that is made to fail is still visible in Calls. Without arguments the line is the bare
  // method name, with no space after it.
  HRESULT Record(const std::u16string& method, const std::u16string& arguments) {
    std::lock_guard guard(lock);
    calls.push_back(arguments.empty() ? method : method + u" " + arguments);
    recorded.notify_all();
    return failing.count(method) != 0 ? E_FAIL : S_OK;
  }
  // Turns the S_OK of Record into the help's own success code; a failure passes through unchanged.
  static HRESULT HelpAnswer(HRESULT recorded) { return SUCCEEDED(recorded) ? kHelpCarriedOut : recorded; }
  // The brackets keep empty texts visible: id 7 with two empty texts and five zeros gives "7 [] []
  // 0 0 0 0 0".
  static std::u16string HelpRecord(LONG id, BSTR text1, BSTR text2, LONG a, LONG b, LONG c, LONG d, LONG e) {
    return Number(id) + u" [" + Text(text1) + u"] [" + Text(text2) + u"] " + Number(a) + u" " + Number(b) + u" " +
           Number(c) + u" " + Number(d) + u" " + Number(e);
  }
  static HRESULT Grant(VARIANT_BOOL* result) {
    if (result) *result = VARIANT_TRUE;
    return S_OK;
  }
};

// The object whose QueryInterface leaves out what the test withholds.
class CFakeProjectComObject final : public CFakeProjectObject {
 public:
  STDMETHOD_(ULONG, AddRef)() override { return InternalAddRef(); }
  // The count is kept in a local, since the object may no longer be touched after the delete.
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = InternalRelease();
    if (left == 0) delete this;
    return left;
  }
  // Replaces the usual map lookup with Query, which knows the withheld interfaces.
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override { return Query(iid, object); }
};

// A new object has no reference yet; this one belongs to the project and is given back in the
// destructor.
CFakeProject::CFakeProject() : object_(new CFakeProjectComObject) { static_cast<IFdtContainer*>(object_)->AddRef(); }

// A DTM in the tree may hold the container while the container holds the DTM. Emptying the tree
// breaks that ring.
CFakeProject::~CFakeProject() {
  std::map<std::u16string, CFakeProjectObject::Node> nodes;
  {
    std::lock_guard guard(object_->lock);
    // Only the swap happens under the lock. Letting go of a DTM can destroy it, and a DTM that
    // reports to the container while it goes down would need the same lock.
    nodes.swap(object_->nodes);
    // Emptied together with the nodes, because GetChildNodes expects a node for each tag in the
    // order.
    object_->order.clear();
  }
  nodes.clear();
  // Ends the project's own reference; a DTM that still holds the container keeps the object alive
  // beyond this.
  static_cast<IFdtContainer*>(object_)->Release();
}

// The pointer is null at no time in the project's life, as the constructor creates the object.
IFdtContainer* CFakeProject::GetContainer() const { return object_; }

void CFakeProject::Withhold(REFIID iid) {
  std::lock_guard guard(object_->lock);
  object_->withheldInterfaces.push_back(iid);
}

// Has an effect on methods that go through Record. Those with a fixed answer, such as
// DataSetRequest1 or the ones that return E_NOTIMPL, stay as they are.
void CFakeProject::Fail(const std::u16string& method) {
  std::lock_guard guard(object_->lock);
  object_->failing.insert(method);
}

void CFakeProject::Succeed(const std::u16string& method) {
  std::lock_guard guard(object_->lock);
  object_->failing.erase(method);
}

void CFakeProject::AddNode(const std::u16string& systemTag, const std::u16string& parentTag,
                           const std::u16string& channelPath, IUnknown* dtm) {
  std::lock_guard guard(object_->lock);
  // Adding a known tag again replaces parent, path and DTM but keeps the node's place in the child
  // lists, without a second entry.
  if (object_->nodes.count(systemTag) == 0) object_->order.push_back(systemTag);
  auto& node = object_->nodes[systemTag];
  node.parent = parentTag;
  node.channelPath = channelPath;
  node.dtm = dtm;
}

void CFakeProject::SetDtm(const std::u16string& systemTag, IUnknown* dtm) {
  // Declared before the guard and so destroyed after it: the last reference to the old DTM goes
  // when the lock is free, and the DTM may call the container as it is destroyed.
  korvel::com::CComPtr<IUnknown> old;
  std::lock_guard guard(object_->lock);
  auto& node = object_->nodes[systemTag];
  old = node.dtm;
  node.dtm = dtm;
}

void CFakeProject::SetReleaseAnswer(const std::u16string& systemTag, bool released) {
  std::lock_guard guard(object_->lock);
  object_->releaseAnswers[systemTag] = released;
}

void CFakeProject::SetParentAnswer(const std::u16string& systemTag, const std::u16string& text) {
  std::lock_guard guard(object_->lock);
  object_->parentAnswers[systemTag] = text;
}

void CFakeProject::SetChildAnswer(const std::u16string& systemTag, const std::u16string& channelPath,
                                  const std::u16string& text) {
  std::lock_guard guard(object_->lock);
  object_->childAnswers[{systemTag, channelPath}] = text;
}

void CFakeProject::SetVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                  WORD applicationVersion, const std::u16string& path) {
  std::lock_guard guard(object_->lock);
  object_->RegisterPackage({softwareVersion, hardwareVersion, applicationNumber, applicationVersion}, path);
}

// No value means that the words are not registered, while an empty text is a package registered
// with an empty path.
std::optional<std::u16string> CFakeProject::VersionFile(WORD softwareVersion, WORD hardwareVersion,
                                                        WORD applicationNumber, WORD applicationVersion) const {
  std::lock_guard guard(object_->lock);
  const auto found = object_->FindPackage({softwareVersion, hardwareVersion, applicationNumber, applicationVersion});
  if (found == object_->pool.end()) return std::nullopt;
  return found->path;
}

void CFakeProject::AddFirmwareFile(WORD hardwareVersion, const std::u16string& path) {
  std::lock_guard guard(object_->lock);
  // Appends without looking for an equal entry, so the same path can be listed twice. The zeros
  // are placeholders, and the false keeps FindPackage from matching them.
  object_->pool.push_back(CFakeProjectObject::Package{{0, hardwareVersion, 0, 0}, false, path});
}

void CFakeProject::SetCatalogAnswer(const std::u16string& text) {
  std::lock_guard guard(object_->lock);
  object_->hasCatalogAnswer = true;
  object_->catalogAnswer = text;
}

void CFakeProject::SetStringOption(const std::u16string& group, const std::u16string& name,
                                   const std::u16string& value) {
  std::lock_guard guard(object_->lock);
  object_->options[{group, name}] = value;
  // Takes back an earlier SetNullStringOption; otherwise the option would go on answering null.
  object_->nullTexts.erase({group, name});
}

void CFakeProject::SetNullStringOption(const std::u16string& group, const std::u16string& name) {
  std::lock_guard guard(object_->lock);
  // The entry is needed as well as the mark, because GetStringOption fails for an option without
  // an entry.
  object_->options[{group, name}] = std::u16string();
  object_->nullTexts.insert({group, name});
}

void CFakeProject::SetBooleanOption(const std::u16string& group, const std::u16string& name, bool value) {
  std::lock_guard guard(object_->lock);
  object_->booleans[{group, name}] = value ? VARIANT_TRUE : VARIANT_FALSE;
}

bool CFakeProject::GetBooleanOption(const std::u16string& group, const std::u16string& name) const {
  std::lock_guard guard(object_->lock);
  const auto option = object_->booleans.find({group, name});
  // False stands for an option that is off and for one that does not exist.
  return option != object_->booleans.end() && option->second == VARIANT_TRUE;
}

void CFakeProject::ChangeOption(const std::u16string& group, const std::u16string& name) {
  // Takes no lock here, as NotifyClients does so itself. The clients are told whether or not a
  // value has changed.
  object_->NotifyClients(group, name);
}

// Counts registrations, not distinct clients: one client registered for two options counts as two.
std::size_t CFakeProject::OptionsClients() const {
  std::lock_guard guard(object_->lock);
  return object_->clients.size();
}

std::vector<std::u16string> CFakeProject::Calls(const std::u16string& prefix) const {
  std::lock_guard guard(object_->lock);
  std::vector<std::u16string> calls;
  for (const auto& call : object_->calls) {
    // Searching backwards from position 0 tests the start of the line and nothing else; the empty
    // prefix matches every line.
    if (call.rfind(prefix, 0) == 0) calls.push_back(call);
  }
  return calls;
}

// A later AwaitCall then waits for a new call and is not satisfied by an old one.
void CFakeProject::ClearCalls() {
  std::lock_guard guard(object_->lock);
  object_->calls.clear();
}

bool CFakeProject::AwaitCall(const std::u16string& prefix) const {
  std::unique_lock guard(object_->lock);
  // The condition is tested before waiting, so a call recorded earlier returns true at once. While
  // it waits the lock is free, which lets Record add lines from another thread.
  return object_->recorded.wait_for(guard, kAwaitLimit, [&] {
    for (const auto& call : object_->calls) {
      if (call.rfind(prefix, 0) == 0) return true;
    }
    return false;
  });
}

int CFakeProject::OutstandingDtms() const {
  std::lock_guard guard(object_->lock);
  return object_->outstanding;
}

}  // namespace fdt_test
