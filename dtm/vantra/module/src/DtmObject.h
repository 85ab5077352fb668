#pragma once
// The device DTM's COM object "Dtm": the DTM object body every DTM of the suite shares, with the device
// DTM's interface map of 32 entries and its private interfaces. Every method enters the module's state and
// forwards to the DTM implementation or its device type; a method that needs the device type answers E_FAIL
// without one.
#include "dtm/core/com/DtmObject.h"
#include "dtm/vantra/core/DtmVantraImpl.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"

struct DtmVantraDtmTraits {
  static constexpr const CLSID* kClsid = &CLSID_DtmVantraDtm;
  static const korvel::com::ClassRegistration& Registration();
  static CDtmImpl* CreateImpl() { return new CDtmVantraImpl(); }
};

class CDtm : public CDtmT<DtmVantraDtmTraits>,
             public korvel::com::IDispatchImpl<IDtmInformation2>,
             public korvel::com::IDispatchImpl<IDtmOnlineDiagnosis>,
             public korvel::com::IDispatchImpl<IJournal>,
             public IPrivateCommand,
             public IPrivateAdjustmentServer,
             public IDeviceDescription,
             public IParameterDictionary,
             public IParameterDictionary2,
             public ICommands,
             public IHelp,
             public IInterfaceProvider,
             public IWizardRemoteControl,
             public IPrivateDtmVantraOnlineDiagnosis,
             public IControllerMonitor,
             public IDataRecorderExportImport,
             public IControllerSpecific,
             public IDataRecorder {
 public:
  DECLARE_NOT_AGGREGATABLE(CDtm)

  // The lookup order; IUnknown answers the first entry.
  BEGIN_COM_MAP(CDtm)
  COM_INTERFACE_ENTRY2(IPersist, IPersistStreamInit)
  COM_INTERFACE_ENTRY(IPersistStreamInit)
  COM_INTERFACE_ENTRY(IPersistStorage)
  COM_INTERFACE_ENTRY2(IDispatch, IDtm)
  COM_INTERFACE_ENTRY(IDtm)
  COM_INTERFACE_ENTRY(IDtmInformation)
  COM_INTERFACE_ENTRY(IDtmInformation2)
  COM_INTERFACE_ENTRY(IDtmChannel)
  COM_INTERFACE_ENTRY(IFdtEvents)
  COM_INTERFACE_ENTRY(IDtmParameter)
  COM_INTERFACE_ENTRY(IDtmActiveXInformation)
  COM_INTERFACE_ENTRY(IDtmApplication)
  COM_INTERFACE_ENTRY(IDtmOnlineDiagnosis)
  COM_INTERFACE_ENTRY(IPrivateDtm)
  COM_INTERFACE_ENTRY(IPrivateCommand)
  COM_INTERFACE_ENTRY(IPrivateAdjustmentServer)
  COM_INTERFACE_ENTRY(IPrivateDtmRefreshParameter)
  COM_INTERFACE_ENTRY(IPrivateDtmParameter)
  COM_INTERFACE_ENTRY(IDeviceParameter)
  COM_INTERFACE_ENTRY(IDeviceDescription)
  COM_INTERFACE_ENTRY(IParameterDictionary)
  COM_INTERFACE_ENTRY(IParameterDictionary2)
  COM_INTERFACE_ENTRY(IJournal)
  COM_INTERFACE_ENTRY(ICommands)
  COM_INTERFACE_ENTRY(IHelp)
  COM_INTERFACE_ENTRY(IInterfaceProvider)
  COM_INTERFACE_ENTRY(IWizardRemoteControl)
  COM_INTERFACE_ENTRY(IPrivateDtmVantraOnlineDiagnosis)
  COM_INTERFACE_ENTRY(IControllerMonitor)
  COM_INTERFACE_ENTRY(IDataRecorderExportImport)
  COM_INTERFACE_ENTRY(IControllerSpecific)
  COM_INTERFACE_ENTRY(IDataRecorder)
  END_COM_MAP()

  // The DTM implementation and its device type (null before InitNew or a load).
  CDtmVantraImpl* Impl() { return static_cast<CDtmVantraImpl*>(GetManager().GetImpl()); }
  CDtmVantraDeviceTypeImpl* DeviceType() { return Impl() != nullptr ? Impl()->GetVantraDeviceType() : nullptr; }

  // --- persistence: a read error after the first block fails the load ----------------------------------------
  using CDtmT::Load;
  STDMETHOD(Load)(IStream* stream) override;

  // --- IDtmInformation2, IDtmOnlineDiagnosis --------------------------------------------------------------
  STDMETHOD(GetDeviceIdentificationInformation)(BSTR typeRequest, BSTR protocolId, BSTR* identifications) override;
  STDMETHOD(UnusedDiagnosisQuery)(BSTR* result) override { return result == nullptr ? E_POINTER : E_NOTIMPL; }
  STDMETHOD(GetDiagnosisDocument)(BSTR*) override { return E_FAIL; }

  // --- IPrivateCommand ---------------------------------------------------------------------------------------
  // The device DTM has no channels to pass the flag to.
  STDMETHOD(InvokePrivateCommand)(VARIANT_BOOL) override { return S_OK; }

  // --- IPrivateDtmParameter and IDeviceParameter: names through Windows-1252 ---------------------------------
  STDMETHOD(SetPrivateParameter)(BSTR name, VARIANT value) override;
  STDMETHOD(GetPrivateParameter)(BSTR name, VARIANT* value) override;
  STDMETHOD(SetDeviceParameter)(BSTR name, VARIANT value, VARIANT_BOOL backup, VARIANT_BOOL passOn) override;
  STDMETHOD(RestoreDeviceParameter)(BSTR name, VARIANT_BOOL passOn) override;
  STDMETHOD(GetDeviceParameter)(BSTR name, VARIANT* value) override;

  // --- IPrivateAdjustmentServer: the device type's application adjustment (E_FAIL for a false answer) -------
  STDMETHOD(DoAdjustment)(VARIANT_BOOL adjustConditionally) override;
  STDMETHOD(RegisterAdjustmentClient)(IPrivateAdjustmentClient* client) override;
  STDMETHOD(UnregisterAdjustmentClient)(IPrivateAdjustmentClient* client) override;
  STDMETHOD(GetVersion)
  (WORD* softwareVersion, WORD* hardwareVersion, WORD* applicationNumber, WORD* applicationVersion) override;
  STDMETHOD(AddVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR path) override;
  STDMETHOD(GetVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR* path,
   BSTR* firmwareName) override;
  STDMETHOD(UpdateVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion, BSTR path) override;
  STDMETHOD(DeleteVersionFile)
  (WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion) override;
  STDMETHOD(DeleteAllVersionFiles)() override;
  // S_OK without a device type; the checks that decide which controls stay are the adjustment's.
  STDMETHOD(CloseAllNonValidControls)() override;

  // --- IDeviceDescription --------------------------------------------------------------------------------------
  // The archive image of the matched description's user levels; E_FAIL before a description was matched.
  STDMETHOD(GetUserLevels)(BSTR* userLevels) override;

  // --- IParameterDictionary, IParameterDictionary2 --------------------------------------------------------------
  // Archive images of the dictionary and of one entry of it.
  STDMETHOD(GetParameterDictionary)(BSTR* image) override;
  STDMETHOD(GetParameter)(WORD index, BYTE subIndex, BSTR* image) override;
  // The filter names and one more entry "dummyEntry"; no filters: a null enumerator and S_OK.
  STDMETHOD(GetParameterFilterNames)(IEnumVARIANT** names) override;
  STDMETHOD(GetParameterFilter)(BSTR name, BSTR* xml) override;
  // E_FAIL for a name no filter has ("All Parameters" too, which still clears the selection); a name other
  // than the previous selection tells the clients the filters changed.
  STDMETHOD(SetSelectedParameterFilter)(BSTR name) override;
  STDMETHOD(GetSelectedParameterFilter)(BSTR* name) override;
  // The definition dialog with the name in and out; the clients are told afterwards.
  STDMETHOD(DefineParameterFilter)(BSTR* selected) override;
  // The parameter operations with the user answer false (the out flag), S_OK.
  STDMETHOD(SaveAllParameters)(VARIANT_BOOL* result, VARIANT_BOOL showMessages) override;
  STDMETHOD(RestoreDefaultParameters)(VARIANT_BOOL* result, VARIANT_BOOL showMessages) override;
  // The answers of the parameter connections (without a device description every object is unknown).
  STDMETHOD(IsParameterSupported)(WORD index, BYTE subIndex, VARIANT_BOOL* result) override;
  STDMETHOD(IsParameterWritable)(WORD index, BYTE subIndex, VARIANT_BOOL* result) override;
  STDMETHOD(IsParameterReadable)(WORD index, BYTE subIndex, VARIANT_BOOL* result) override;
  STDMETHOD(ConnectParameter)
  (BSTR invokeId, IParameterDictionaryEvents* events, WORD index, BYTE subIndex, IParameterModel** model) override;
  STDMETHOD(DisconnectParameter)(BSTR invokeId, IParameterModel* model) override;
  STDMETHOD(DisconnectAllParameters)(BSTR invokeId) override;
  STDMETHOD(SetParameterValue)(WORD index, BYTE subIndex, ULONG size, BYTE* value, ULONG* errorCode) override;
  STDMETHOD(GetParameterValue)
  (WORD index, BYTE subIndex, ULONG size, BYTE* value, ULONG* sizeRead, ULONG* errorCode) override;
  STDMETHOD(GetErrorInfo)(ULONG errorCode, BSTR* text) override;
  STDMETHOD(ParameterDictionary2Request)(VARIANT_BOOL* result, VARIANT_BOOL, VARIANT_BOOL) override;

  // --- IJournal, ICommands --------------------------------------------------------------------------------
  STDMETHOD(StartJournal)(IJournalEvents* events, LONG* handle) override;
  STDMETHOD(StopJournal)(LONG handle) override;
  STDMETHOD(GetCommands)(LONG layer, BSTR* info) override;
  STDMETHOD(InvokeCommand)(BSTR* commandData, LONG journalHandle) override;

  // --- IHelp, IInterfaceProvider, IWizardRemoteControl ------------------------------------------------------
  STDMETHOD(ShowHelp)(LONG, BSTR, BSTR, LONG, LONG, LONG, LONG, LONG) override;
  STDMETHOD(ShowHelpTopic)(LONG, BSTR, BSTR, LONG, LONG, LONG, LONG, LONG) override;
  STDMETHOD(GetInterface)(IOptionsServer** options) override;
  STDMETHOD(RemoteControlWizard)
  (BSTR runId, BSTR functionCall, BSTR title, BSTR text, LONG nextPage, LONG currentPage, LONG* result, LONG left,
   LONG top, LONG right, LONG bottom, LONG* rectangle, ULONG_PTR hideWindow) override;

  // --- IPrivateDtmVantraOnlineDiagnosis, IControllerMonitor, recorded data, IControllerSpecific ---------------
  STDMETHOD(GetOnlineDiagnosis)(BSTR* status) override;
  // The device type's properties view on the topic of the url; S_OK when it closed with OK.
  STDMETHOD(ShowPropertiesDialog)(BSTR url) override;
  // Takes over the dictionary image and frees it on every path.
  STDMETHOD(ExportRecordedData)(BSTR filePath, BSTR image, VARIANT_BOOL readFromDevice, LONG* result) override;
  STDMETHOD(ImportRecordedData)(BSTR filePath, BSTR* image, LONG* result) override;
  STDMETHOD(UnusedControllerSpecific)(LONG, LONG) override { return E_FAIL; }
  STDMETHOD(GetModulePath)(BSTR* path) override;
  // The archive image of the first data recorder description.
  STDMETHOD(GetDataRecorder)(BSTR* image) override;

 private:
  HRESULT ParameterQuestion(VARIANT_BOOL* result);
  template <class Question>
  HRESULT AskConnections(VARIANT_BOOL* result, Question question);
  HRESULT HelpRequest(bool topic, LONG number, BSTR text1, BSTR text2, LONG value1, LONG value2, LONG value3,
                      LONG value4, LONG value5);
};
