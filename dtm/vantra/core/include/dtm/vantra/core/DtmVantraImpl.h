#pragma once
// The device DTM's DTM implementation: the DTM core's state machine with the DTM information document of
// the one device type it represents (the Vantra controller on the serial protocol V2), creating a
// CDtmVantraDeviceTypeImpl for it.
#include "dtm/core/DtmImpl.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"

namespace korvel::dtm_vantra {
// The product descriptor of the device type.
inline constexpr WCHAR kProductName[] = u"VANTRA";
inline constexpr WCHAR kProductVersion[] = u"0001h";
inline constexpr WORD kMinGuiCompatibilityVersion = 2;
inline constexpr WCHAR kProductDescriptor[] = u"VANTRA Servo Amplifier";
inline constexpr LONG kDeviceIcon = 484;
// A device type document filled with the product descriptor and the bus category of the serial protocol V2
// on the USB layer.
void FillDeviceType(CDtmDeviceType& deviceType);
}  // namespace korvel::dtm_vantra

// The device DTM's persistence: no converter at all. It reads a stored data set only in the current XML form
// and as it stands; the binary form of older versions is refused.
class CVantraPersistenceManager : public CDtmPersistenceManager {
 public:
  CVantraPersistenceManager();
};

class CDtmVantraImpl : public CDtmImpl {
 public:
  // The DTM information with the one device type and the device DTM's persistence manager.
  CDtmVantraImpl();
  // A new device type implementation, initialised with the document (the core keeps it).
  CDtmDeviceTypeImpl* CreateDeviceTypeImpl(const CDtmDeviceType* deviceType) override;
  // The device status read afresh from the controller, as its archive image in a byte BSTR; false without
  // device type or when the read fails.
  bool GetOnlineDiagnosis(BSTR* image);
  // The identification document of the DTM's device type that the type request document matches, for the
  // protocol; false (out untouched) for a text that does not parse or matches none.
  bool GetDeviceIdentificationInformation(const WCHAR* typeRequest, const CStdStr<WCHAR>& protocolId, BSTR* out);
  CVantraStatus& GetStatus() { return m_Status; }
  CDtmVantraDeviceTypeImpl* GetVantraDeviceType() const {
    return static_cast<CDtmVantraDeviceTypeImpl*>(GetDeviceTypeImpl());
  }

  // A tool window takes the controller connection: when none is open, the one a suspension took away is
  // given back (and remembered as the tool's); with `tellFrame` the frame is asked to stop the item's
  // cyclic refresh. False without a device type or when no connection can be had.
  bool AcquireConnection(bool closeOnRelease, bool tellFrame);
  // It gives the connection back: with `close` a connection the acquire opened is taken away again (none
  // other, and none a release gave back already); with `tellFrame` the frame is asked to start the item's
  // refresh again.
  bool ReleaseConnection(bool close, bool tellFrame);
  // The closing step after a tool's release: a connection that an acquire opened and a release without
  // `close` left open is taken away now. True when no such connection remains open; false without a device
  // type, while a tool still holds the connection (nothing is closed under it) or when the close fails.
  bool CloseConnection();

 private:
  CVantraStatus m_Status;
  bool m_bConnectionOpenedForTool = false;
  bool m_bToolConnectionLeftOpen = false;
  bool m_bToolHoldsConnection = false;
};
