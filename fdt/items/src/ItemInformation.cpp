#include "fdt/items/ItemInformation.h"

#include "common/MessageDialog.h"
#include "platform/ui/image.h"

KORVEL_IMPLEMENT_SERIAL(CItemNode, CObject, 1)
KORVEL_IMPLEMENT_SERIAL(CItemToolBase, CItemNode, 1)
KORVEL_IMPLEMENT_SERIAL(CItemTool, CItemToolBase, 1)
KORVEL_IMPLEMENT_SERIAL(CItemToolTree, CItemToolBase, 1)
KORVEL_IMPLEMENT_SERIAL(CItemWizardBase, CItemNode, 1)
KORVEL_IMPLEMENT_SERIAL(CItemWizard, CItemWizardBase, 1)
KORVEL_IMPLEMENT_SERIAL(CItemWizardTree, CItemWizardBase, 1)
KORVEL_IMPLEMENT_SERIAL(CItemDocumentBase, CItemNode, 1)
KORVEL_IMPLEMENT_SERIAL(CItemDocument, CItemDocumentBase, 1)
KORVEL_IMPLEMENT_SERIAL(CItemDocumentTree, CItemDocumentBase, 1)
KORVEL_IMPLEMENT_SERIAL(CItemCommandBase, CItemNode, 1)
KORVEL_IMPLEMENT_SERIAL(CItemCommand, CItemCommandBase, 1)
KORVEL_IMPLEMENT_SERIAL(CItemCommandTree, CItemCommandBase, 1)
KORVEL_IMPLEMENT_SERIAL(CItemCommandSeperator, CItemCommand, 1)
KORVEL_IMPLEMENT_SERIAL(CItemPropertyCommand, CItemCommandBase, 1)
KORVEL_IMPLEMENT_SERIAL(CItemInformation, CObject, 1)

namespace {

// The information box of a node without a DTM function behind it: "<opening><name><closing>".
int TellUser(UINT opening, const CStdStr<WCHAR>& name, UINT closing) {
  ShowMessageDialog(3, CStdStr<WCHAR>(opening) + name + CStdStr<WCHAR>(closing));
  return 1;
}

bool AppendSelf(CItemNode* node, std::vector<CItemNode*>* list) {
  if (list == nullptr) return false;
  list->push_back(node);
  return true;
}

}  // namespace

CItemPropertyCommand::CItemPropertyCommand() { m_sName = CStdStr<WCHAR>(IDS_ITEM_PROPERTIES); }

HICON ItemIcon(WORD id) { return korvel::ui::LoadSharedIcon(nullptr, id, 16, 16); }

// --- nodes ----------------------------------------------------------------------------------------------

bool CItemNode::GetSubItems(std::vector<CItemNode*>*) { return false; }
bool CItemNode::CollectItems(std::vector<CItemNode*>*) { return true; }

bool CItemNode::Show() {
  m_nVisible = 1;
  return true;
}

bool CItemNode::Hide() {
  m_nVisible = 0;
  return true;
}

bool CItemNode::Enable() {
  m_nEnabled = 1;
  return true;
}

bool CItemNode::Disable() {
  m_nEnabled = 0;
  return true;
}

HICON CItemToolBase::GetIcon(int, int) {
  return korvel::ui::LoadSharedIcon(nullptr, IDI_ITEM_TOOL, korvel::ui::kStandardIconSize,
                                    korvel::ui::kStandardIconSize);
}

int CItemTool::Execute() { return TellUser(IDS_ITEM_TOOL, m_sName, IDS_ITEM_EXECUTED); }
bool CItemTool::CollectItems(std::vector<CItemNode*>* list) { return AppendSelf(this, list); }

HICON CItemWizardBase::GetIcon(int, int) {
  return korvel::ui::LoadSharedIcon(nullptr, IDI_ITEM_WIZARD, korvel::ui::kStandardIconSize,
                                    korvel::ui::kStandardIconSize);
}

int CItemWizard::Execute() { return TellUser(IDS_ITEM_WIZARD, m_sName, IDS_ITEM_EXECUTED); }
bool CItemWizard::CollectItems(std::vector<CItemNode*>* list) { return AppendSelf(this, list); }

int CItemDocument::Open() { return TellUser(IDS_ITEM_DOCUMENT, m_sName, IDS_ITEM_OPENED); }

bool CItemCommand::CollectItems(std::vector<CItemNode*>* list) { return AppendSelf(this, list); }

// --- CItemInformation -----------------------------------------------------------------------------------

CItemInformation::CItemInformation() = default;

CItemInformation::~CItemInformation() {
  m_pCommandTree.reset();
  m_pToolTree.reset();
  m_pWizardTree.reset();
  m_pDocumentTree.reset();
  m_pFifth.reset();
}

CItemInformation& CItemInformation::Assign(const CItemInformation& other) {
  if (this != &other) {
    m_sText = other.m_sText;
    m_sIdentifier = other.m_sIdentifier;
  }
  return *this;
}

bool CItemInformation::SetOwner(CSyncObject* owner) {
  if (m_pOwner != nullptr) return false;
  m_pOwner = owner;
  return true;
}

int CItemInformation::IndexOfChild(const CItemInformation*) const { return -1; }
bool CItemInformation::FindItem(const CItemInformation*, int&) const { return false; }

bool CItemInformation::SetText(const CStdStr<WCHAR>& text) {
  m_sText = text;
  return true;
}

bool CItemInformation::SetIdentifier(const CStdStr<WCHAR>& identifier) {
  m_sIdentifier = identifier;
  return true;
}

CStdStr<WCHAR> CItemInformation::GetText() const { return m_sText; }
CStdStr<WCHAR> CItemInformation::GetIdentifier() const { return m_sIdentifier; }

CStdStr<WCHAR> CItemInformation::GetDisplayText() const {
  const CStdStr<WCHAR> identifier = GetIdentifier();
  return identifier.empty() ? GetText() : GetText() + u" [" + identifier + u"]";
}

HICON CItemInformation::GetIcon() { return ItemIcon(IDI_ITEM_PLAIN); }
CStdStr<WCHAR> CItemInformation::GetTypeName() const { return CStdStr<WCHAR>(IDS_NO_CONTROLLER); }
bool CItemInformation::SetPrivateParameter(const CStdStr<WCHAR>&, const VARIANT&) { return false; }
