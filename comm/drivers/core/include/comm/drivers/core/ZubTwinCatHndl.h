#pragma once
// The TwinCAT ADS handle. Its operations are laid out for reaching EtherCAT devices through an ADS router
// and for reading and writing their CANopen-over-EtherCAT objects (index group 0xF302, index offset =
// object index << 16 | subindex), but no ADS library is ever loaded: the sixteen function slots stay
// empty, the handle is never available, and every operation fails with error state 1 without touching
// any network resource. The TwinCAT interface is listed but cannot be opened.
#include "comm/drivers/core/ZubErrorHndl.h"
#include "common/StdString.h"

class CZubTwinCatHndlDef {
 public:
  enum : LONG {
    eErrorSecondTransfer = 4,  // the write request failed
    eErrorFirstTransfer = 5,   // the read request failed
  };
  static constexpr DWORD kIndexGroupCoeSdo = 0xF302;
  static constexpr WORD kDefaultAmsPort = 1001;
  static constexpr int kFunctionSlots = 16;

  struct AmsAddress {
    BYTE netId[6];
    WORD port;
  };
  // What GetState answers.
  struct AdsState {
    DWORD value1;
    DWORD value2;
    BYTE value3;
  };
  // An ADS function slot; none is ever filled.
  using PAdsFunction = void (*)();
};

class CZubTwinCatHndlBase : public CZubTwinCatHndlDef, public CZubErrorHndl {
 public:
  CZubTwinCatHndlBase();
  virtual ~CZubTwinCatHndlBase() = default;

  // Every operation first checks availability; unavailable (always) gives false with error state 1.
  virtual bool Close();
  virtual bool SelectBoard(const CStdStr<WCHAR>& board);  // always false
  virtual bool Open(const CStdStr<WCHAR>& name);
  virtual bool IsLibraryAvailable();
  virtual bool SetTimeout(DWORD unused, DWORD timeoutMs);
  // A zeroed record.
  virtual AdsState GetState();
  virtual bool ReadObject(WORD slavePort, DWORD indexOffset, void* data, DWORD length);
  virtual bool WriteObject(WORD slavePort, DWORD indexOffset, const void* data, DWORD length, DWORD further);

  const CStdStr<WCHAR>& GetDeviceName() const { return m_sDeviceName; }
  const AmsAddress& GetTargetAddress() const { return m_TargetAddress; }

 protected:
  bool CheckAvailable();

  CStdStr<WCHAR> m_sDeviceName;
  LONG m_lAdsPort = 0;
  AmsAddress m_LocalAddress = {};
  AmsAddress m_TargetAddress = {};
  PAdsFunction m_Functions[kFunctionSlots] = {};
};

class CZubTwinCatHndl : public CZubTwinCatHndlBase {
 public:
  CZubTwinCatHndl() = default;
  ~CZubTwinCatHndl() override = default;
};
