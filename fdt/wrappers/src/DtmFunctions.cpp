/*
 * Turns the XML in which a DTM or channel describes its functions into a tree of groups, functions
 * and documents, and opens, activates and closes instances of those functions. The two Load
 * methods of CDtmFunctions drop the old members, parse the text and then pass the source down the
 * tree, where a function builds a GUI wrapper of the fitting kind. That wrapper serves as a
 * pattern: opening a function with a user interface clones it and keeps the clone in
 * m_OpenInstances. MergeFrom takes over definitions from a newly read document while the open
 * instances stay.
 */
#include "fdt/wrappers/DtmFunctions.h"

#include <algorithm>

#include "fdt/wrappers/DtmWrapper.h"
#include "fdt/wrappers/FunctionText.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/com/bstr.h"

using korvel::com::CComBSTR;
using korvel::com::CComPtr;
using korvel::fdt::ReadAttribute;
using korvel::fdt::WithFirstChild;

KORVEL_IMPLEMENT_SERIAL(CDtmFunctionBase, CObject, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CDtmFunctionGroup, CDtmFunctionBase, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CDtmFunctions, CDtmFunctionGroup, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CDtmStandardFunctions, CDtmFunctionGroup, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CDtmStandardFunction, CDtmFunctionBase, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CDtmFunction, CDtmFunctionBase, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CDtmDocument, CDtmFunctionBase, 0xFFFF)

namespace {

// The text of a tree item: at most 99 characters.
constexpr std::size_t kTreeTextLength = 99;

// Images come in pairs, the second for the selected state: image 2 gives 2 and 3, image 0 gives 0
// and 1. The item data is a plain pointer, so the tree must not use it after the function object
// is gone; group items carry null. A null parent puts the item at the root.
HTREEITEM InsertTreeItem(CTreeCtrl* tree, HTREEITEM parent, const CStdStr<WCHAR>& name, int image,
                         CDtmFunctionBase* data) {
  const CStdStr<WCHAR> text = name.substr(0, kTreeTextLength);
  HTREEITEM item = tree->InsertItem(text.c_str(), image, image + 1, parent ? parent : TVI_ROOT, TVI_LAST);
  if (item) tree->SetItemData(item, reinterpret_cast<DWORD_PTR>(data));
  return item;
}

// A reading of the text attribute into `text`, or of a flag.
void ReadFlag(XML_PARSER& parser, const WCHAR* name, LONG& flag) {
  // When the attribute can't be read, the flag keeps its value, so defaults set before the reading
  // survive.
  CStdStr<WCHAR> text;
  if (ReadAttribute(parser, name, text)) flag = korvel::fdt::FlagFromText(text);
}

// The DTMs write the flag under the first name, the frame's reader read the second: either counts, the
// reader's first.
void ReadFlagEitherName(XML_PARSER& parser, const WCHAR* readerName, const WCHAR* writerName, LONG& flag) {
  CStdStr<WCHAR> text;
  if (ReadAttribute(parser, readerName, text) || ReadAttribute(parser, writerName, text)) {
    flag = korvel::fdt::FlagFromText(text);
  }
}

// Like ReadFlag, leaves the value alone when the attribute can't be read.
void ReadLong(XML_PARSER& parser, const WCHAR* name, LONG& value) {
  CStdStr<WCHAR> text;
  if (ReadAttribute(parser, name, text)) value = korvel::fdt::CTextToLong(text);
}

// Reads into the part that already exists instead of making a new one, so the part must not be
// null.
template <class T>
void ReadFirst(XML_PARSER& parser, const WCHAR* name, const std::unique_ptr<T>& part) {
  WithFirstChild(parser, name, [&] { part->ReadXml(&parser); });
}

// Makes one T for each child element of this name and appends it. Members of an earlier call stay
// in front, so the order of the calls sets the order of the list.
template <class T>
void AppendMembers(XML_PARSER& parser, const WCHAR* name, korvel::fdt::OwnedList<CDtmFunctionBase>& members) {
  korvel::fdt::ForEachChild(parser, name, [&] {
    auto member = std::make_unique<T>();
    member->ReadXml(&parser);
    members.push_back(std::move(member));
  });
}

// Sets a flag for the time of an operation; the operation does nothing while it is set.
class BusyGuard {
 public:
  explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
  // Runs on any way out of the operation, so a failed opening does not block the next one.
  ~BusyGuard() { flag_ = false; }
  // A copy would clear the flag at its own end, while the first guard is still at work.
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// --- CDtmFunctionBase -----------------------------------------------------------------------------------

CDtmFunctionBase::CDtmFunctionBase() : m_pStatus(std::make_unique<CStatus>()) {}
CDtmFunctionBase::~CDtmFunctionBase() = default;

// The base class gives the answers for a member with nothing to do. Filling the tree, asking
// whether it can close and closing succeed, so that such a member does not spoil a group's
// combined result; binding, opening and looking up fail.
bool CDtmFunctionBase::FillTree(CTreeCtrl*, HTREEITEM, bool) { return true; }
bool CDtmFunctionBase::SetEventManager(CEventManager* eventManager) {
  m_pEventManager = eventManager;
  return true;
}
bool CDtmFunctionBase::SetControlHost(IControlHost* host) {
  m_pControlHost = host;
  return true;
}
bool CDtmFunctionBase::SetDtmWrapper(CDtmWrapper* dtmWrapper) {
  m_pDtmWrapper = dtmWrapper;
  return true;
}
bool CDtmFunctionBase::SetOwner(void* owner) {
  m_pOwner = owner;
  return true;
}
bool CDtmFunctionBase::Attach(IUnknown*, CEventManager*, CDtmWrapper*, void*) { return false; }
bool CDtmFunctionBase::BindToDtm(IDtm*, CEventManager*, CDtmWrapper*) { return false; }
bool CDtmFunctionBase::WriteFunctionCall(BSTR*) const { return false; }
bool CDtmFunctionBase::CanCloseAll() { return true; }
CStdStr<WCHAR> CDtmFunctionBase::GetDisplayText() const { return m_sName; }
HICON CDtmFunctionBase::LoadIcon(int, int) { return nullptr; }
bool CDtmFunctionBase::CollectMembers(std::vector<CDtmFunctionBase*>*) { return false; }
CDtmFunctionBase* CDtmFunctionBase::FindByFunctionId(LONG) { return nullptr; }
bool CDtmFunctionBase::Open(LONG, CIDtmActiveXControlEvents*, CStdStr<WCHAR>&) { return false; }
bool CDtmFunctionBase::OpenDefault(CStdStr<WCHAR>&) { return false; }
bool CDtmFunctionBase::ActivateInstance(LONG, CStdStr<WCHAR>&) { return false; }
bool CDtmFunctionBase::QueryLastInstance(LONG*) { return false; }
bool CDtmFunctionBase::CloseInstance(const CStdStr<WCHAR>&) { return false; }
bool CDtmFunctionBase::CloseAll() { return true; }
bool CDtmFunctionBase::ForwardToInstance(const CStdStr<WCHAR>&, const VARIANT&) { return false; }
bool CDtmFunctionBase::MergeFrom(CDtmFunctions*) { return false; }

// Takes over what can change between two readings but leaves out the ids, the pointers set by
// binding and the open instances. The status is copied by value, so the other object may be
// destroyed afterwards; without a status there, this one stays.
void CDtmFunctionBase::CopyDefinition(const CDtmFunctionBase& other) {
  m_sName = other.m_sName;
  m_sHelp = other.m_sHelp;
  m_nHelpId = other.m_nHelpId;
  if (other.m_pStatus) {
    if (!m_pStatus) m_pStatus = std::make_unique<CStatus>();
    *m_pStatus = *other.m_pStatus;
  }
}

// --- groups ---------------------------------------------------------------------------------------------

bool CDtmFunctionGroup::FillTree(CTreeCtrl* tree, HTREEITEM parentItem, bool insertSelf) {
  if (tree == nullptr) return false;
  HTREEITEM below = nullptr;
  if (insertSelf) below = InsertTreeItem(tree, parentItem, m_sName, 2, nullptr);
  for (const auto& member : m_Members) member->FillTree(tree, below, true);
  return true;
}

bool CDtmFunctionGroup::SetControlHost(IControlHost* host) {
  m_pControlHost = host;
  bool all = true;
  // The member is called before all is tested. The other way round, the first failure would keep
  // the remaining members from getting the host. CanCloseAll, CloseAll and MergeFrom use the same
  // order.
  for (const auto& member : m_Members) all = member->SetControlHost(host) && all;
  return all;
}

// Returns true even when a member can't attach: one unusable function does not make the others
// unusable. BindToDtm does the same.
bool CDtmFunctionGroup::Attach(IUnknown* application, CEventManager* eventManager, CDtmWrapper* dtmWrapper,
                               void* owner) {
  m_pEventManager = eventManager;
  m_pDtmWrapper = dtmWrapper;
  m_pOwner = owner;
  for (const auto& member : m_Members) member->Attach(application, eventManager, dtmWrapper, owner);
  return true;
}

bool CDtmFunctionGroup::BindToDtm(IDtm* dtm, CEventManager* eventManager, CDtmWrapper* dtmWrapper) {
  m_pEventManager = eventManager;
  m_pDtmWrapper = dtmWrapper;
  for (const auto& member : m_Members) member->BindToDtm(dtm, eventManager, dtmWrapper);
  return true;
}

bool CDtmFunctionGroup::CanCloseAll() {
  bool all = true;
  for (const auto& member : m_Members) all = member->CanCloseAll() && all;
  return all;
}

// Replaces the contents of the list with the direct members only; the contents of nested groups
// are not included. The pointers are borrowed.
bool CDtmFunctionGroup::CollectMembers(std::vector<CDtmFunctionBase*>* list) {
  if (list == nullptr) return false;
  list->clear();
  for (const auto& member : m_Members) list->push_back(member.get());
  return true;
}

// Searches depth first and returns the first match, so with a duplicate id the member read earlier
// wins.
CDtmFunctionBase* CDtmFunctionGroup::FindByFunctionId(LONG id) {
  for (const auto& member : m_Members) {
    if (CDtmFunctionBase* found = member->FindByFunctionId(id)) return found;
  }
  return nullptr;
}

bool CDtmFunctionGroup::CloseAll() {
  bool all = true;
  // Closing can let other code run, so the loop walks a copied list and not m_Members itself. The
  // copy holds only pointers: the members must stay alive until the loop ends.
  std::vector<CDtmFunctionBase*> members;
  CollectMembers(&members);
  for (CDtmFunctionBase* member : members) all = member->CloseAll() && all;
  return all;
}

// Each member looks for its own counterpart in the new document. A function found only there is
// not added, and one missing there stays and makes the result false.
bool CDtmFunctionGroup::MergeFrom(CDtmFunctions* newDocument) {
  if (newDocument == nullptr) return false;
  std::vector<CDtmFunctionBase*> members;
  CollectMembers(&members);
  bool all = true;
  for (CDtmFunctionBase* member : members) all = member->MergeFrom(newDocument) && all;
  return all;
}

void CDtmFunctionGroup::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  ReadAttribute(*parser, u"label", m_sLabel);
  ReadAttribute(*parser, u"fdt:name", m_sName);
  ReadAttribute(*parser, u"help", m_sHelp);
  ReadFirst(*parser, u"Status", m_pStatus);
  // Members are collected by element name, not in document order: a Function, then a Functions
  // group, then another Function ends up as the group followed by the two functions. Nested groups
  // read themselves through the same method.
  AppendMembers<CDtmStandardFunctions>(*parser, u"StandardFunctions", m_Members);
  AppendMembers<CDtmFunctionGroup>(*parser, u"Functions", m_Members);
  AppendMembers<CDtmStandardFunction>(*parser, u"StandardFunction", m_Members);
  AppendMembers<CDtmFunction>(*parser, u"Function", m_Members);
  AppendMembers<CDtmDocument>(*parser, u"Document", m_Members);
}

CDtmStandardFunctions::CDtmStandardFunctions() : m_pApplicationId(std::make_unique<CApplicationId>()) {}

bool CDtmStandardFunctions::Attach(IUnknown*, CEventManager* eventManager, CDtmWrapper* dtmWrapper, void* owner) {
  m_pEventManager = eventManager;
  m_pDtmWrapper = dtmWrapper;
  m_pOwner = owner;
  return true;
}

bool CDtmStandardFunctions::BindToDtm(IDtm*, CEventManager* eventManager, CDtmWrapper* dtmWrapper) {
  m_pEventManager = eventManager;
  m_pDtmWrapper = dtmWrapper;
  return true;
}

void CDtmStandardFunctions::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  ReadAttribute(*parser, u"fdt:name", m_sName);
  ReadAttribute(*parser, u"help", m_sHelp);
  ReadFirst(*parser, u"appId:ApplicationId", m_pApplicationId);
  ReadFirst(*parser, u"Status", m_pStatus);
  AppendMembers<CDtmFunctionGroup>(*parser, u"Functions", m_Members);
  AppendMembers<CDtmFunction>(*parser, u"Function", m_Members);
}

// --- the document ---------------------------------------------------------------------------------------

CDtmFunctions::CDtmFunctions() = default;

void CDtmFunctions::OnNode() {
  if (!korvel::fdt::IsElement(*this, "FDT")) return;
  // This object is both the parser and the root group, so the attributes and members of the first
  // Functions element go straight into it, with no extra level in between.
  WithFirstChild(*this, u"Functions", [this] { CDtmFunctionGroup::ReadXml(this); });
}

bool CDtmFunctions::ParseText(const BSTR text) {
  if (!ParseXmlFromText(text, this)) return false;
  m_nParsed = 1;
  return true;
}

// A null argument leaves the present members untouched. After that they are deleted before the DTM
// is asked, so a failed call or unreadable text leaves the document without its old functions.
bool CDtmFunctions::LoadFromDtm(IDtm* dtm, const BSTR operationPhase, CEventManager* eventManager,
                                CDtmWrapper* dtmWrapper) {
  if (dtm == nullptr || operationPhase == nullptr) return false;
  DeleteMembers();
  CComBSTR functions;
  if (FAILED(dtm->GetFunctions(operationPhase, &functions)) || !ParseText(functions)) return false;
  // Comes after the parsing, because only then are there members to bind. Its result is not passed
  // on: true means that the text was read, not that each function can be opened.
  BindToDtm(dtm, eventManager, dtmWrapper);
  return true;
}

// Works like LoadFromDtm for a source that offers only function access, such as a channel. The
// members are attached instead of bound, and also get the owner.
bool CDtmFunctions::LoadFromDtmAccess(IFdtFunctionAccess* dtmAccess, const BSTR operationPhase,
                                      CEventManager* eventManager, CDtmWrapper* dtmWrapper, void* owner) {
  if (dtmAccess == nullptr || operationPhase == nullptr) return false;
  DeleteMembers();
  CComBSTR functions;
  if (FAILED(dtmAccess->GetFunctions(operationPhase, &functions)) || !ParseText(functions)) return false;
  Attach(dtmAccess, eventManager, dtmWrapper, owner);
  return true;
}

// --- functions that open instances ----------------------------------------------------------------------

CDtmFunctionLeaf::CDtmFunctionLeaf() : m_pIcon(std::make_unique<CIcon>()) {}

CDtmFunctionLeaf::~CDtmFunctionLeaf() = default;

// The flag for inserting itself is ignored: a function has an item in any case, with itself as the
// item data.
bool CDtmFunctionLeaf::FillTree(CTreeCtrl* tree, HTREEITEM parentItem, bool) {
  if (tree == nullptr) return false;
  InsertTreeItem(tree, parentItem, m_sName, 0, this);
  return true;
}

// Reaches the pattern wrapper; instances that are already open are not told. When no wrapper
// exists yet, the stored host is used at the next binding.
bool CDtmFunctionLeaf::SetControlHost(IControlHost* host) {
  m_pControlHost = host;
  if (m_pGuiWrapper) m_pGuiWrapper->SetControlHost(host);
  return true;
}

// Destroys the open instances without calling Close on them, and before the wrapper they were
// cloned from.
void CDtmFunctionLeaf::DropUserInterface() {
  m_OpenInstances.clear();
  m_pGuiWrapper.reset();
}

// Chooses the wrapper in a fixed order: no user interface gives a plain function; a class id from
// the DTM gives an ActiveX control; otherwise the DTM must open its own application window. When
// none fits, the result is false and the function has no wrapper. Binding again discards the
// instances opened before.
bool CDtmFunctionLeaf::BindToDtm(IDtm* dtm, CEventManager* eventManager, CDtmWrapper* dtmWrapper) {
  if (dtm == nullptr) return false;
  m_pEventManager = eventManager;
  m_pDtmWrapper = dtmWrapper;
  DropUserInterface();
  if (!HasUserInterface()) {
    m_nKind = kFunctionWithoutUi;
    auto wrapper = std::make_unique<CDtmFunctionWrapper>();
    wrapper->Init(this, dtm, nullptr);
    wrapper->SetEventManager(eventManager);
    wrapper->SetControlHost(m_pControlHost);
    wrapper->SetDtmWrapper(dtmWrapper);
    m_pGuiWrapper = std::move(wrapper);
    return true;
  }
  CComPtr<IDtmActiveXInformation> information;
  // The call text names this function to the DTM; both the class id and the instance limit are
  // asked for with it.
  CComBSTR call;
  if (SUCCEEDED(dtm->QueryInterface(IID_IDtmActiveXInformation, reinterpret_cast<void**>(&information))) &&
      WriteFunctionCall(&call)) {
    CComBSTR classId;
    const HRESULT hr = information->GetActiveXGuid(call, &classId);
    const CStdStr<WCHAR> controlId = SUCCEEDED(hr) ? CStdStr<WCHAR>(classId) : CStdStr<WCHAR>();
    // A failed call or an empty class id is no error: the code goes on to try the DTM's
    // application interface.
    if (!controlId.empty()) {
      CComPtr<IDtmFunctionInstances> limits;
      // This interface is optional. Without it m_nMaxOpenInstances keeps the value it had.
      if (SUCCEEDED(dtm->QueryInterface(IID_IDtmFunctionInstances, reinterpret_cast<void**>(&limits)))) {
        limits->GetMaxOpenInstances(call, &m_nMaxOpenInstances);
      }
      m_nKind = kFunctionActiveX;
      auto wrapper = std::make_unique<CDtmActiveXControlWrapper>();
      wrapper->Init(controlId, dtm, this);
      wrapper->SetEventManager(eventManager);
      wrapper->SetControlHost(m_pControlHost);
      wrapper->SetDtmWrapper(dtmWrapper);
      m_pGuiWrapper = std::move(wrapper);
      return true;
    }
  }
  CComPtr<IDtmApplication> application;
  if (FAILED(dtm->QueryInterface(IID_IDtmApplication, reinterpret_cast<void**>(&application)))) return false;
  m_nKind = kFunctionApplication;
  auto wrapper = std::make_unique<CDtmApplicationWrapper>();
  wrapper->Init(this, application, nullptr);
  wrapper->SetEventManager(eventManager);
  wrapper->SetDtmWrapper(dtmWrapper);
  m_pGuiWrapper = std::move(wrapper);
  return true;
}

// With function access there is no ActiveX route: a function with a user interface becomes an
// application, any other a plain function. The wrappers get the access pointer where BindToDtm
// passes the DTM or its application. Instances opened earlier are discarded here too.
bool CDtmFunctionLeaf::Attach(IUnknown* application, CEventManager* eventManager, CDtmWrapper* dtmWrapper,
                              void* owner) {
  if (application == nullptr) return false;
  m_pEventManager = eventManager;
  m_pDtmWrapper = dtmWrapper;
  m_pOwner = owner;
  DropUserInterface();
  CComPtr<IFdtFunctionAccess> access;
  application->QueryInterface(IID_IFdtFunctionAccess, reinterpret_cast<void**>(&access));
  if (HasUserInterface()) {
    m_nKind = kFunctionApplication;
    auto wrapper = std::make_unique<CDtmApplicationWrapper>();
    wrapper->Init(this, nullptr, access);
    wrapper->SetEventManager(eventManager);
    wrapper->SetDtmWrapper(dtmWrapper);
    m_pGuiWrapper = std::move(wrapper);
  } else {
    m_nKind = kFunctionWithoutUi;
    auto wrapper = std::make_unique<CDtmFunctionWrapper>();
    wrapper->Init(this, nullptr, access);
    wrapper->SetEventManager(eventManager);
    wrapper->SetControlHost(m_pControlHost);
    wrapper->SetDtmWrapper(dtmWrapper);
    m_pGuiWrapper = std::move(wrapper);
  }
  return true;
}

bool CDtmFunctionLeaf::WriteFunctionCall(BSTR* out) const {
  return korvel::fdt::WriteFunctionCallText(m_sNodeId, m_nFunctionId, out);
}

// Asks each open instance even after one has refused. With nothing open the answer is true.
bool CDtmFunctionLeaf::CanCloseAll() {
  bool all = true;
  for (const auto& instance : m_OpenInstances) all = instance->CanClose() != 0 && all;
  return all;
}

CDtmFunctionBase* CDtmFunctionLeaf::FindByFunctionId(LONG id) { return id == m_nFunctionId ? this : nullptr; }

bool CDtmFunctionLeaf::SetFunctionId(LONG id) {
  m_nFunctionId = id;
  return true;
}

// Opens a new instance while the limit allows it, otherwise brings an existing one forward. The
// invoke id goes both ways: a text that is not empty is given to the new instance, and on return
// it holds the id of the instance opened or activated.
bool CDtmFunctionLeaf::OpenOrActivate(LONG first, CIDtmActiveXControlEvents* second, CStdStr<WCHAR>& invokeId) {
  const auto counted = std::count_if(m_OpenInstances.begin(), m_OpenInstances.end(),
                                     [](const auto& instance) { return instance->IsExemptFromLimit() == 0; });
  // Exempt instances are left out of the count. With a limit of 2 and three open, one of them
  // exempt, the count is 2 and an instance is activated; with a limit of 1 and only an exempt one
  // open, the count is 0 and a new one opens. A limit of 0 leads to Activate, which fails when
  // nothing is open.
  if (counted >= m_nMaxOpenInstances) return Activate(first, invokeId);
  // A plain function runs on the pattern wrapper itself. It is not added to m_OpenInstances, and
  // the invoke id stays as the caller passed it.
  if (m_nKind == kFunctionWithoutUi) return m_pGuiWrapper && m_pGuiWrapper->Open(0, nullptr);
  if (m_nKind != kFunctionApplication && m_nKind != kFunctionActiveX) return false;
  if (!m_pGuiWrapper) return false;
  std::unique_ptr<CDtmGuiWrapper> instance = m_pGuiWrapper->Clone();
  if (!instance) return false;
  if (!invokeId.empty()) instance->SetInvokeId(invokeId);
  // The instance joins the list only after it has opened. If opening fails, it is destroyed on
  // return and no half-open entry remains.
  if (!instance->Open(first, second)) return false;
  invokeId = instance->GetInvokeId();
  m_OpenInstances.push_back(std::move(instance));
  return true;
}

// InstanceToActivate makes the choice: a CDtmStandardFunction takes its oldest instance, a
// CDtmFunction its newest.
bool CDtmFunctionLeaf::Activate(LONG value, CStdStr<WCHAR>& invokeId) {
  CDtmGuiWrapper* instance = InstanceToActivate();
  if (instance == nullptr || !instance->Activate(value)) return false;
  invokeId = instance->GetInvokeId();
  return true;
}

// Goes through the Open of the derived class, so its busy flag applies here as well.
bool CDtmFunctionLeaf::OpenDefault(CStdStr<WCHAR>& invokeId) { return Open(0, nullptr, invokeId); }

bool CDtmFunctionLeaf::QueryLastInstance(LONG* value) {
  return !m_OpenInstances.empty() && m_OpenInstances.back()->Query(value);
}

// A function without a user interface has nothing to close and answers true. An unknown invoke id
// gives false, and so does an instance that refuses to close, which then stays in the list.
bool CDtmFunctionLeaf::CloseInstance(const CStdStr<WCHAR>& invokeId) {
  if (m_nKind == kFunctionWithoutUi) return true;
  if (m_nKind != kFunctionApplication && m_nKind != kFunctionActiveX) return false;
  const auto found = std::find_if(m_OpenInstances.begin(), m_OpenInstances.end(),
                                  [&](const auto& instance) { return instance->HasInvokeId(invokeId); });
  if (found == m_OpenInstances.end()) return false;
  CDtmGuiWrapper* instance = found->get();
  // Closing waits for the control's event: what runs meanwhile may change the list.
  if (!instance->Close()) return false;
  // Searches again by address, because the earlier iterator is no longer valid if the list changed
  // during Close. When the entry has already gone, there is nothing left to erase.
  const auto still = std::find_if(m_OpenInstances.begin(), m_OpenInstances.end(),
                                  [&](const auto& open) { return open.get() == instance; });
  if (still != m_OpenInstances.end()) m_OpenInstances.erase(still);
  return true;
}

bool CDtmFunctionLeaf::CloseAll() {
  if (m_nKind != kFunctionApplication && m_nKind != kFunctionActiveX) return false;
  std::vector<std::unique_ptr<CDtmGuiWrapper>> closing;
  // The list is emptied before the first Close, so code that runs during the closing finds no open
  // instances here. Unlike in CloseInstance, an instance that refuses is destroyed all the same
  // when the method returns.
  closing.swap(m_OpenInstances);
  for (const auto& instance : closing) instance->Close();
  return true;
}

bool CDtmFunctionLeaf::ForwardToInstance(const CStdStr<WCHAR>& invokeId, const VARIANT& value) {
  // An empty value is nothing to hand over: a function that ran to its end while it opened (a dialog of
  // the DTM) has no control that could take one.
  if (value.vt == VT_EMPTY) return true;
  // Only the first instance with this id gets the value, and its answer is the result. When none
  // has the id, the value is dropped and the result is true.
  for (const auto& instance : m_OpenInstances) {
    if (instance->HasInvokeId(invokeId)) return instance->HostOperation4(value) != 0;
  }
  return true;
}

// Empty without a DTM wrapper. A failed query also gives an empty path, even if it had already
// written some text.
CStdStr<WCHAR> CDtmFunctionLeaf::ModulePath() const {
  CStdStr<WCHAR> path;
  if (m_pDtmWrapper && !m_pDtmWrapper->GetModulePath(path)) path.clear();
  return path;
}

// A function without a status counts as withdrawn. Hidden 0 with enabled 1 keeps the instances
// open; hidden 1, or enabled 0, closes them.
void CDtmFunctionLeaf::CloseWhenWithdrawn() {
  if (!m_pStatus || m_pStatus->m_nHidden != 0 || m_pStatus->m_nEnabled == 0) CloseAll();
}

// --- CDtmStandardFunction -------------------------------------------------------------------------------

CDtmStandardFunction::CDtmStandardFunction() : m_pApplicationId(std::make_unique<CApplicationId>()) {}

HICON CDtmStandardFunction::LoadIcon(int width, int height) {
  if (m_pGuiWrapper) {
    // The icon of the wrapper comes first; the one described in the XML, looked up with the DTM's
    // module path, is the fallback.
    if (HICON icon = m_pGuiWrapper->GetIcon()) return icon;
  }
  if (m_pDtmWrapper == nullptr || !m_pIcon) return nullptr;
  return m_pIcon->LoadIcon(ModulePath(), width, height);
}

bool CDtmStandardFunction::Open(LONG first, CIDtmActiveXControlEvents* second, CStdStr<WCHAR>& invokeId) {
  // The flag is static and so shared by all objects of this class: while one standard function
  // opens, a nested call to open another is refused, and the invoke id stays unchanged.
  // ActivateInstance and CDtmFunction have flags of their own, so they are not blocked by this
  // one.
  static bool busy = false;
  if (busy) return false;
  BusyGuard guard(busy);
  return OpenOrActivate(first, second, invokeId);
}

bool CDtmStandardFunction::ActivateInstance(LONG value, CStdStr<WCHAR>& invokeId) {
  static bool busy = false;
  if (busy) return false;
  BusyGuard guard(busy);
  return Activate(value, invokeId);
}

// The oldest instance, the one opened first among those still open.
CDtmGuiWrapper* CDtmStandardFunction::InstanceToActivate() const {
  return m_OpenInstances.empty() ? nullptr : m_OpenInstances.front().get();
}

// Finds the counterpart by function id and copies its definition. The wrapper and the open
// instances of this object are left alone, so windows stay open across a new reading unless the
// new status withdraws the function.
bool CDtmStandardFunction::MergeFrom(CDtmFunctions* newDocument) {
  if (newDocument == nullptr) return false;
  auto* found = dynamic_cast<CDtmStandardFunction*>(newDocument->FindByFunctionId(m_nFunctionId));
  // The cast would also accept a class derived from this one; comparing the runtime classes
  // demands exactly the same class.
  if (found == nullptr || found->GetRuntimeClass() != GetRuntimeClass()) return false;
  // When the document passed in is the one that holds this function, there is nothing to copy, but
  // the status is still checked below.
  if (found != this) {
    CopyDefinition(*found);
    m_nFunctionId = found->m_nFunctionId;
    m_sNodeId = found->m_sNodeId;
    m_nPrintable = found->m_nPrintable;
    m_nResizable = found->m_nResizable;
    m_nMaxOpenInstances = found->m_nMaxOpenInstances;
    *m_pApplicationId = *found->m_pApplicationId;
    *m_pIcon = *found->m_pIcon;
  }
  CloseWhenWithdrawn();
  return true;
}

void CDtmStandardFunction::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  ReadAttribute(*parser, u"fdt:name", m_sName);
  ReadAttribute(*parser, u"help", m_sHelp);
  ReadFlag(*parser, u"printableStandardFunction", m_nPrintable);
  ReadFlagEitherName(*parser, u"resizeableStandardFunction", u"resizableStandardFunction", m_nResizable);
  ReadLong(*parser, u"functionId", m_nFunctionId);
  ReadFirst(*parser, u"Icon", m_pIcon);
  ReadFirst(*parser, u"Status", m_pStatus);
  ReadFirst(*parser, u"appId:ApplicationId", m_pApplicationId);
}

// --- CDtmFunction ---------------------------------------------------------------------------------------

CDtmFunction::CDtmFunction() : m_pApplicationIds(std::make_unique<CApplicationIds>()) {}

// Uses only the icon from the XML. Unlike a standard function it does not ask the wrapper, and
// without a DTM wrapper it goes on with an empty module path.
HICON CDtmFunction::LoadIcon(int width, int height) {
  if (!m_pIcon) return nullptr;
  return m_pIcon->LoadIcon(ModulePath(), width, height);
}

bool CDtmFunction::Open(LONG first, CIDtmActiveXControlEvents* second, CStdStr<WCHAR>& invokeId) {
  static bool busy = false;
  if (busy) return false;
  BusyGuard guard(busy);
  return OpenOrActivate(first, second, invokeId);
}

bool CDtmFunction::ActivateInstance(LONG value, CStdStr<WCHAR>& invokeId) {
  static bool busy = false;
  if (busy) return false;
  BusyGuard guard(busy);
  return Activate(value, invokeId);
}

// The newest instance, in contrast to CDtmStandardFunction.
CDtmGuiWrapper* CDtmFunction::InstanceToActivate() const {
  return m_OpenInstances.empty() ? nullptr : m_OpenInstances.back().get();
}

// Follows the same steps as the merge of a standard function. The wrapper and the kind chosen at
// the last binding stay as they are, even when m_nHasGui changes; they are chosen anew only by
// BindToDtm or Attach.
bool CDtmFunction::MergeFrom(CDtmFunctions* newDocument) {
  if (newDocument == nullptr) return false;
  auto* found = dynamic_cast<CDtmFunction*>(newDocument->FindByFunctionId(m_nFunctionId));
  if (found == nullptr || found->GetRuntimeClass() != GetRuntimeClass()) return false;
  if (found != this) {
    CopyDefinition(*found);
    m_nHasGui = found->m_nHasGui;
    m_nPrintable = found->m_nPrintable;
    m_nResizable = found->m_nResizable;
    m_nFunctionId = found->m_nFunctionId;
    m_sLabel = found->m_sLabel;
    m_sNodeId = found->m_sNodeId;
    m_nMaxOpenInstances = found->m_nMaxOpenInstances;
    *m_pApplicationIds = *found->m_pApplicationIds;
    *m_pIcon = *found->m_pIcon;
  }
  CloseWhenWithdrawn();
  return true;
}

void CDtmFunction::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  ReadAttribute(*parser, u"label", m_sLabel);
  ReadAttribute(*parser, u"fdt:name", m_sName);
  ReadAttribute(*parser, u"help", m_sHelp);
  ReadLong(*parser, u"helpId", m_nHelpId);
  ReadFlag(*parser, u"hasGUI", m_nHasGui);
  ReadFlag(*parser, u"printable", m_nPrintable);
  ReadFlagEitherName(*parser, u"resizeable", u"resizable", m_nResizable);
  ReadLong(*parser, u"functionId", m_nFunctionId);
  ReadFirst(*parser, u"Icon", m_pIcon);
  ReadFirst(*parser, u"Status", m_pStatus);
  ReadFirst(*parser, u"appId:FDTApplicationIds", m_pApplicationIds);
}

// --- CDtmDocument ---------------------------------------------------------------------------------------

CDtmDocument::CDtmDocument() : m_pMimeType(std::make_unique<CMimeType>()), m_pIcon(std::make_unique<CIcon>()) {}

bool CDtmDocument::FillTree(CTreeCtrl* tree, HTREEITEM parentItem, bool) {
  if (tree == nullptr) return false;
  InsertTreeItem(tree, parentItem, m_sName, 0, this);
  return true;
}

// Keeps the pointers only: no wrapper is built for a document.
bool CDtmDocument::BindToDtm(IDtm*, CEventManager* eventManager, CDtmWrapper* dtmWrapper) {
  m_pEventManager = eventManager;
  m_pDtmWrapper = dtmWrapper;
  return true;
}

void CDtmDocument::ReadXml(XML_PARSER* parser) {
  if (parser == nullptr) return;
  ReadAttribute(*parser, u"fdt:nodeId", m_sNodeId);
  ReadAttribute(*parser, u"label", m_sLabel);
  ReadAttribute(*parser, u"help", m_sHelp);
  ReadAttribute(*parser, u"path", m_sPath);
  ReadFirst(*parser, u"Icon", m_pIcon);
  ReadFirst(*parser, u"MimeType", m_pMimeType);
  // Adds one entry per OpenWith element, in document order, behind those already in the list.
  korvel::fdt::ForEachChild(*parser, u"OpenWith", [&] {
    auto entry = std::make_unique<COpenWith>();
    ReadAttribute(*parser, u"programName", entry->m_sProgramName);
    m_OpenWith.push_back(std::move(entry));
  });
}

// --- function calls -------------------------------------------------------------------------------------

CDtmFunctionCall::CDtmFunctionCall() = default;

void CDtmFunctionCall::OnNode() {
  if (!korvel::fdt::IsElement(*this, "FDTFunctionCall")) return;
  ReadAttribute(*this, u"fdt:nodeId", m_sNodeId);
  ReadLong(*this, u"func:functionId", m_nFunctionId);
  ReadAttribute(*this, u"ops:operationPhase", m_sOperationPhase);
  // Dropped first, so that after the reading a null pointer means that this call carried no
  // application id.
  m_pApplicationId.reset();
  WithFirstChild(*this, u"appId:ApplicationId", [this] {
    m_pApplicationId = std::make_unique<CApplicationId>();
    m_pApplicationId->ReadXml(this);
  });
}

// Finds the function by its id alone; the node id and the operation phase in the call are not
// compared. False covers a null root, unreadable text, an unknown id and a function that would not
// open. At its instance limit the function activates an open instance instead, and that counts as
// success.
bool OpenFunctionFromCall(CDtmFunctions* root, const CStdStr<WCHAR>& callText, CStdStr<WCHAR>& invokeId) {
  if (root == nullptr) return false;
  auto call = std::make_unique<CDtmFunctionCall>();
  if (!ParseXmlFromText(callText.c_str(), call.get())) return false;
  CDtmFunctionBase* function = root->FindByFunctionId(call->GetFunctionId());
  return function != nullptr && function->OpenDefault(invokeId);
}
