#pragma once
// The part of a DTM that knows its device type: it owns the DTM's FDT documents (a copy of the device type
// it was created for, the functions document with its groups "functions", "tools" and "wizards", the DTM
// parameters document, the private parameters), holds the DTM's channels and the frame's container wrapper,
// and answers the DTM core's life-cycle, refresh, parameter, function and channel operations. Operations
// over all channels answer false without channels unless said otherwise. As the DTM's help sink it passes
// help requests to the frame. Nothing throws; failures answer false.
#include <memory>

#include "dtm/core/DtmParameters.h"
#include "dtm/core/PrivateParameters.h"
#include "fdt/ui/HelpProviders.h"
#include "fdt/wrappers/DtmSideFunctions.h"
#include "platform/archive/archive.h"

class CDtmImpl;
class CDtmChannelsImpl;
class CFdtChannelImpl;
class CFdtContainerWrapper;
class CXmlReader;
struct IPrivateDtmActiveXControl;

class CDtmDeviceTypeImpl : public CObject, public CHelpSinkProvider {
 public:
  static const CRuntimeClass thisClass;
  const CRuntimeClass* GetRuntimeClass() const override;

  // Builds the functions document, the DTM parameters document and an empty private parameter manager.
  CDtmDeviceTypeImpl();
  // Deletes the device type copy, the functions, the DTM parameters and the private parameters; the
  // channels and the container wrapper are not this object's.
  ~CDtmDeviceTypeImpl() override;
  CDtmDeviceTypeImpl(const CDtmDeviceTypeImpl&) = delete;
  CDtmDeviceTypeImpl& operator=(const CDtmDeviceTypeImpl&) = delete;

  void Serialize(CArchive&) override {}

  // Keeps the three; every channel gets the system tag and the container, and the functions the container.
  virtual void SetEnvironment(CDtmImpl* owner, const CStdStr<WCHAR>& systemTag, CFdtContainerWrapper* container);
  // The owner goes offline; online (OnBeforeOnline first unless it is online already).
  virtual void SetOffline();
  virtual void SetOnline();
  virtual bool OnBeforeOnline() { return true; }
  // Keeps a copy of the source (none for null) and gives the DTM parameters document its name, the copy and
  // the channels; answers PostInit.
  virtual bool SetDeviceType(const CDtmDeviceType* source);
  // The functions document (the operation phase is not used).
  virtual bool GetFunctions(const CStdStr<WCHAR>& operationPhase, BSTR* functions);
  virtual bool CreateCommunication();
  virtual bool ApplyDefaultSettings() { return true; }
  virtual bool ReleaseCommunication();
  virtual bool SetParentCommunication(IUnknown* communication, bool restoring);
  // The communication a suspension takes away; none here.
  virtual bool OpenCommunication(IUnknown** /*communication*/) { return false; }
  virtual bool CloseCommunication(LONG value);
  virtual bool IsCommunicationOpen();
  virtual bool StartRefresh();
  virtual bool StopRefresh();
  virtual bool SuspendOwner(bool disconnect, bool suspendRoot);
  virtual bool ResumeOwner(bool reconnect, bool resumeRoot);
  virtual bool IsOwnerSuspended();
  virtual bool SetStopping(bool stopping);
  // Called when the frame prepares the DTM's release, before ReleaseCommunication.
  virtual bool PrepareToRelease() { return true; }
  virtual bool FillDeviceData(XML_PARSER* /*document*/) { return false; }
  virtual bool OnEnvironmentReady() { return true; }
  virtual bool OnEnvironmentReady2() { return true; }
  virtual bool OnEnvironmentReady3() { return true; }
  virtual bool OnConfigurationLoaded() { return true; }
  virtual bool SetRefreshRate(ULONG rate);
  // The first channel's; 0 without.
  virtual ULONG GetRefreshRate();
  // True for no channel.
  virtual bool IsStoppedRefresh();
  // Stores a copy in the entry of the name (false without one: nothing reported) and reports the change to
  // the frame with the system tag.
  virtual bool SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value);
  // A copy of the entry's value; false (out untouched) without the entry or for a null out.
  virtual bool GetPrivateParameter(const CStdStr<WCHAR>& name, VARIANT* value);
  // The three questions to the channel of the parent DTM that holds this DTM.
  virtual bool AskParentChannelAttached();
  virtual bool AskParentChannelFlag();
  virtual bool IsParentCommunicationChannel();
  virtual bool SetDeviceParameter(const CStdStr<WCHAR>& /*name*/, const VARIANT& /*value*/, bool /*backup*/) {
    return true;
  }
  virtual bool RestoreDeviceParameter(const CStdStr<WCHAR>& /*name*/) { return true; }
  virtual bool GetDeviceParameter(const CStdStr<WCHAR>& /*name*/, VARIANT* /*value*/) { return false; }
  virtual bool SaveDeviceParameters() { return true; }
  virtual bool ActivateDeviceParameters() { return true; }
  // (The name of ISafetyControl's method is GotoSaveState.)
  virtual bool GotoSafeState(bool /*backup*/) { return true; }
  virtual bool RestoreState() { return true; }
  // May change the four numbers of a help request; false and unchanged here.
  virtual bool AdjustHelpRequest(LONG* /*number1*/, LONG* /*number2*/, LONG* /*number3*/, LONG* /*number4*/) {
    return false;
  }
  // The four version words to the frame's item of this DTM; false without container.
  virtual bool SetIdentification(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                 WORD applicationVersion);
  virtual bool PrepareFunction(CDtmFunctionBaseImpl* /*function*/, bool /*messages*/) { return true; }
  virtual bool PrepareControlFunction(CDtmFunctionBaseImpl* /*function*/, IPrivateDtmActiveXControl* /*control*/,
                                      bool /*messages*/) {
    return true;
  }
  virtual bool CheckFunction(CDtmFunctionBaseImpl* /*function*/, bool /*messages*/) { return true; }
  // A new channel for a stored configuration; none here.
  virtual bool CreateChannel(CFdtChannelImpl** /*channel*/) { return false; }
  // With private parameters and a device type: the DTM parameters document gets the name, the document
  // and the channels; true.
  virtual bool PostInit();
  // The private parameters into / from the configuration; true without manager.
  virtual bool SavePrivateParameters(CXmlReader* writer);
  virtual bool LoadPrivateParameters(CXmlReader* reader);
  // True without channels; else whether any channel answers OnParametersLoaded.
  virtual bool OnPrivateParametersLoaded();

  // The help sink: an empty text1 becomes the device type's name, an empty text2 its version
  // information's descriptor; "Identifier" = "Internal" marks the request internal. False without
  // container.
  int ShowHelp(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2, int value3, int value4,
               int value5, int value6) override;
  int ShowHelpTopic(DWORD helpId, std::u16string text1, std::u16string text2, int value1, int value2, int value3,
                    int value4, int value5) override;

  // The functions on the function of a function-call document: CheckFunction, PrepareFunction, then the
  // functions root's operation; false at the first failing step.
  bool StartApplication(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall, const CStdStr<WCHAR>& argument);
  bool InvokeFunctionRequest(const CStdStr<WCHAR>& invokeId, const WCHAR* functionCall);
  bool ExitApplication(const CStdStr<WCHAR>& invokeId);
  // The function of a control's function id gets PrepareControlFunction; false when there is none.
  bool RegisterControl(LONG functionId, IPrivateDtmActiveXControl* control);
  CStdStr<WCHAR> GetDeviceTypeName() const;
  // Gives the channel the system tag and the container and appends it to the channels (which own it);
  // false without channels or channel.
  bool AddChannel(CFdtChannelImpl* channel);
  // Appends the function (taken over) to the group "functions"; false (the function not taken) without it.
  bool AddFunction(CDtmFunctionBaseImpl* function);

  CDtmDeviceType* GetDeviceType() const { return m_pDeviceType.get(); }
  CDtmFunctionsImpl* GetFunctionsRoot() const { return m_pFunctionsRoot.get(); }
  CDtmChannelsImpl* GetChannels() const { return m_pChannels; }
  CDtmParametersImpl* GetDtmParameters() const { return m_pDtmParameters.get(); }
  CDtmPrivateParameterManager* GetPrivateParameters() const { return m_pPrivateParameters.get(); }
  CFdtContainerWrapper* GetContainer() const { return m_pContainer; }
  CStdStr<WCHAR> GetSystemTag() const { return m_sSystemTag; }
  CDtmImpl* GetOwner() const { return m_pOwner; }

 protected:
  // A derived device type gives its channels (not owned here).
  void SetChannels(CDtmChannelsImpl* channels) { m_pChannels = channels; }
  // The functions document anew: "functions" with "tools" and "wizards".
  void BuildFunctions();
  int PassHelpRequest(bool topic, DWORD helpId, std::u16string text1, std::u16string text2, int number1, int number2,
                      int number3, int number4);

  std::unique_ptr<CDtmDeviceType> m_pDeviceType;
  std::unique_ptr<CDtmFunctionsImpl> m_pFunctionsRoot;
  CDtmChannelsImpl* m_pChannels = nullptr;
  std::unique_ptr<CDtmParametersImpl> m_pDtmParameters;
  CFdtContainerWrapper* m_pContainer = nullptr;
  std::unique_ptr<CDtmPrivateParameterManager> m_pPrivateParameters;
  CStdStr<WCHAR> m_sSystemTag;
  CDtmImpl* m_pOwner = nullptr;
};
