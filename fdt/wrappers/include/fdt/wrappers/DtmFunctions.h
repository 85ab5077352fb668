#pragma once
// The frame's side of a DTM's functions: the functions document read into a tree of groups, standard
// functions, functions and documents; each function bound to the kind of user interface the DTM gives it
// (none, an application of the DTM, an ActiveX control), with the wrapper of that kind and the instances
// opened from it. And the frame's reader of a function-call document.
//
// Every operation runs on the user-interface thread. Ownership: the root owns the whole tree; a function
// owns its GUI wrapper and its open instances.
#include <memory>
#include <vector>

#include "fdt/documents/FdtXml.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/FunctionParts.h"
#include "platform/archive/archive.h"
#include "platform/ui/views.h"

class CDtmWrapper;
class CEventManager;
class CDtmGuiWrapper;
class CDtmFunctions;
class CIDtmActiveXControlEvents;
class IControlHost;

// User-interface kinds of a function.
inline constexpr LONG kFunctionWithoutUi = 0, kFunctionApplication = 1, kFunctionActiveX = 2;

class CDtmFunctionBase : public CObject {
  KORVEL_DECLARE_SERIAL(CDtmFunctionBase)

 public:
  CDtmFunctionBase();
  ~CDtmFunctionBase() override;
  CDtmFunctionBase(const CDtmFunctionBase&) = delete;
  CDtmFunctionBase& operator=(const CDtmFunctionBase&) = delete;

  // Inserts the element into the tree: a leaf as the last child of `parentItem` (text: the name, at most 99
  // characters; images 0 and 1; item data: the function); a group as an item of its own (images 2 and 3,
  // item data 0) with its members below it, or, without `insertSelf`, only its members at the tree's root.
  // False for a null tree. The base inserts nothing and answers true.
  virtual bool FillTree(CTreeCtrl* tree, HTREEITEM parentItem, bool insertSelf);
  virtual bool SetEventManager(CEventManager* eventManager);
  // A group passes the host on to every member (true when all take it); a function also to its GUI wrapper.
  virtual bool SetControlHost(IControlHost* host);
  virtual bool SetDtmWrapper(CDtmWrapper* dtmWrapper);
  virtual bool SetOwner(void* owner);
  // Binds the element to an object that is no DTM (IFdtFunctionAccess, a channel's functions): a function
  // then opens as an application through it, or without user interface. False in the base.
  virtual bool Attach(IUnknown* application, CEventManager* eventManager, CDtmWrapper* dtmWrapper, void* owner);
  // Binds the element to its DTM: a function decides its user-interface kind and makes its GUI wrapper
  // (deleting the old one and its open instances). False in the base.
  virtual bool BindToDtm(IDtm* dtm, CEventManager* eventManager, CDtmWrapper* dtmWrapper);
  // The function-call document of a function, as a new BSTR; false in the base.
  virtual bool WriteFunctionCall(BSTR* out) const;
  // Whether every open instance may close (asking each instance's site).
  virtual bool CanCloseAll();
  // The name; the label for a function and a document.
  virtual CStdStr<WCHAR> GetDisplayText() const;
  // The function's icon from the DTM's module file; null in the base.
  virtual HICON LoadIcon(int width, int height);
  // A group empties the list and appends its direct members; false in the base or for a null list.
  virtual bool CollectMembers(std::vector<CDtmFunctionBase*>* list);
  // The first function (depth first, in list order) with that id; null when there is none.
  virtual CDtmFunctionBase* FindByFunctionId(LONG id);
  virtual bool IsGroup() const { return false; }
  virtual LONG GetFunctionId() const { return 0; }
  virtual bool SetFunctionId(LONG /*id*/) { return false; }
  // Opens a new instance of the function (within its instance limit; beyond it the instance opened first
  // or last is activated instead). `first`, when not 0, replaces the function id for the opening; `second`
  // listens to the events of an ActiveX instance. `invokeId` is the instance's invoke id (in: the one to
  // take, when not empty; out: the one it has). False when the opening fails or another opening of the
  // same kind of function is running.
  virtual bool Open(LONG first, CIDtmActiveXControlEvents* second, CStdStr<WCHAR>& invokeId);
  virtual bool OpenDefault(CStdStr<WCHAR>& invokeId);
  // Activates the instance a function activates beyond its limit.
  virtual bool ActivateInstance(LONG value, CStdStr<WCHAR>& invokeId);
  // Asks the most recently opened instance.
  virtual bool QueryLastInstance(LONG* value);
  // Closes and deletes the open instance of that invoke id; false when it refuses or none has it.
  virtual bool CloseInstance(const CStdStr<WCHAR>& invokeId);
  virtual bool CloseAll();
  // The value to the instance of that invoke id (its host's fourth operation); true when none has it or the
  // value is empty (nothing to hand over).
  virtual bool ForwardToInstance(const CStdStr<WCHAR>& invokeId, const VARIANT& value);
  // Takes the definition of the same function from a newly read document; closes its instances when the
  // new definition hides or disables it.
  virtual bool MergeFrom(CDtmFunctions* newDocument);

  CStdStr<WCHAR> GetName() const { return m_sName; }
  CStdStr<WCHAR> GetHelp() const { return m_sHelp; }
  LONG GetHelpId() const { return m_nHelpId; }
  CStatus* GetStatus() const { return m_pStatus.get(); }
  LONG GetKind() const { return m_nKind; }
  CEventManager* GetEventManager() const { return m_pEventManager; }
  IControlHost* GetControlHost() const { return m_pControlHost; }
  CDtmWrapper* GetDtmWrapper() const { return m_pDtmWrapper; }
  void* GetOwner() const { return m_pOwner; }
  // Whether the function is to be offered: it has a status that is not hidden.
  bool IsShown() const { return m_pStatus && m_pStatus->m_nHidden == 0; }
  bool IsEnabled() const { return m_pStatus && m_pStatus->m_nEnabled != 0; }

 protected:
  // Copies name, help, help id and the status of the other.
  void CopyDefinition(const CDtmFunctionBase& other);

  CStdStr<WCHAR> m_sName;
  CStdStr<WCHAR> m_sHelp;
  LONG m_nHelpId = 0;
  std::unique_ptr<CStatus> m_pStatus;
  LONG m_nKind = kFunctionWithoutUi;
  CEventManager* m_pEventManager = nullptr;
  IControlHost* m_pControlHost = nullptr;
  CDtmWrapper* m_pDtmWrapper = nullptr;
  void* m_pOwner = nullptr;
};

// A group of the functions document: a "Functions" element below the root, or the root itself.
class CDtmFunctionGroup : public CDtmFunctionBase {
  KORVEL_DECLARE_SERIAL(CDtmFunctionGroup)

 public:
  CDtmFunctionGroup() = default;

  bool FillTree(CTreeCtrl* tree, HTREEITEM parentItem, bool insertSelf) override;
  bool SetControlHost(IControlHost* host) override;
  bool Attach(IUnknown* application, CEventManager* eventManager, CDtmWrapper* dtmWrapper, void* owner) override;
  bool BindToDtm(IDtm* dtm, CEventManager* eventManager, CDtmWrapper* dtmWrapper) override;
  bool CanCloseAll() override;
  bool CollectMembers(std::vector<CDtmFunctionBase*>* list) override;
  CDtmFunctionBase* FindByFunctionId(LONG id) override;
  bool IsGroup() const override { return true; }
  bool CloseAll() override;
  bool MergeFrom(CDtmFunctions* newDocument) override;

  // With the cursor on the group's element: its attributes and status, then its members, kind by kind:
  // "StandardFunctions", "Functions", "StandardFunction", "Function", "Document" (each in document order).
  void ReadXml(XML_PARSER* parser);
  // Deletes every member.
  void DeleteMembers() { m_Members.clear(); }

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetLabel() const { return m_sLabel; }
  const korvel::fdt::OwnedList<CDtmFunctionBase>& GetMembers() const { return m_Members; }

 protected:
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sLabel;
  korvel::fdt::OwnedList<CDtmFunctionBase> m_Members;
};

// The whole functions document of a DTM (or a channel): its root group.
class CDtmFunctions : public XML_PARSER, public CDtmFunctionGroup {
  KORVEL_DECLARE_SERIAL(CDtmFunctions)

 public:
  CDtmFunctions();

  // On "FDT": reads its first "Functions" child as the root group.
  void OnNode() override;

  // Asks the DTM for its functions for the operation phase document, parses them and binds every function
  // (BindToDtm). False for a null DTM or text, a failing call or a text that does not parse; the members are
  // deleted first, so the root is then empty.
  bool LoadFromDtm(IDtm* dtm, const BSTR operationPhase, CEventManager* eventManager, CDtmWrapper* dtmWrapper);
  // The same through an object that is no DTM (IFdtFunctionAccess), binding with Attach.
  bool LoadFromDtmAccess(IFdtFunctionAccess* dtmAccess, const BSTR operationPhase, CEventManager* eventManager,
                         CDtmWrapper* dtmWrapper, void* owner);
  // Parses a functions text; the parsed flag is set on success.
  bool ParseText(const BSTR text);
  bool IsParsed() const { return m_nParsed != 0; }

 private:
  LONG m_nParsed = 0;
};

// "StandardFunctions": a group whose members are neither attached nor bound (binding keeps the values on
// the group only).
class CDtmStandardFunctions : public CDtmFunctionGroup {
  KORVEL_DECLARE_SERIAL(CDtmStandardFunctions)

 public:
  CDtmStandardFunctions();

  bool Attach(IUnknown* application, CEventManager* eventManager, CDtmWrapper* dtmWrapper, void* owner) override;
  bool BindToDtm(IDtm* dtm, CEventManager* eventManager, CDtmWrapper* dtmWrapper) override;

  // "fdt:nodeId", "fdt:name", "help"; the first "appId:ApplicationId" and "Status"; every "Functions" and
  // "Function" child.
  void ReadXml(XML_PARSER* parser);

  CApplicationId* GetApplicationId() const { return m_pApplicationId.get(); }

 private:
  std::unique_ptr<CApplicationId> m_pApplicationId;
};

// What the two kinds of function that open instances share: the function id and node id, the flags, the
// instance limit, the icon, the GUI wrapper and the open instances.
class CDtmFunctionLeaf : public CDtmFunctionBase {
 public:
  ~CDtmFunctionLeaf() override;

  bool FillTree(CTreeCtrl* tree, HTREEITEM parentItem, bool insertSelf) override;
  bool SetControlHost(IControlHost* host) override;
  bool Attach(IUnknown* application, CEventManager* eventManager, CDtmWrapper* dtmWrapper, void* owner) override;
  bool BindToDtm(IDtm* dtm, CEventManager* eventManager, CDtmWrapper* dtmWrapper) override;
  bool WriteFunctionCall(BSTR* out) const override;
  bool CanCloseAll() override;
  CDtmFunctionBase* FindByFunctionId(LONG id) override;
  LONG GetFunctionId() const override { return m_nFunctionId; }
  bool SetFunctionId(LONG id) override;
  bool OpenDefault(CStdStr<WCHAR>& invokeId) override;
  bool QueryLastInstance(LONG* value) override;
  bool CloseInstance(const CStdStr<WCHAR>& invokeId) override;
  bool CloseAll() override;
  bool ForwardToInstance(const CStdStr<WCHAR>& invokeId, const VARIANT& value) override;

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  LONG IsPrintable() const { return m_nPrintable; }
  LONG IsResizable() const { return m_nResizable; }
  LONG GetMaxOpenInstances() const { return m_nMaxOpenInstances; }
  CIcon* GetIcon() const { return m_pIcon.get(); }
  CDtmGuiWrapper* GetGuiWrapper() const { return m_pGuiWrapper.get(); }
  const std::vector<std::unique_ptr<CDtmGuiWrapper>>& GetOpenInstances() const { return m_OpenInstances; }

 protected:
  CDtmFunctionLeaf();
  // Whether the function opens with a user interface of its own (a standard function always does).
  virtual bool HasUserInterface() const { return true; }
  // The instance activated beyond the limit: the first opened (standard function) or the last (function).
  virtual CDtmGuiWrapper* InstanceToActivate() const = 0;
  // Opens within the limit, or activates beyond it (the shared body of Open).
  bool OpenOrActivate(LONG first, CIDtmActiveXControlEvents* second, CStdStr<WCHAR>& invokeId);
  bool Activate(LONG value, CStdStr<WCHAR>& invokeId);
  // Deletes the GUI wrapper and every open instance (without closing them).
  void DropUserInterface();
  // The DTM module's file (empty when it cannot be told).
  CStdStr<WCHAR> ModulePath() const;
  // Closes every instance when the status hides or disables the function.
  void CloseWhenWithdrawn();

  LONG m_nFunctionId = 0;
  CStdStr<WCHAR> m_sNodeId;
  LONG m_nPrintable = 0;
  LONG m_nResizable = 0;
  LONG m_nMaxOpenInstances = 1;
  std::unique_ptr<CIcon> m_pIcon;
  std::unique_ptr<CDtmGuiWrapper> m_pGuiWrapper;
  std::vector<std::unique_ptr<CDtmGuiWrapper>> m_OpenInstances;
};

// "StandardFunction".
class CDtmStandardFunction : public CDtmFunctionLeaf {
  KORVEL_DECLARE_SERIAL(CDtmStandardFunction)

 public:
  CDtmStandardFunction();

  HICON LoadIcon(int width, int height) override;
  bool Open(LONG first, CIDtmActiveXControlEvents* second, CStdStr<WCHAR>& invokeId) override;
  bool ActivateInstance(LONG value, CStdStr<WCHAR>& invokeId) override;
  bool MergeFrom(CDtmFunctions* newDocument) override;

  // "fdt:nodeId", "fdt:name", "help", "printableStandardFunction", "resizeableStandardFunction" (or, as the
  // DTMs write it, "resizableStandardFunction"), "functionId"; the first "Icon", "Status" and
  // "appId:ApplicationId" children.
  void ReadXml(XML_PARSER* parser);

  CApplicationId* GetApplicationId() const { return m_pApplicationId.get(); }

 protected:
  CDtmGuiWrapper* InstanceToActivate() const override;

 private:
  std::unique_ptr<CApplicationId> m_pApplicationId;
};

// "Function".
class CDtmFunction : public CDtmFunctionLeaf {
  KORVEL_DECLARE_SERIAL(CDtmFunction)

 public:
  CDtmFunction();

  CStdStr<WCHAR> GetDisplayText() const override { return m_sLabel; }
  HICON LoadIcon(int width, int height) override;
  bool Open(LONG first, CIDtmActiveXControlEvents* second, CStdStr<WCHAR>& invokeId) override;
  bool ActivateInstance(LONG value, CStdStr<WCHAR>& invokeId) override;
  bool MergeFrom(CDtmFunctions* newDocument) override;

  // "fdt:nodeId", "label", "fdt:name", "help", "helpId", "hasGUI", "printable", "resizeable" (or, as the
  // DTMs write it, "resizable"), "functionId"; the first "Icon", "Status" and "appId:FDTApplicationIds".
  void ReadXml(XML_PARSER* parser);

  LONG HasGui() const { return m_nHasGui; }
  CStdStr<WCHAR> GetLabel() const { return m_sLabel; }
  CApplicationIds* GetApplicationIds() const { return m_pApplicationIds.get(); }

 protected:
  bool HasUserInterface() const override { return m_nHasGui != 0; }
  CDtmGuiWrapper* InstanceToActivate() const override;

 private:
  LONG m_nHasGui = 0;
  CStdStr<WCHAR> m_sLabel;
  std::unique_ptr<CApplicationIds> m_pApplicationIds;
};

// "Document": shown in the tree, never opened here.
class CDtmDocument : public CDtmFunctionBase {
  KORVEL_DECLARE_SERIAL(CDtmDocument)

 public:
  CDtmDocument();

  bool FillTree(CTreeCtrl* tree, HTREEITEM parentItem, bool insertSelf) override;
  bool BindToDtm(IDtm* dtm, CEventManager* eventManager, CDtmWrapper* dtmWrapper) override;
  CStdStr<WCHAR> GetDisplayText() const override { return m_sLabel; }

  // "fdt:nodeId", "label", "help", "path"; the first "Icon" and "MimeType"; every "OpenWith".
  void ReadXml(XML_PARSER* parser);

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetLabel() const { return m_sLabel; }
  CStdStr<WCHAR> GetPath() const { return m_sPath; }
  CMimeType* GetMimeType() const { return m_pMimeType.get(); }
  CIcon* GetIcon() const { return m_pIcon.get(); }
  const korvel::fdt::OwnedList<COpenWith>& GetOpenWith() const { return m_OpenWith; }

 private:
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sLabel;
  CStdStr<WCHAR> m_sPath;
  std::unique_ptr<CMimeType> m_pMimeType;
  std::unique_ptr<CIcon> m_pIcon;
  korvel::fdt::OwnedList<COpenWith> m_OpenWith;
};

// The frame's reader of a function-call document ("FDTFunctionCall").
class CDtmFunctionCall : public XML_PARSER {
 public:
  CDtmFunctionCall();

  // On "FDTFunctionCall": "fdt:nodeId", "func:functionId" (read as a C integer text), "ops:operationPhase",
  // then the first "appId:ApplicationId" child into a new application id.
  void OnNode() override;

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  LONG GetFunctionId() const { return m_nFunctionId; }
  CStdStr<WCHAR> GetOperationPhase() const { return m_sOperationPhase; }
  CApplicationId* GetApplicationId() const { return m_pApplicationId.get(); }

 private:
  CStdStr<WCHAR> m_sNodeId;
  LONG m_nFunctionId = 0;
  CStdStr<WCHAR> m_sOperationPhase;
  std::unique_ptr<CApplicationId> m_pApplicationId;
};

// Opens the function that a function-call text names in the root's tree (OpenDefault); false when the text
// does not parse or names no function. `invokeId` receives the instance's invoke id.
bool OpenFunctionFromCall(CDtmFunctions* root, const CStdStr<WCHAR>& callText, CStdStr<WCHAR>& invokeId);
