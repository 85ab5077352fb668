#pragma once
// What every item of the network view has: a text, an identifier, an icon and a type name, an owner, and
// four trees of nodes that say what the user can do with it (tools, wizards, documents, and the commands of
// its context menu). The node classes here are plain: the network items derive nodes that run a DTM
// function (ItemCommands.h).
//
// Items and nodes are runtime classes created by class name (CRuntimeClass::FromName).
#include <memory>
#include <mutex>
#include <vector>

#include "common/StdString.h"
#include "platform/archive/archive.h"
#include "platform/com/oleauto.h"
#include "platform/ui/types.h"

// Resource ids of the library used by the items (fdt/resources/fdt.rc).
inline constexpr WORD IDI_ITEM_WIZARD = 1081, IDI_ITEM_TOOL = 1082, IDI_ITEM_PLAIN = 1083;
inline constexpr UINT IDS_ITEM_WIZARD = 1129, IDS_ITEM_EXECUTED = 1130, IDS_ITEM_TOOL = 1131, IDS_ITEM_DOCUMENT = 1132,
                      IDS_ITEM_OPENED = 1133, IDS_NO_CONTROLLER = 1136, IDS_ITEM_PROPERTIES = 1137;

class CDocManagerEx;

// The tree's synchronisation object: a lock its holder may take again.
class CSyncObject {
 public:
  void Lock() { m_Mutex.lock(); }
  void Unlock() { m_Mutex.unlock(); }

 private:
  std::recursive_mutex m_Mutex;
};

// Holds the lock of a synchronisation object for a scope (nothing without one).
class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object) : m_pObject(object) {
    if (m_pObject) m_pObject->Lock();
  }
  ~CSingleLock() {
    if (m_pObject) m_pObject->Unlock();
  }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

 private:
  CSyncObject* m_pObject;
};

// --- nodes ----------------------------------------------------------------------------------------------

// What the nodes of every family share: the visible and enabled flags, an id text and a name.
class CItemNode : public CObject {
  KORVEL_DECLARE_SERIAL(CItemNode)

 public:
  CItemNode() = default;
  ~CItemNode() override = default;
  CItemNode(const CItemNode&) = delete;
  CItemNode& operator=(const CItemNode&) = delete;

  // A group empties the list and appends its direct children; false for a leaf or a null list.
  virtual bool GetSubItems(std::vector<CItemNode*>* list);
  // Appends the leaves below (a leaf itself); true and nothing added for a plain node; false for a null list
  // where the node would add.
  virtual bool CollectItems(std::vector<CItemNode*>* list);
  virtual bool Show();
  virtual bool Hide();
  virtual bool IsVisible() const { return m_nVisible != 0; }
  virtual bool Enable();
  virtual bool Disable();
  virtual bool IsEnabled() const { return m_nEnabled != 0; }

  // The name shown for the node (a tool's or wizard's display name, a command's display text).
  void SetNodeName(const CStdStr<WCHAR>& name) { m_sName = name; }
  CStdStr<WCHAR> GetNodeName() const { return m_sName; }
  void SetId(const CStdStr<WCHAR>& id) { m_sId = id; }
  CStdStr<WCHAR> GetId() const { return m_sId; }

 protected:
  LONG m_nEnabled = 1;
  LONG m_nVisible = 1;
  CStdStr<WCHAR> m_sId;
  CStdStr<WCHAR> m_sName;
};

// A group of nodes of one family: owns its children and deletes them with itself.
template <class Base>
class CItemNodeGroup : public Base {
 public:
  ~CItemNodeGroup() override { m_Children.clear(); }

  bool GetSubItems(std::vector<CItemNode*>* list) override {
    if (list == nullptr) return false;
    list->clear();
    for (const auto& child : m_Children) list->push_back(child.get());
    return true;
  }
  // Takes over the child.
  void AddChild(Base* child) { m_Children.emplace_back(child); }
  const std::vector<std::unique_ptr<Base>>& GetChildren() const { return m_Children; }

 protected:
  // The leaves of the whole sub-tree, depth first.
  bool CollectChildren(std::vector<CItemNode*>* list) {
    if (list == nullptr) return false;
    for (const auto& child : m_Children) child->CollectItems(list);
    return true;
  }

  std::vector<std::unique_ptr<Base>> m_Children;
};

class CItemToolBase : public CItemNode {
  KORVEL_DECLARE_SERIAL(CItemToolBase)

 public:
  // The DTM function the entry stands for (0 for a plain entry) and its name.
  void SetEntry(LONG functionId, const CStdStr<WCHAR>& name) {
    m_nFunctionId = functionId;
    m_sName = name;
  }
  LONG GetFunctionId() const { return m_nFunctionId; }
  // Icon 1082 of the module at the standard size (the size asked for is not used).
  virtual HICON GetIcon(int width, int height);
  virtual int Execute() { return 0; }
  // The help id of the node's function; 0 here.
  virtual LONG GetHelpId() const { return 0; }

 private:
  LONG m_nFunctionId = 0;
};

class CItemTool : public CItemToolBase {
  KORVEL_DECLARE_SERIAL(CItemTool)

 public:
  // Tells the user "Tool '<name>' executed"; 1.
  int Execute() override;
  bool CollectItems(std::vector<CItemNode*>* list) override;
};

class CItemToolTree : public CItemNodeGroup<CItemToolBase> {
  KORVEL_DECLARE_SERIAL(CItemToolTree)

 public:
  bool CollectItems(std::vector<CItemNode*>* list) override { return CollectChildren(list); }
};

class CItemWizardBase : public CItemNode {
  KORVEL_DECLARE_SERIAL(CItemWizardBase)

 public:
  // As for tools.
  void SetEntry(LONG functionId, const CStdStr<WCHAR>& name) {
    m_nFunctionId = functionId;
    m_sName = name;
  }
  LONG GetFunctionId() const { return m_nFunctionId; }
  // Icon 1081 of the module at the standard size.
  virtual HICON GetIcon(int width, int height);
  virtual int Execute() { return 0; }
  virtual LONG GetHelpId() const { return 0; }

 private:
  LONG m_nFunctionId = 0;
};

class CItemWizard : public CItemWizardBase {
  KORVEL_DECLARE_SERIAL(CItemWizard)

 public:
  // Tells the user "Wizard '<name>' executed"; 1.
  int Execute() override;
  bool CollectItems(std::vector<CItemNode*>* list) override;

  CStdStr<WCHAR> m_sText;
};

class CItemWizardTree : public CItemNodeGroup<CItemWizardBase> {
  KORVEL_DECLARE_SERIAL(CItemWizardTree)

 public:
  bool CollectItems(std::vector<CItemNode*>* list) override { return CollectChildren(list); }
};

class CItemDocumentBase : public CItemNode {
  KORVEL_DECLARE_SERIAL(CItemDocumentBase)

 public:
  virtual int Open() { return 0; }
};

class CItemDocument : public CItemDocumentBase {
  KORVEL_DECLARE_SERIAL(CItemDocument)

 public:
  // Tells the user "Document '<name>' opened"; 1.
  int Open() override;
};

// Has no CollectItems of its own.
class CItemDocumentTree : public CItemNodeGroup<CItemDocumentBase> {
  KORVEL_DECLARE_SERIAL(CItemDocumentTree)
};

class CItemCommandBase : public CItemNode {
  KORVEL_DECLARE_SERIAL(CItemCommandBase)

 public:
  virtual void UpdateIcon() {}
  virtual void UpdateText() {}
  virtual int Execute() { return 0; }
  virtual bool IsSeparator() const { return false; }

  // The command's text and icon as the menu shows them.
  CStdStr<WCHAR> GetText() const { return m_sName; }
  HICON GetCommandIcon() const { return m_hIcon; }
  DWORD GetState1() const { return m_dState1; }
  DWORD GetState2() const { return m_dState2; }

 protected:
  DWORD m_dState1 = 0;
  DWORD m_dState2 = 0;
  HICON m_hIcon = nullptr;
};

class CItemCommand : public CItemCommandBase {
  KORVEL_DECLARE_SERIAL(CItemCommand)

 public:
  bool CollectItems(std::vector<CItemNode*>* list) override;
};

class CItemCommandTree : public CItemNodeGroup<CItemCommandBase> {
  KORVEL_DECLARE_SERIAL(CItemCommandTree)

 public:
  bool CollectItems(std::vector<CItemNode*>* list) override { return CollectChildren(list); }
};

// A separator of a context menu: text "Seperator"; executing it does nothing.
class CItemCommandSeperator : public CItemCommand {
  KORVEL_DECLARE_SERIAL(CItemCommandSeperator)

 public:
  CItemCommandSeperator() { m_sName = u"Seperator"; }
  int Execute() override { return 1; }
  bool IsSeparator() const override { return true; }
};

// The "Properties" entry of a context menu (the library's string 1137); no behaviour of its own.
class CItemPropertyCommand : public CItemCommandBase {
  KORVEL_DECLARE_SERIAL(CItemPropertyCommand)

 public:
  CItemPropertyCommand();
};

// --- items ----------------------------------------------------------------------------------------------

// Item kinds.
inline constexpr LONG kItemHost = 0, kItemDevice = 1, kItemChannel = 2, kItemCommDriver = 3, kItemProject = 4,
                      kItemPlain = 6;

class CItemInformation : public CObject {
  KORVEL_DECLARE_SERIAL(CItemInformation)

 public:
  CItemInformation();
  // Deletes the command, tool, wizard and document trees and the fifth object, in this order.
  ~CItemInformation() override;
  CItemInformation(const CItemInformation&) = delete;
  CItemInformation& operator=(const CItemInformation&) = delete;

  // Copies text and identifier; nothing for itself.
  virtual CItemInformation& Assign(const CItemInformation& other);
  // Stores the owner when none is stored yet (false otherwise).
  virtual bool SetOwner(CSyncObject* owner);
  // -1 here: an item with children answers a position.
  virtual int IndexOfChild(const CItemInformation* item) const;
  // False here: an item with children searches them and counts the items passed.
  virtual bool FindItem(const CItemInformation* item, int& counter) const;
  virtual bool SetText(const CStdStr<WCHAR>& text);
  virtual bool SetIdentifier(const CStdStr<WCHAR>& identifier);
  virtual CStdStr<WCHAR> GetText() const;
  virtual CStdStr<WCHAR> GetIdentifier() const;
  // The text, followed by " [<identifier>]" when the identifier is not empty.
  virtual CStdStr<WCHAR> GetDisplayText() const;
  // GetDisplayText.
  virtual CStdStr<WCHAR> GetLabel() const { return GetDisplayText(); }
  // The library's 16 x 16 icon 1083.
  virtual HICON GetIcon();
  // "No Controller" (string 1136).
  virtual CStdStr<WCHAR> GetTypeName() const;
  // False here; a DTM item hands the value to its DTM.
  virtual bool SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value);

  // The frame's document manager, handed on to child items, DTM wrappers and DTM-backed tools (not owned);
  // true.
  bool SetDocumentManager(CDocManagerEx* manager) {
    m_pDocumentManager = manager;
    return true;
  }
  CDocManagerEx* GetDocumentManager() const { return m_pDocumentManager; }

  LONG GetItemKind() const { return m_nItemKind; }
  CSyncObject* GetOwner() const { return m_pOwner; }
  CItemToolTree* GetToolTree() const { return m_pToolTree.get(); }
  CItemCommandTree* GetCommandTree() const { return m_pCommandTree.get(); }
  CItemWizardTree* GetWizardTree() const { return m_pWizardTree.get(); }
  CItemDocumentTree* GetDocumentTree() const { return m_pDocumentTree.get(); }
  // Takes over the tree (null deletes the old one).
  void SetToolTree(CItemToolTree* tree) { m_pToolTree.reset(tree); }
  void SetCommandTree(CItemCommandTree* tree) { m_pCommandTree.reset(tree); }
  void SetWizardTree(CItemWizardTree* tree) { m_pWizardTree.reset(tree); }
  void SetDocumentTree(CItemDocumentTree* tree) { m_pDocumentTree.reset(tree); }

 protected:
  LONG m_nItemKind = kItemPlain;
  std::unique_ptr<CItemToolTree> m_pToolTree;
  std::unique_ptr<CItemCommandTree> m_pCommandTree;
  std::unique_ptr<CItemWizardTree> m_pWizardTree;
  std::unique_ptr<CItemDocumentTree> m_pDocumentTree;
  std::unique_ptr<CObject> m_pFifth;
  CSyncObject* m_pOwner = nullptr;
  CDocManagerEx* m_pDocumentManager = nullptr;
  CStdStr<WCHAR> m_sText;
  CStdStr<WCHAR> m_sIdentifier;
};

// The library's shared 16 x 16 icon of that id (null when the module lacks it).
HICON ItemIcon(WORD id);
