#pragma once
// The device type of the device DTM: the one object that knows the DTM drives a Vantra controller through
// the virtual device "SERVO" on the device "VANTRA" over the protocol stack "KORVEL SERIAL V2" of its
// parent communication DTM. It owns the communication model and the device addressing, binds to the
// parent's channel, reads and writes the controller's objects with the node id, and keeps the DTM's
// private and device parameters.
//
// Every operation answers false when an object it needs (model, addressing, manager, out-pointer) is
// missing; device errors are 32-bit codes of the communication library written to an optional out-parameter.
// Device commands are serialised below this object; it takes no lock of its own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dtm/core/ChannelsImpl.h"
#include "dtm/core/DeviceTypeImpl.h"
#include "dtm/vantra/core/CommunicationModel.h"
#include "dtm/vantra/core/DeviceConfiguration.h"
#include "dtm/vantra/core/DeviceServices.h"
#include "dtm/vantra/core/DtmApplicationAdjustment.h"
#include "dtm/vantra/core/DtmDevDeviceTypeImpl.h"
#include "dtm/vantra/core/DtmFunctions.h"
#include "dtm/vantra/core/DtmVantraApplicationAdjustment.h"
#include "dtm/vantra/core/ParameterConnections.h"
#include "dtm/vantra/core/VantraAdjustmentServices.h"
#include "dtm/vantra/core/VantraStatus.h"
#include "dtm/vantra/core/object_access/ServoObjectAccess.h"
#include "dtm/vantra/description/InputsOutputs.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/online/ConfigurationSummary.h"

class CCommandRoot;
class CDtmVantraChannelsImpl;
class CExchangeCommunicationAdapter;
class IExportImportCommunicationModel;

namespace korvel::dtm_vantra {
// The device DTM's own codes: fewer bytes transferred than asked; the controller is not enabled.
inline constexpr std::uint32_t kErrorShortTransfer = 0x51000001;
inline constexpr std::uint32_t kErrorNotEnabled = 0x10000020;
// The node id without device addressing.
inline constexpr BYTE kNoNodeId = 255;
}  // namespace korvel::dtm_vantra

// The addressing used without the configuration side: a fixed node id for every mode, never a changed one.
class CFixedDeviceAddressing : public IDeviceAddressing {
 public:
  explicit CFixedDeviceAddressing(BYTE nodeId = 1) : m_nNodeId(nodeId) {}
  int GetNodeIdForMode(int /*mode*/) override { return m_nNodeId; }
  bool CheckNodeIdChange(bool /*ask*/) override { return true; }
  bool Adjust(const CFirmwareInfo& /*firmware*/, CProgressDlg* /*progress*/) override { return true; }

 private:
  BYTE m_nNodeId;
};

class CDtmVantraDeviceTypeImpl : public CDtmDevDeviceTypeImpl,
                                 public CParameterConnectionOwner,
                                 public CDtmFunctionTarget {
 public:
  // The channels object, the device addressing (fixed node id 1), the private parameters; no model yet.
  CDtmVantraDeviceTypeImpl();
  ~CDtmVantraDeviceTypeImpl() override;

  // --- what the configuration side gives (taken over; null: none) -------------------------------------------
  // The objects of the factory, in the order the device type depends on them: the device addressing (handed
  // to the model), the configuration manager (with the configuration summary over it), the device parameter
  // manager and the wizard manager; then the adjustment steps in their order: the addressing, the
  // configuration manager, the error manager and the wizard manager. The constructor does it with the
  // installed factory.
  void UseDeviceServices(CDeviceServicesFactory& factory);
  void SetDeviceAddressing(std::unique_ptr<IDeviceAddressing> addressing);
  // Empties the manager and registers the four version words (0x5002/1-4) with the VT_I4 value 0.
  void SetDeviceParameterManager(std::unique_ptr<IDeviceParameterManager> manager);
  // The wizard functions are pointed at the new manager.
  void SetWizardManager(std::unique_ptr<IWizardManager> manager);
  // The configuration manager: the model's parts for the parameter operations, the filters in the stored
  // settings and for the parameter dictionary's clients.
  void SetDeviceConfiguration(std::unique_ptr<CDeviceConfiguration> configuration) {
    m_pConfiguration = std::move(configuration);
  }
  CDeviceConfiguration* GetConfigurationManager() const { return m_pConfiguration.get(); }
  IDeviceAddressing* GetDeviceAddressing() const { return m_pAddressing.get(); }
  IDeviceParameterManager* GetDeviceParameterManager() const { return m_pDeviceParameters.get(); }
  IWizardManager* GetWizardManager() const { return m_pWizardManager.get(); }

  // --- the DTM core's operations -----------------------------------------------------------------------
  // Init: the base keeps the device type, then PostInit.
  bool SetDeviceType(const CDtmDeviceType* source) override;
  // The base's, then "Name" (persistent, the version information's name), "Identifier" and
  // "ActiveLanguage" (empty texts, not persistent) in place of every earlier private parameter.
  bool PostInit() override;
  // SetDefaults: the addressing updates itself, the timing default is switched on (with a device parameter
  // manager) and the connection defaults 1000000 and 500 are set.
  bool ApplyDefaultSettings() override;
  // CreateCommunicationModel / ReleaseCommunicationModel.
  bool CreateCommunication() override;
  bool ReleaseCommunication() override;
  // SetParentChannel with the keep flag.
  bool SetParentCommunication(IUnknown* communication, bool keep) override;
  // The parent's FDT communication interface (for a suspension that hands the connection back).
  bool OpenCommunication(IUnknown** communication) override;
  // ReleaseParentChannel without keeping the connection.
  bool CloseCommunication(LONG value) override;
  bool IsCommunicationOpen() override { return IsVirtualDeviceOpen(); }
  // Before going online the time-out of the timing default is applied (its result does not stop it).
  bool OnBeforeOnline() override;
  // The update thread of the connected parameters: its start, stop and period (milliseconds); it probes the
  // controller and takes the DTM online and offline.
  bool StartRefresh() override;
  bool StopRefresh() override;
  bool SetRefreshRate(ULONG rate) override;
  ULONG GetRefreshRate() override;
  bool IsStoppedRefresh() override;
  // The DTM implementation is online.
  bool IsOnline() override;
  CParameterConnectionManager* GetParameterConnections() const { return m_pConnections.get(); }
  // The application adjustment: the update loop's adjustment link and the adjustment client's target.
  CDtmApplicationAdjustment* GetApplicationAdjustment() const override { return m_pApplicationAdjustment.get(); }
  CDtmVantraApplicationAdjustment* GetVantraApplicationAdjustment() const { return m_pApplicationAdjustment.get(); }
  // A copy of the adjusted firmware's record; false for a null record.
  bool GetFirmwareInfo(CFirmwareInfo* info) override;
  // "NodeId" names the node; any other name must exist. A stored value is reported to the frame.
  bool SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) override;
  // The stored settings: the persistent private parameters, then the configuration manager's filters. Without
  // a configuration manager only the private parameters are written and read.
  bool SavePrivateParameters(CXmlReader* writer) override;
  bool LoadPrivateParameters(CXmlReader* reader) override;
  bool SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup) override;
  bool RestoreDeviceParameter(const CStdStr<WCHAR>& name) override;
  bool GetDeviceParameter(const CStdStr<WCHAR>& name, VARIANT* value) override;
  bool SaveDeviceParameters() override;
  bool ActivateDeviceParameters() override;

  // --- connection to the parent communication DTM ------------------------------------------------------------
  CCommunicationModel* GetCommunicationModel() const { return m_pModel.get(); }
  // The firmware download of this device type (the update wizard's); it lives as long as the device type.
  CDownloadHost* GetDownloadHost() const { return m_pDownloadHost.get(); }
  bool CreateCommunicationModel();
  bool ReleaseCommunicationModel();
  // The channel's IPrivateCommunication binds the model and opens the virtual device; with `keep` on the
  // interface, port, transfer rate and time-out a release with `keep` saved.
  bool SetParentChannel(IUnknown* channel, bool keep);
  bool OpenVirtualDevice(const CStdStr<WCHAR>& stack, IPrivateCommunication* communication, bool keep);
  bool ReleaseParentChannel(bool keep);
  bool GetParentFdtCommunication(IUnknown** communication);
  bool IsVirtualDeviceOpen() const;
  const CStdStr<WCHAR>& GetProtocolStackName() const { return m_sProtocolStack; }

  // --- device access ------------------------------------------------------------------------------------
  // GetObject: the buffer receives what the device returned, at most `size` bytes, the rest zeroed; `read`
  // the count the device reported. False, nothing executed, without model or buffer.
  bool ReadObject(WORD index, BYTE subIndex, BYTE* data, DWORD size, DWORD* read, DWORD* errorCode, DWORD mode);
  bool WriteObject(WORD index, BYTE subIndex, const BYTE* data, DWORD size, DWORD* written, DWORD* errorCode,
                   DWORD mode);
  // True only when exactly `size` bytes moved; else 0x51000001.
  bool ReadObjectChecked(WORD index, BYTE subIndex, BYTE* data, DWORD size, DWORD* errorCode, DWORD mode);
  bool WriteObjectChecked(WORD index, BYTE subIndex, const BYTE* data, DWORD size, DWORD* errorCode, DWORD mode);
  bool ReadVersions(WORD* software, WORD* hardware, WORD* applicationNumber, WORD* applicationVersion,
                    DWORD* errorCode);
  bool ReadHardwareVersion(WORD* value, DWORD* errorCode);
  bool ReadApplicationNumber(WORD* value, DWORD* errorCode);
  bool ReadStatusword(WORD* value, DWORD* errorCode);
  bool ReadStatuswordHighByte(DWORD* value, DWORD* errorCode);
  // Statusword bit 0x0200; clear: false with 0x10000020. The error-code pointer must be given.
  bool IsNotDisabled(DWORD* errorCode);
  bool SaveParameters(DWORD* errorCode);
  bool RestoreFactoryDefaults(DWORD* errorCode);
  bool FaultReset(DWORD* errorCode);
  // On the model's open virtual device.
  bool ExecuteCommand(CCommandRoot* command, CErrorInfo* error);
  // With the node id of mode 0 and the journal handle; false without model or command.
  bool ExecuteCommand(CCommandRoot* command, std::int32_t journalHandle);
  // A command that another module sends as its archive in a byte BSTR: loaded with the bounds-checked loader,
  // run with the node id and the journal handle, and stored back in its place, executed or failed. A
  // damaged, short, oversized or null image, or a command of another layer, comes back as a reset command
  // with 0x10000021 and is not run. False when it did not run successfully or the image could not be made
  // (the given BSTR then stays).
  bool InvokeCommandImage(BSTR* image, std::int32_t journalHandle);
  bool GetCommandCatalog(std::int32_t layer, CStdStr<WCHAR>* text);
  bool GetErrorText(std::uint32_t code, CStdStr<WCHAR>* text);
  bool GetConnectionNames(CStdStr<WCHAR>* device, CStdStr<WCHAR>* stack, CStdStr<WCHAR>* interfaceName,
                          CStdStr<WCHAR>* port, DWORD mode);
  std::int32_t StartJournal(IJournalEvents* sink);
  bool StopJournal(std::int32_t journalId);
  // Mode 2's node id (low byte); 255 without addressing.
  bool GetNodeId(WORD* nodeId);

  // --- the device model of the configuration manager --------------------------------------------------------
  // Archive images as byte BSTRs: the whole parameter dictionary, the entry of an index and subindex, the
  // first data recorder description and the user levels; false without configuration manager, part or
  // out-pointer.
  bool GetParameterDictionaryImage(BSTR* image);
  bool GetParameterImage(WORD index, BYTE subIndex, BSTR* image);
  bool GetDataRecorderImage(BSTR* image);
  bool GetUserLevelsImage(BSTR* image);
  // A recording to a text file: the configuration's recorder copied and bound to `dictionary` (the data
  // recorder control's copy, read from the controller first when `readFromDevice`), with the adjusted
  // firmware's versions. False without dictionary, recorder or firmware, or when a read fails (no file is
  // made then); otherwise the result of the export, whose code goes to `status`.
  bool ExportRecordedData(const std::u16string& path, bool readFromDevice, CParameterDictionary* dictionary,
                          std::int32_t* status);
  // A text file read into copies of the configuration's dictionary and recorder; the dictionary copy's image
  // goes to `dictionary` whether the import succeeded or not. False, nothing handed out, without a dictionary
  // or recorder; otherwise the import's result, its code in `status`.
  bool ImportRecordedData(const std::u16string& path, BSTR* dictionary, std::int32_t* status);
  // The parameter filters for the parameter dictionary's clients. A selection whose name differs from the
  // previous one (ignoring case), and a definition, mark the frame's project as modified.
  bool GetParameterFilterNames(std::vector<std::u16string>* names);
  bool GetParameterFilter(const std::u16string& name, std::u16string* xml);
  bool SetSelectedParameterFilter(const std::u16string& name, bool* changed = nullptr);
  bool GetSelectedParameterFilter(std::u16string* name);
  // The definition dialog titled "Define Parameter Filters" and the DTM's name, for the frame's user level
  // and role (options Advanced/"SetUserLevel" and "SetUserRole", both needed); `selected` in and out.
  bool DefineParameterFilter(std::u16string* selected);
  // After an adjustment that matched a new description: the parameter connections take a copy of the new
  // dictionary (under the configuration manager's lock), the model the communication errors, the frame the
  // user levels, and the configuration summary is rebuilt.
  void TakeOverAdjustedModel();
  // The frame's options server imports the description's user levels for this DTM (Advanced/"SetUserLevel").
  bool ImportUserLevelsToFrame();

  // --- exclusive operations and the frame's options ----------------------------------------------------------
  // The begin and end of an exclusive DTM operation around a parameter upload or download: the DTM's refresh
  // is suspended and resumed (with the parent DTM told).
  bool BeginOperation(bool disconnect, bool suspendRoot);
  bool EndOperation(bool restartRefresh, bool resumeRoot);
  // A text option of the frame (`group`, `name` from the option key table); false without the frame's options.
  bool ReadOption(const std::u16string& group, const std::u16string& name, std::u16string* value);
  bool WriteOption(const std::u16string& group, const std::u16string& name, const std::u16string& value);
  // The frame's folder of firmware packages (option "Paths"/"FirmwareAbsolute").
  bool ReadFirmwareFolder(std::u16string* folder);
  bool WriteFirmwareFolder(const std::u16string& folder);
  // The frame's firmware file pool: the number of its packages for a hardware version and the path of the
  // n-th of them; false without a frame or its pool, and past the end.
  bool GetFirmwareFileCount(WORD hardwareVersion, LONG* count);
  bool GetFirmwareFile(WORD hardwareVersion, LONG index, std::u16string* path);
  // Asks the frame to start the cyclic refresh of the DTM's item again; nothing without a frame or its
  // private DTM events.
  void RequestStartRefresh();
  // True when the parameter connections exist and their update thread neither runs nor works on a cycle.
  bool IsConnectionIdle();
  // What the parameter processes (export, import, backup and restore of a tool) reach the controller
  // through: the device type's communication as the exchange sees it, following the model of the binding
  // at the time of each call. Owned by the device type, never null.
  IExportImportCommunicationModel* GetDeviceOption();
  // The controller connection for a tool window, forwarded to the DTM object (CDtmVantraImpl); false
  // without one.
  bool AcquireConnection(bool closeOnRelease, bool tellFrame);
  bool ReleaseConnection(bool close, bool tellFrame);
  // The DTM object's closing step after a tool's release (CDtmVantraImpl::CloseConnection); false without one.
  bool CloseConnection();
  // A modal tool window of the DTM opens (tuning, diagnostics, firmware update): while one is open the update
  // loop sends nothing to the controller (no reads, no version check, hence no adjustment it would start),
  // so the tool's device work never interleaves with the loop's requests. A refresh the frame starts or
  // stops meanwhile only decides whether the loop runs again afterwards.
  void OnModalToolOpened();
  // The last modal tool window closed: once the connection is idle the parameter follow-up runs (the
  // configuration summary rebuilt from the controller's parameters the tool may have changed), then the
  // update loop resumes when it ran before.
  void OnModalToolClosed();
  bool IsModalToolOpen() const { return m_nModalTools.load() > 0; }
  // The program-start switches of the frame ("ProgramStart": "ShowStartupWizard", "ShowRegulationTuning"), its
  // boolean options; a get answers false without the frame's options, a set whether it was stored.
  bool GetShowStartupWizard();
  bool SetShowStartupWizard(bool on);
  bool GetShowRegulationTuning();
  bool SetShowRegulationTuning(bool on);

  // --- device status -------------------------------------------------------------------------------------
  // The two error words (0x2003/1 and 0x2003/2, 4 bytes each) translated into errors and warnings, with the
  // text of "ActiveLanguage". The status is cleared first; false when a read fails or the language is no text.
  bool ReadDeviceStatus(CVantraStatus* status);
  CErrorManager& GetErrorManager() { return m_ErrorManager; }

  // --- going online --------------------------------------------------------------------------------------
  // With the timing default on: the open device's time-out times 0.95 (single precision), truncated, at
  // least 50, as the device parameter "Timeout" of this DTM (not passed on).
  bool ApplyTimingDefault();
  bool IsTimingDefaultActive() const { return m_bTimingDefault; }

  // --- DTM parameters -------------------------------------------------------------------------------------
  bool NameNode(SHORT nodeId);
  bool SetDefaultConnectionSettings(DWORD transferRate, DWORD timeout);
  // "ActiveLanguage" with a text loads that language.
  bool OnPrivateParameterChanged(const CStdStr<WCHAR>& name, const VARIANT& value);
  // The language pack of the code from the module's language folder (the frame's options "Language"/
  // "LanguageFolderFormat" and "LanguageResourceExtension", "<langCode>" replaced by the code) as the
  // module's resources. Only a language tag is accepted (letters, digits, '-' and '_', at most 35
  // characters): anything else is refused before a file is looked at, and so is a path that leads out of the
  // module's folder. A missing pack shows one error dialog; the current resources stay.
  bool LoadLanguage(const CStdStr<WCHAR>& code);
  // The text of "ActiveLanguage".
  bool GetPrivateParameterText(CStdStr<WCHAR>* text);
  // "Timeout" set or restored in the DTMs above this one.
  bool SetTimeoutDeviceParameter(DWORD value, bool backup);
  bool RestoreTimeoutDeviceParameter();
  // The startup wizard run that the frame's first-start wizard hands over: the run's data to the wizard manager,
  // then the startup wizard with the title as its caption. False without wizard manager or when the wizard
  // could not be shown.
  bool RunRemoteStartupWizard(const SRemoteWizardData& data, const CStdStr<WCHAR>& title);

  // --- functions ----------------------------------------------------------------------------------------
  // The functions anew: the configuration function and the eight that run at once in "functions" (target:
  // this object), the three controls in "tools", the four wizards in "wizards" (target: the wizard
  // manager), each handed the frame's container. While a function runs the list stays as it is (the running
  // function is not deleted under its caller); false then.
  bool CreateDtmFunctions();
  // CreateDtmFunctions, then the functions document of the list.
  bool GetFunctions(const CStdStr<WCHAR>& operationPhase, BSTR* functions) override;
  // The clock the functions' end reports wait on; the functions are created anew with it.
  void SetFunctionClock(korvel::system::Clock& clock);
  // Whether one of the functions runs an invocation.
  bool IsFunctionRunning() const;
  // The wait cursor the functions show around their operations (the user-interface layer's unless given).
  void SetWaitCursor(std::function<void(bool)> cursor) { m_WaitCursor = std::move(cursor); }

  // --- the functions' operations ------------------------------------------------------------------------
  bool SaveAllParameters(bool ask) override;
  bool RestoreDefaultParameters(bool ask) override;
  bool RestoreFactoryDefaultParameters(bool ask) override;
  // The controller's fault reset.
  bool ClearErrors() override;
  bool ShowWiringOverview() override;
  bool DownloadParameters() override;
  bool UploadParameters() override;
  bool ShowPropertiesDialog(const CStdStr<WCHAR>& page) override;
  void ShowWaitCursor(bool show) override;
  bool GetFirmwareFilePath(CStdStr<WCHAR>* path) override;
  bool ShowFirmwareProperties(CDtmFunctionBaseImpl* function, CStdStr<WCHAR>* path) override;
  bool RegisterFirmwarePackage(const CStdStr<WCHAR>& path) override;

  // --- parameter operations with the user ------------------------------------------------------------------
  // Each checks first that the controller's power stage is not enabled and that the controller answers (its
  // error dialog is shown in any case), then runs its device command and reports the outcome when
  // `showMessages` is set. A failing command's error code goes to `errorCode` and its text to the dialog.
  void SetConfigurationSummary(std::unique_ptr<CConfigurationSummary> summary) { m_pSummary = std::move(summary); }
  CConfigurationSummary* GetConfigurationSummary() const { return m_pSummary.get(); }
  bool SaveAllParameters(bool showMessages, DWORD* errorCode);
  // With the power stage enabled: true without anything done, unless `showDisableState` asks for the
  // dialog (then false).
  bool SaveAllParametersChecked(bool showMessages, bool showDisableState, DWORD* errorCode);
  // Asks first (anything but Yes: true, nothing done), makes sure the digital inputs will not enable the
  // controller, restores the defaults and publishes the configuration summary.
  bool RestoreDefaultParameters(bool showMessages, DWORD* errorCode);
  // Asks first as the default restore does, then restores the factory defaults (no inputs check, no summary).
  bool RestoreFactoryDefaultParameters(bool showMessages, DWORD* errorCode);
  // The configuration summary rebuilt and handed to the controller monitor control (function 102); true
  // without such a control.
  bool PublishConfigurationSummary();
  // What a view shows the frame when it has changed the configuration: the configuration summary, published
  // as above (the controls the frame holds show it). `control` 0 is the controller monitor.
  bool ShowControlInFrame(int control);
  // True when the controller's digital inputs (object 0x3012) will not enable it with the list's
  // configured functions (their default values with `useDefaults`); else the offending parameter's label as
  // "- label" in `message`.
  bool CheckDigitalInputsState(CInputsOutputs::List<CDigitalInputOutput>& list, CStdStr<WCHAR>* message,
                               bool useDefaults);
  // The bit of the list's first element: its name "DI1" to "DI4" minus one; false (0) for another name.
  static bool FindFirstDigitalInput(const CInputsOutputs::List<CDigitalInputOutput>& list, BYTE* number);
  // Sets object 0x4122/2 to 0 and asks the user to set the inputs until the check passes; Cancel writes the
  // old value back (false).
  bool EnsureDisableInputs();
  // EnsureDisableInputs, then the controller's default restore.
  bool RestoreDefaults(DWORD* errorCode);

 protected:
  // The model CreateCommunicationModel makes.
  virtual std::unique_ptr<CCommunicationModel> NewCommunicationModel();

 private:
  // ReleaseParentChannel's work, while the calls of other threads in the parent are cancelled.
  bool ReleaseParentChannelOf(bool keep);
  // The archive image of one part of the configuration manager's model, taken under its lock.
  template <class Part>
  bool ModelImage(Part* CConfigurationModel::*part, BSTR* image);
  // The object access over the model: the node id of `mode` added, the command's error code into `errorCode`.
  korvel::dtm_vantra::ServoObjectAccess ObjectAccess(DWORD* errorCode, DWORD mode);
  bool RunSimpleCommand(std::uint32_t id, DWORD* errorCode);
  bool ReadWord(WORD index, BYTE subIndex, WORD* value, DWORD* errorCode);
  void NotifyFrame(const CStdStr<WCHAR>& name, const VARIANT& value);
  // The two checks before a parameter operation, each with its error dialog.
  bool CheckNotEnabled();
  bool CheckConnected();
  // The failure dialog of a parameter operation with the device's text for the error code.
  void ShowFailure(UINT message, DWORD* errorCode, bool showMessages);

  std::unique_ptr<CDtmVantraChannelsImpl> m_pOwnChannels;
  std::unique_ptr<CCommunicationModel> m_pModel;
  std::unique_ptr<CDownloadHost> m_pDownloadHost;
  // Its update thread reads through the model: it goes first.
  std::unique_ptr<CParameterConnectionManager> m_pConnections;
  // The modal tool windows open, and whether the update loop runs again when the last one closes (the user-
  // interface thread's; the count is read by the frame's refresh calls).
  std::atomic<int> m_nModalTools{0};
  bool m_bResumeUpdate = false;
  std::unique_ptr<IDeviceAddressing> m_pAddressing;
  std::unique_ptr<CExchangeCommunicationAdapter> m_pDeviceOption;
  std::unique_ptr<IDeviceParameterManager> m_pDeviceParameters;
  std::unique_ptr<IWizardManager> m_pWizardManager;
  CStdStr<WCHAR> m_sVirtualDevice = CCommunicationModel::kVirtualDevice;
  CStdStr<WCHAR> m_sDevice = CCommunicationModel::kDevice;
  CStdStr<WCHAR> m_sProtocolStack;
  CStdStr<WCHAR> m_sSavedInterface;
  CStdStr<WCHAR> m_sSavedPort;
  std::uint32_t m_dSavedTransferRate = 0;
  std::uint32_t m_dSavedTimeout = 0;
  bool m_bTimingDefault = false;
  CErrorManager m_ErrorManager;
  // Reached by the update thread: the destructor ends the thread (with m_pConnections) before these go.
  std::unique_ptr<CDtmVantraApplicationAdjustment> m_pApplicationAdjustment;
  std::unique_ptr<CVantraAdjustmentServices> m_pAdjustmentServices;
  std::unique_ptr<CDeviceConfiguration> m_pConfiguration;
  // The error manager's step of the adjustment (the error manager itself is no adjustable class).
  std::unique_ptr<CAdjustableClass> m_pErrorManagerStep;
  std::unique_ptr<CConfigurationSummary> m_pSummary;
  korvel::system::Clock* m_pFunctionClock = &korvel::system::Clock::Process();
  std::function<void(bool)> m_WaitCursor;
};
