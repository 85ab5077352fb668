#pragma once
// The DTM's side of its functions: the base of its function objects, the standard function that writes its
// "StandardFunction" element, the reader of a function call the frame sends, and the handler through which a
// function that runs without a window of its own tells the frame it has ended (from a thread of its own).
#include <memory>
#include <vector>

#include "common/ZubThread.h"
#include "fdt/documents/FdtXml.h"
#include "fdt/typelib/Fdt100.h"
#include "fdt/wrappers/FunctionParts.h"
#include "platform/system/clock.h"

// The DTM a function belongs to, as its functions need it: the frame's event interface. The DTM's
// container wrapper implements it.
class IDtmFunctionHost {
 public:
  // The frame's IDtmEvents with a reference for the caller; null while the DTM has no frame.
  virtual IDtmEvents* GetFrameEvents() = 0;

 protected:
  ~IDtmFunctionHost() = default;
};

// Tells the frame that the application of the invoke id has closed; false without a DTM, without the
// frame's event interface or when the call fails.
bool SendApplicationClosed(IDtmFunctionHost* dtm, const CStdStr<WCHAR>& invokeId);

// Reports the end of a function from its own thread: initialises COM for the multithreaded apartment
// (nothing else happens when that fails), waits 10 ms on its clock, sends "application closed" for the
// invoke id, uninitialises COM and ends.
class CEventApplicationClosedThread : public CThreadBase {
 public:
  explicit CEventApplicationClosedThread(korvel::system::Clock& clock = korvel::system::Clock::Real())
      : m_pClock(&clock) {}
  ~CEventApplicationClosedThread() override { Stop(); }

  // Only while no report runs.
  void SetContext(IDtmFunctionHost* dtm, const CStdStr<WCHAR>& invokeId);

 protected:
  DWORD Run() override;

 private:
  korvel::system::Clock* m_pClock;
  IDtmFunctionHost* m_pDtm = nullptr;
  CStdStr<WCHAR> m_sInvokeId;
};

class CFunctionHandling {
 public:
  virtual ~CFunctionHandling() = default;
  virtual bool Invoke(const CStdStr<WCHAR>& /*invokeId*/) { return false; }
  virtual bool TextHook(const CStdStr<WCHAR>& /*text*/) { return false; }
  virtual void SetDtm(IDtmFunctionHost* /*dtm*/) {}
};

// A function that ends as soon as it is started: the end is reported from the handler's thread.
class CSynchronousFunctionHandling : public CFunctionHandling {
 public:
  explicit CSynchronousFunctionHandling(korvel::system::Clock& clock = korvel::system::Clock::Real())
      : m_Thread(clock) {}
  ~CSynchronousFunctionHandling() override;

  // False for an empty invoke id (no thread is started); else starts the report; true.
  bool Invoke(const CStdStr<WCHAR>& invokeId) override;
  void SetDtm(IDtmFunctionHost* dtm) override { m_pDtm = dtm; }

 private:
  IDtmFunctionHost* m_pDtm = nullptr;
  CEventApplicationClosedThread m_Thread;
};

// The base of a DTM's function objects.
class CDtmFunctionBaseImpl {
 public:
  CDtmFunctionBaseImpl() = default;
  virtual ~CDtmFunctionBaseImpl() = default;
  CDtmFunctionBaseImpl(const CDtmFunctionBaseImpl&) = delete;
  CDtmFunctionBaseImpl& operator=(const CDtmFunctionBaseImpl&) = delete;

  virtual CStdStr<WCHAR> GetName() const { return CStdStr<WCHAR>(); }
  // Passes a value on (a group to its members); nothing here.
  virtual void Propagate(LONG /*value*/) {}
  // Stores the DTM and hands it to the function handler.
  virtual void SetDtm(IDtmFunctionHost* dtm);
  virtual void SetFunctionId(LONG /*id*/) {}
  virtual LONG CountFunctions() const { return 0; }
  virtual CDtmFunctionBaseImpl* FindGroupByName(const CStdStr<WCHAR>& /*name*/) { return nullptr; }
  // Itself when the name equals its name without regard to case.
  virtual CDtmFunctionBaseImpl* FindByName(const CStdStr<WCHAR>& name);
  virtual CDtmFunctionBaseImpl* FindByFunctionId(LONG /*id*/) { return nullptr; }
  // Itself when the text equals its invoke id exactly.
  virtual CDtmFunctionBaseImpl* FindByInvokeId(const CStdStr<WCHAR>& invokeId);
  virtual bool WriteXml(XML_PARSER* /*parser*/) const { return false; }
  virtual bool Show() { return true; }
  virtual bool Hide() { return true; }
  virtual bool Disable() { return true; }
  virtual bool Enable() { return true; }
  virtual bool GetActiveXGuid(CStdStr<WCHAR>* /*guid*/) const { return false; }
  virtual bool GetActiveXProgId(CStdStr<WCHAR>* /*progId*/) const { return false; }
  // Writes the kind of the function; false in the base.
  virtual bool GetKind(LONG* /*kind*/) const { return false; }
  // Runs the function for the invoke id of a call; false in the base.
  virtual bool Invoke(const CStdStr<WCHAR>& /*invokeId*/, const CStdStr<WCHAR>& /*callText*/) { return false; }
  virtual bool ExitApplication(bool /*flag*/) { return false; }
  virtual bool InvokeFunction(const CStdStr<WCHAR>& /*invokeId*/) { return false; }
  virtual bool GetFunctionId(LONG* /*id*/) const { return false; }
  // The integer setting of the function.
  virtual void SetValue(LONG value) { m_nValue = value; }
  virtual bool IsSupported(LONG /*value*/) const { return true; }
  virtual bool IsRunning() const { return false; }

  void SetName(const CStdStr<WCHAR>& name) { m_sName = name; }
  void SetHelp(const CStdStr<WCHAR>& help) { m_sHelp = help; }
  CStdStr<WCHAR> GetHelp() const { return m_sHelp; }
  LONG GetValue() const { return m_nValue; }
  CStatus& GetStatus() { return m_Status; }
  const CStatus& GetStatus() const { return m_Status; }
  IDtmFunctionHost* GetDtm() const { return m_pDtm; }
  // Takes over the handler (null removes it); it receives the DTM.
  void SetFunctionHandling(CFunctionHandling* handling);
  CFunctionHandling* GetFunctionHandling() const { return m_pFunctionHandling.get(); }
  void SetInvokeId(const CStdStr<WCHAR>& invokeId) { m_sInvokeId = invokeId; }
  CStdStr<WCHAR> GetInvokeId() const { return m_sInvokeId; }

  // Starts the function's application for an invoke id with the frame's argument (the window title); false
  // here.
  virtual bool StartApplication(const CStdStr<WCHAR>& /*invokeId*/, const CStdStr<WCHAR>& /*argument*/) {
    return false;
  }
  // The communication DTMs' names of SetDtm (the DTM's container wrapper is its function host),
  // FindByFunctionId and SetValue.
  void SetContainer(IDtmFunctionHost* container) { SetDtm(container); }
  CDtmFunctionBaseImpl* FindById(LONG id) { return FindByFunctionId(id); }
  void SetOwnerValue(LONG value) { SetValue(value); }
  // Replaces the handler by a synchronous one (its report waits on `clock`).
  void CreateSynchronousHandling(korvel::system::Clock& clock = korvel::system::Clock::Real());
  // Reports the end of the running application: false without handler or when the handler refuses (an empty
  // invoke id); else the invoke id is emptied; true.
  bool FinishFunction();

 protected:
  IDtmFunctionHost* m_pDtm = nullptr;
  CStdStr<WCHAR> m_sName;
  CStdStr<WCHAR> m_sHelp;
  LONG m_nValue = 0;
  CStatus m_Status;
  std::unique_ptr<CFunctionHandling> m_pFunctionHandling;
  CStdStr<WCHAR> m_sInvokeId;
};

// A group of functions ("Functions" of the functions document) that owns its members. The root group of a
// DTM or a channel holds the groups "functions", "tools" and "wizards".
class CDtmFunctionsImpl : public CDtmFunctionBaseImpl {
 public:
  CDtmFunctionsImpl() = default;

  // Replaces the name, the label and the help text.
  void SetTexts(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& label, const CStdStr<WCHAR>& help);
  // Takes over the member (nothing for null).
  void Add(CDtmFunctionBaseImpl* function);
  const std::vector<std::unique_ptr<CDtmFunctionBaseImpl>>& GetMembers() const { return m_Members; }
  CStdStr<WCHAR> GetLabel() const { return m_sLabel; }

  void Propagate(LONG value) override;
  // Hands the DTM to every member; the group keeps none itself.
  void SetDtm(IDtmFunctionHost* dtm) override;
  LONG CountFunctions() const override;
  // Itself when its name is the text exactly, else the first member's answer.
  CDtmFunctionBaseImpl* FindGroupByName(const CStdStr<WCHAR>& name) override;
  // Only the members' answers (a group never answers for itself).
  CDtmFunctionBaseImpl* FindByName(const CStdStr<WCHAR>& name) override;
  CDtmFunctionBaseImpl* FindByFunctionId(LONG id) override;
  CDtmFunctionBaseImpl* FindByInvokeId(const CStdStr<WCHAR>& invokeId) override;
  // Nothing for a group without members (true). Else appends "Functions" ("label", "fdt:name", "help"),
  // its "Status" and every member, and returns to the parent; false at the first failing part.
  bool WriteXml(XML_PARSER* parser) const override;
  bool Show() override;
  bool Hide() override;
  bool Disable() override;
  bool Enable() override;

  // The root's operations for the DTM, each on the function of a function-call document (the function id of
  // its "FDTFunctionCall") or of an invoke id; false when no function answers. (The device DTM's and the
  // frame's names: FindFunctionByCall for FindByFunctionCall, GetXml for WriteFunctionsDocument.)
  bool StartApplicationByCall(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall,
                              const CStdStr<WCHAR>& argument);
  bool InvokeFunctionByCall(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall);
  // The function running for the invoke id gets ExitApplication(true).
  bool ExitApplicationByInvokeId(const CStdStr<WCHAR>& invokeId);
  CDtmFunctionBaseImpl* FindFunctionByCall(const WCHAR* functionCall);
  bool GetXml(BSTR* out) const;

 private:
  // The first member's answer that is not null.
  template <class Find>
  CDtmFunctionBaseImpl* FirstFound(Find find);
  // The operation on every member; true.
  bool ForEachMember(bool (CDtmFunctionBaseImpl::*operation)());

  CStdStr<WCHAR> m_sLabel;
  std::vector<std::unique_ptr<CDtmFunctionBaseImpl>> m_Members;
};

// The functions document of a root group: "FDT" ("xmlns" DTMFunctionsSchema, "xmlns:fdt", "xmlns:appId")
// with what the root writes. False, with *out untouched, for a null root or out or a failing write.
bool WriteFunctionsDocument(const CDtmFunctionsImpl* root, BSTR* out);
// The function of the function id of a function-call document; null for a null root, a text that does not
// parse, a function id that is no decimal 32-bit number, or an id no function has.
CDtmFunctionBaseImpl* FindByFunctionCall(CDtmFunctionsImpl* root, const WCHAR* functionCall);

// What a standard function is defined with.
struct SStandardFunctionDefinition {
  CStdStr<WCHAR> name;
  LONG applicationId = 4;
  CStdStr<WCHAR> help;
};

class CDtmStandardFunctionImpl : public CDtmFunctionBaseImpl {
 public:
  CDtmStandardFunctionImpl() { Reset(); }

  CStdStr<WCHAR> GetName() const override { return m_sName; }
  void SetFunctionId(LONG id) override { m_nFunctionId = id; }
  LONG CountFunctions() const override { return 1; }
  CDtmFunctionBaseImpl* FindByFunctionId(LONG id) override { return id == m_nFunctionId ? this : nullptr; }
  // Appends "StandardFunction" ("fdt:name", "help", "printableStandardFunction",
  // "resizableStandardFunction", "functionId", empty texts included) with its "Status", "Icon" and
  // "appId:ApplicationId" under the cursor, and returns the cursor. False for a null parser or a failing
  // child.
  bool WriteXml(XML_PARSER* parser) const override;
  bool Show() override;
  bool Hide() override;
  bool Disable() override;
  bool Enable() override;
  bool GetKind(LONG* kind) const override;
  bool GetFunctionId(LONG* id) const override;
  bool IsSupported(LONG value) const override;
  bool IsRunning() const override { return m_nRunning != 0; }

  // Back to an empty definition: no name or help, id 0, application id 4, no supported values, not running,
  // not printable or resizable, an empty icon and a plain status.
  void Reset();
  void SetDefinition(const SStandardFunctionDefinition& definition);
  // Appends 0, 1, 2, 3 and 4, each that is not supported yet.
  void FillSupportedValues();

  LONG GetFunctionIdValue() const { return m_nFunctionId; }
  CApplicationId& GetApplicationId() { return m_ApplicationId; }
  CIcon& GetIcon() { return m_Icon; }
  void SetPrintable(LONG printable) { m_nPrintable = printable; }
  void SetResizable(LONG resizable) { m_nResizable = resizable; }
  const std::vector<LONG>& GetSupportedValues() const { return m_SupportedValues; }

 protected:
  LONG m_nFunctionId = 0;
  CApplicationId m_ApplicationId;
  LONG m_nPrintable = 0;
  LONG m_nResizable = 0;
  CIcon m_Icon;
  std::vector<LONG> m_SupportedValues;
  LONG m_nRunning = 0;
};

// The DTM's reader of a function call: the texts of "FDTFunctionCall" and its application id.
class CDtmFunctionCallImpl : public XML_PARSER {
 public:
  CDtmFunctionCallImpl();

  void OnNode() override;
  // The function id: decimal digits with an optional leading "-", in the 32-bit range. False for a null
  // pointer, an empty text or any other text (the id is then untouched).
  bool GetFunctionId(LONG* id) const;

  CStdStr<WCHAR> GetNodeId() const { return m_sNodeId; }
  CStdStr<WCHAR> GetFunctionIdText() const { return m_sFunctionId; }
  CStdStr<WCHAR> GetOperationPhase() const { return m_sOperationPhase; }
  CApplicationId* GetApplicationId() const { return m_pApplicationId.get(); }

 private:
  CStdStr<WCHAR> m_sNodeId;
  CStdStr<WCHAR> m_sFunctionId;
  CStdStr<WCHAR> m_sOperationPhase;
  std::unique_ptr<CApplicationId> m_pApplicationId;
};
