#pragma once
// A small DTM over the generic DTM core, for the core's tests: final classes over CDtmImpl,
// CDtmDeviceTypeImpl, CDtmCommChannelsImpl and CFdtChannelImpl, with COM objects made from the same bodies
// as every DTM's. What its parts answer is set by the module's script (CoreScript()); each part records
// what it is asked in the script's log.
//
// The DTM information lists one device type, "Test Core" of "Korvel", with the serial protocol V2's bus
// category. The device type holds the script's number of channels; channel n (from 0) has the id "<n>",
// one protocol (the serial protocol V2, channel parameters "CH<n>" / "Test channel") and the private
// parameter "Name" ("CH<n>"). The device type's private parameters: "Name" (the device type's name,
// persistent), "Identifier" (empty text, not kept), "Rate" (VT_UI4 100, persistent). Its functions: the
// standard function 7 "configuration" (it ends at once and reports "ApplicationClosed" from its own thread,
// on the script's clock) and 8 "monitor" (a user-interface function of the control class text
// kMonitorControl).
#include <memory>
#include <string>
#include <vector>

#include "dtm/core/DtmImpl.h"
#include "dtm/core/com/ChannelObjects.h"
#include "dtm/core/com/DtmObject.h"
#include "platform/system/clock.h"

namespace core_test {

constexpr GUID CoreTestGuid(DWORD last) {
  return {0x6B2F4D00 + last, 0x19C4, 0x4A3E, {0xB7, 0x21, 0x5C, 0x0D, 0x8E, 0x64, 0x3A, 0x90}};
}
inline constexpr CLSID kCoreTestDtm = CoreTestGuid(0x01);
inline constexpr CLSID kCoreTestChannel = CoreTestGuid(0x02);
inline constexpr CLSID kCoreTestChannelCollection = CoreTestGuid(0x03);
inline constexpr WCHAR kMonitorControl[] = u"{6B2F4D10-19C4-4A3E-B721-5C0D8E643A90}";
inline constexpr LONG kConfigurationFunction = 7;
inline constexpr LONG kMonitorFunction = 8;

// The parts' answers (true unless said otherwise) and their log ("<part>.<operation>", in order).
struct Script {
  int channels = 1;
  // The DTM makes its device type object.
  bool createDeviceType = true;
  bool createCommunication = true;
  bool connect = true;
  bool disconnect = true;
  bool startRefresh = true;
  bool stopRefresh = true;
  // The device type hands a communication to a suspension (OpenCommunication).
  bool openCommunication = false;
  // The device type makes channels for a stored configuration.
  bool createChannels = true;
  // The channels offer default children of the DTM's own device type.
  bool defaultChildren = false;
  bool prepareFunction = true;
  bool setDeviceParameter = true;
  bool gotoSafeState = true;
  korvel::system::Clock* clock = &korvel::system::Clock::Real();
  std::vector<std::u16string> log;
};
// The script of the module (reset to the values above by ResetScript).
Script& CoreScript();
void ResetScript();

// The last DTM implementation made by the COM class (null after its end).
class CTestCoreDtm;
CTestCoreDtm* LastDtm();

struct ChannelTraits {
  static constexpr const CLSID* kClsid = &kCoreTestChannel;
  static const korvel::com::ClassRegistration& Registration();
  template <class T>
  static const korvel::com::InterfaceMapEntry* Entries() {
    return korvel::dtm::CommunicationChannelEntries<T>();
  }
};
struct CollectionTraits {
  static constexpr const CLSID* kClsid = &kCoreTestChannelCollection;
  static const korvel::com::ClassRegistration& Registration();
};
struct DtmTraits {
  static constexpr const CLSID* kClsid = &kCoreTestDtm;
  static const korvel::com::ClassRegistration& Registration();
  static CDtmImpl* CreateImpl();
};
using CChannelObject = CFdtChannelT<ChannelTraits>;
using CCollectionObject = CFdtChannelCollectionT<CollectionTraits>;
using CDtmObject = CDtmT<DtmTraits>;

class CTestCoreChannel : public CFdtChannelImpl {
 public:
  explicit CTestCoreChannel(int index);
  ~CTestCoreChannel() override;

  bool CreateCommunication() override;
  bool ReleaseCommunication() override;
  bool Connect(IUnknown* communication) override;
  bool Disconnect() override;
  bool IsConnected() override { return m_bConnected; }
  bool StartRefresh() override;
  bool StopRefresh() override;
  bool GetDispatch(IDispatch** dispatch) override { return m_Object.Query(dispatch); }
  bool QueryChannelInterface(IFdtChannel** channel) override { return m_Object.Query(channel); }

  CChannelObject* GetObject() const { return m_Object.Get(); }

 private:
  void Log(const std::u16string& operation);

  std::u16string m_sName;
  bool m_bConnected = false;
  korvel::dtm::CComFace<CChannelObject, CFdtChannelImpl> m_Object{this};
};

class CTestCoreChannels : public CDtmCommChannelsImpl {
 public:
  bool GetChannelCollection(IFdtChannelCollection** collection) override { return m_Object.Query(collection); }

 private:
  korvel::dtm::CComFace<CCollectionObject, const CDtmChannelsImpl> m_Object{this};
};

class CTestCoreDeviceType : public CDtmDeviceTypeImpl {
 public:
  CTestCoreDeviceType();
  ~CTestCoreDeviceType() override;

  bool OpenCommunication(IUnknown** communication) override;
  bool CreateChannel(CFdtChannelImpl** channel) override;
  bool PrepareFunction(CDtmFunctionBaseImpl* function, bool messages) override;
  bool SetDeviceParameter(const CStdStr<WCHAR>& name, const VARIANT& value, bool backup) override;
  bool GotoSafeState(bool backup) override;

 private:
  std::unique_ptr<CTestCoreChannels> m_pOwnChannels;
};

class CTestCoreDtm : public CDtmImpl {
 public:
  CTestCoreDtm();
  ~CTestCoreDtm() override;

  CDtmDeviceTypeImpl* CreateDeviceTypeImpl(const CDtmDeviceType* deviceType) override;
  // The DTM information's device type (the one InitNew takes, as its DTM init document).
  static std::u16string DeviceTypeInitText();
};

}  // namespace core_test
