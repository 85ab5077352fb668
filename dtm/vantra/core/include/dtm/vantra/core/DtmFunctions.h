#pragma once
// The device DTM's functions as the frame sees them in the functions document: the configuration function
// (the DTM's one standard function), eight functions that run at once, three functions that the frame opens
// as controls, and four wizards. Each function writes its "Function" element, says in which adjustment
// states it may be used and whether it may be used without a connected controller, and runs what it stands
// for through its target. An invocation runs at a time; its end is reported to the frame through the
// function's handling object.
#include <vector>

#include "dtm/vantra/core/DeviceServices.h"
#include "dtm/vantra/core/DtmApplicationAdjustment.h"
#include "dtm/vantra/core/DtmDevDeviceTypeImpl.h"
#include "fdt/wrappers/DtmSideFunctions.h"

namespace korvel::dtm_vantra {
// The adjustment states of the DTM (in which a function may be used).
inline constexpr LONG kStateNotAdjusted = 0;
inline constexpr LONG kStateDriverNotCompatible = 1;
inline constexpr LONG kStateAdjustmentPending = 2;
inline constexpr LONG kStateSoftwareNotCompatible = 3;
inline constexpr LONG kStateAdjusted = 4;

// The function ids, the key by which the frame invokes a function and a control reports its function.
inline constexpr LONG kFunctionConfiguration = 1;
inline constexpr LONG kFunctionSaveParameters = 2;
inline constexpr LONG kFunctionRestoreDefaultParameters = 3;
inline constexpr LONG kFunctionRestoreFactoryDefaultParameters = 4;
inline constexpr LONG kFunctionClearErrors = 6;
inline constexpr LONG kFunctionDownloadParameters = 7;
inline constexpr LONG kFunctionUploadParameters = 8;
inline constexpr LONG kFunctionWiringOverview = 9;
inline constexpr LONG kFunctionProperties = 10;
inline constexpr LONG kFunctionParameterDictionary = 101;
inline constexpr LONG kFunctionControllerMonitor = 102;
inline constexpr LONG kFunctionDataRecorder = 104;
inline constexpr LONG kFunctionStartupWizard = 201;
inline constexpr LONG kFunctionRegulationTuning = 202;
inline constexpr LONG kFunctionFirmwareUpdate = 203;
inline constexpr LONG kFunctionDiagnostics = 205;

// The lowest software version word with which the controller records data.
inline constexpr WORD kDataRecorderMinimumVersion = 0x0120;

}  // namespace korvel::dtm_vantra

// What the functions that are not wizards run: the device type's user operations. Each answers whether it
// succeeded.
class CDtmFunctionTarget {
 public:
  virtual ~CDtmFunctionTarget() = default;
  // The three ask the user first when `ask` is set.
  virtual bool SaveAllParameters(bool ask) = 0;
  virtual bool RestoreDefaultParameters(bool ask) = 0;
  virtual bool RestoreFactoryDefaultParameters(bool ask) = 0;
  virtual bool ClearErrors() = 0;
  virtual bool ShowWiringOverview() = 0;
  virtual bool DownloadParameters() = 0;
  virtual bool UploadParameters() = 0;
  // The properties view opened on a page (empty: its first page).
  virtual bool ShowPropertiesDialog(const CStdStr<WCHAR>& page) = 0;
  // Shows or takes back the wait cursor around an operation.
  virtual void ShowWaitCursor(bool /*show*/) {}

  // --- the configuration function -------------------------------------------------------------------------
  // The path of the firmware package the DTM is adjusted to; false when the adjustment gives none.
  virtual bool GetFirmwareFilePath(CStdStr<WCHAR>* path) = 0;
  // The properties dialog of the controller's versions and firmware file, shown modally for `function` with
  // the current path; true when the user left with OK (the chosen path in `path`).
  virtual bool ShowFirmwareProperties(CDtmFunctionBaseImpl* function, CStdStr<WCHAR>* path) = 0;
  // Opens the package at `path`, selects its firmware, reads its summary, closes it and registers it as
  // version file of the DTM and of the frame's pool; false when one of these fails.
  virtual bool RegisterFirmwarePackage(const CStdStr<WCHAR>& path) = 0;
};

// Reports to the frame that a function that runs at once has finished (not successfully, as the frame's
// function-call protocol has it); the first operation reports that the function's application closed.
class CAsynchronousFunctionHandling : public CFunctionHandling {
 public:
  bool Invoke(const CStdStr<WCHAR>& invokeId) override;
  bool TextHook(const CStdStr<WCHAR>& invokeId) override;
  void SetDtm(IDtmFunctionHost* dtm) override { m_pDtm = dtm; }

 private:
  IDtmFunctionHost* m_pDtm = nullptr;
};

// A function of the device DTM ("Function" element). Created empty; a subclass fills it.
class CDtmFunctionImpl : public CDtmFunctionBaseImpl, public IDeviceFunctionChecks, public CAdjustmentDependent {
 public:
  CDtmFunctionImpl() = default;

  // The label.
  CStdStr<WCHAR> GetName() const override { return m_sLabel; }
  void SetFunctionId(LONG id) override { m_nFunctionId = id; }
  LONG CountFunctions() const override { return 1; }
  CDtmFunctionBaseImpl* FindByFunctionId(LONG id) override { return id == m_nFunctionId ? this : nullptr; }
  // Appends "Function" ("label", "fdt:name", "help", "helpId", "functionId", "hasGUI", "printable",
  // "resizable") with its "Status" and "Icon" and returns to the parent; false without parser or when a
  // part fails (the element then stays open).
  bool WriteXml(XML_PARSER* parser) const override;
  bool Show() override;
  bool Hide() override;
  bool Disable() override;
  bool Enable() override;
  // 1.
  bool GetKind(LONG* kind) const override;
  bool GetFunctionId(LONG* id) const override;
  // Whether the adjustment state is one of the usable states.
  bool IsSupported(LONG state) const override;
  bool IsRunning() const override { return !m_sInvokeId.empty(); }
  // May be used while the controller is not connected (the controls).
  bool IsUsableOffline() const override { return m_nOffline != 0; }
  // Whether the function works with the firmware of a software version word; `minimum` receives the lowest
  // one it works with. Every function but the data recorder works with any.
  bool IsVersionSupported(WORD /*version*/, WORD* /*minimum*/) const override { return true; }
  // What the adjustment's checks ask: the label, and the usable states.
  std::u16string GetAdjustmentName() const override { return m_sLabel; }
  bool IsUsableInState(std::uint32_t state) const override { return IsSupported(static_cast<LONG>(state)); }

  // Empty texts, zero ids and flags, no usable states, no handling object, an empty icon, a plain status.
  void Reset();
  void SetLabel(const CStdStr<WCHAR>& label) { m_sLabel = label; }
  CStdStr<WCHAR> GetLabel() const override { return m_sLabel; }
  void SetHelpId(LONG helpId) { m_nHelpId = helpId; }
  LONG GetHelpId() const { return m_nHelpId; }
  LONG GetFunctionIdValue() const { return m_nFunctionId; }
  void SetHasGui(bool hasGui) { m_nHasGui = hasGui ? 1 : 0; }
  void SetOffline(bool offline) { m_nOffline = offline ? 1 : 0; }
  // The icon's resource id as its decimal number (the path stays empty).
  void SetIconId(int id);
  const CIcon& GetIcon() const { return m_Icon; }
  // Adds each state that is not there yet.
  void AddUsableStates(const std::vector<LONG>& states);
  const std::vector<LONG>& GetUsableStates() const { return m_UsableStates; }

 protected:
  // An invocation that runs at once: refused while one runs; else the operation runs (with the wait cursor
  // when asked for) and the end is reported with the handling's second operation, which clears the invoke
  // id when it succeeds. The operation's result; false without target.
  template <class Target, class Operation>
  bool RunAtOnce(const CStdStr<WCHAR>& invokeId, Target* target, bool waitCursor, Operation operation);
  // An invocation with a window of its own: refused while one runs; else the operation runs and the end is
  // reported with the handling's first operation. True once started.
  template <class Operation>
  bool RunModal(const CStdStr<WCHAR>& invokeId, Operation operation);
  // Reports the end of a running invocation with the handling's second operation.
  bool FinishInvokedFunction();

  CStdStr<WCHAR> m_sLabel;
  LONG m_nFunctionId = 0;
  LONG m_nHelpId = 0;
  LONG m_nHasGui = 0;
  LONG m_nPrintable = 0;
  LONG m_nResizable = 0;
  CIcon m_Icon;
  std::vector<LONG> m_UsableStates;
  LONG m_nOffline = 0;
};

// A function that runs at once through the device type's user operations.
class CDtmImmediateFunctionImpl : public CDtmFunctionImpl {
 public:
  enum class Operation {
    kSaveParameters,
    kRestoreDefaultParameters,
    kRestoreFactoryDefaultParameters,
    kClearErrors,
    kWiringOverview,
    kDownloadParameters,
    kUploadParameters,
    kProperties
  };
  // Name, label (string resource), function id, usable state 4 and an asynchronous handling object.
  explicit CDtmImmediateFunctionImpl(Operation operation);

  void SetTarget(CDtmFunctionTarget* target) { m_pTarget = target; }
  CDtmFunctionTarget* GetTarget() const { return m_pTarget; }
  bool InvokeFunction(const CStdStr<WCHAR>& invokeId) override;

 private:
  Operation m_Operation;
  CDtmFunctionTarget* m_pTarget = nullptr;
};

// A wizard the device type's wizard manager runs modally.
class CDtmWizardFunctionImpl : public CDtmFunctionImpl {
 public:
  // Name, label, help text, function id, usable states, has-GUI and a synchronous handling object.
  CDtmWizardFunctionImpl(IWizardManager::Wizard wizard,
                         korvel::system::Clock& clock = korvel::system::Clock::Process());

  void SetTarget(IWizardManager* target) { m_pTarget = target; }
  IWizardManager* GetTarget() const { return m_pTarget; }
  // The wizard with the window title as its caption.
  bool StartApplication(const CStdStr<WCHAR>& invokeId, const CStdStr<WCHAR>& windowTitle) override;
  // Ends a running invocation; true.
  bool ExitApplication(bool flag) override;

 private:
  IWizardManager::Wizard m_Wizard;
  IWizardManager* m_pTarget = nullptr;
};

// A function the frame opens as a control of VantraControls; it cannot be invoked.
class CDtmControlFunctionImpl : public CDtmFunctionImpl {
 public:
  enum class Control { kControllerMonitor, kParameterDictionary, kDataRecorder };
  // Name, label, help text, function id, usable states 0, 3 and 4, offline and has-GUI, the control's class
  // id text and ProgID; no handling object.
  explicit CDtmControlFunctionImpl(Control control);

  bool GetActiveXGuid(CStdStr<WCHAR>* guid) const override;
  bool GetActiveXProgId(CStdStr<WCHAR>* progId) const override;
  // The data recorder needs the software version 0x0120 or later.
  bool IsVersionSupported(WORD version, WORD* minimum) const override;

 private:
  Control m_Control;
  CStdStr<WCHAR> m_sClsid;
  CStdStr<WCHAR> m_sProgId;
};

// The DTM's standard function: the properties of the controller's versions and of the firmware file, from
// which the user may choose another firmware package.
class CDtmConfigurationImpl : public CDtmStandardFunctionImpl {
 public:
  // "About Vantra Controller", help "Vantra Properties", function id 1, every adjustment state, a synchronous
  // handling object.
  explicit CDtmConfigurationImpl(korvel::system::Clock& clock = korvel::system::Clock::Process());

  // Keeps the target and refreshes the current firmware file's path from it.
  void SetDeviceType(CDtmFunctionTarget* target);
  CStdStr<WCHAR> GetFirmwareFile() const { return m_sFirmwareFile; }
  // Refreshes the path, shows the properties and registers a newly chosen package; ends the invocation.
  // False without target or while an invocation runs.
  bool StartApplication(const CStdStr<WCHAR>& invokeId, const CStdStr<WCHAR>& windowTitle) override;
  bool ExitApplication(bool flag) override;
  bool IsRunning() const override { return !m_sInvokeId.empty(); }

 private:
  void RefreshFirmwareFile();

  CDtmFunctionTarget* m_pTarget = nullptr;
  CStdStr<WCHAR> m_sFirmwareFile;
};
