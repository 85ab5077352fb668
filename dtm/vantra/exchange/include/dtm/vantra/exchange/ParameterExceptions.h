#pragma once
// Family rules for objects that must not be written in the ordinary pass of a parameter device: during
// the pass each object is offered to the device's exceptions; one that claims it keeps it and the device
// does not write it. After the pass each exception writes what it kept, in its own order and under its
// own conditions, in the order the device created them; then every exception is reset. An exception
// holds pointers into the dictionary being written from the first claim to its reset.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/exchange/ParameterProcess.h"

class CObjectEntry;
class CParameterEntry;
class CExportImportCommunicationWrapper;
class CParameterExportImportReportHandling;

class CParameterException {
 public:
  CParameterException(CExportImportCommunicationWrapper* wrapper, CParameterExportImportReportHandling* report)
      : m_pWrapper(wrapper), m_pReportHandling(report) {}
  virtual ~CParameterException();
  CParameterException(const CParameterException&) = delete;
  CParameterException& operator=(const CParameterException&) = delete;

  virtual bool SetCanObjectWrite(bool) { return true; }
  virtual bool Reset();
  virtual bool CatchParameter(CParameterEntry*) { return false; }
  virtual bool CatchObject(CObjectEntry*) { return false; }
  // Writes what the exception kept; `stepCount` leaves raised by the claimed count.
  virtual bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running);

  // A writing error (kind 1) with the entry's value text, the error code and the wrapper's text for it.
  void ReportWriteError(CObjectEntry* entry, std::uint32_t errorCode);
  void ReportWriteError(CParameterEntry* entry, std::uint32_t errorCode);

  void SetCommunicationWrapper(CExportImportCommunicationWrapper* wrapper) { m_pWrapper = wrapper; }
  CExportImportCommunicationWrapper* GetCommunicationWrapper() const { return m_pWrapper; }
  void SetReportHandling(CParameterExportImportReportHandling* report) { m_pReportHandling = report; }
  std::uint32_t GetClaimedCount() const { return m_claimedCount; }

 protected:
  // Writes the entry through the wrapper, recording a failure; false when not written.
  bool WriteEntry(CObjectEntry* entry);
  bool WriteEntry(CParameterEntry* entry);
  // The end of every deferred write: the final progress, the step count raised by the claim.
  void FinishSteps(CParameterProcessBase* process, std::uint32_t& stepCount);
  static void Progress(CParameterProcessBase* process, std::uint32_t steps) {
    if (process != nullptr) process->ReportProgress(steps);
  }
  static bool IsRunning(RunningFlag* running) { return running == nullptr || running->load() != 0; }

  CExportImportCommunicationWrapper* m_pWrapper;
  CParameterExportImportReportHandling* m_pReportHandling;
  std::uint32_t m_claimedCount = 0;
};

// The PDO mapping procedure on groups of one index each: the number of mapped objects (subindex 0) is
// set to 0, the mapped objects are written, then subindex 0 gets its own value again.
template <class Entry>
class CGroupWriteException : public CParameterException {
 public:
  using CParameterException::CParameterException;
  bool Reset() override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

 protected:
  struct Holder {
    std::uint16_t index = 0;
    std::vector<Entry*> entries;
  };
  // True when the entry's index is one of the exception's.
  virtual bool IsGroupIndex(std::uint16_t index) const = 0;
  bool CatchEntry(Entry* entry);

  std::vector<std::unique_ptr<Holder>> m_holders;
};

class CPdoParameterException : public CGroupWriteException<CObjectEntry> {
 public:
  using CGroupWriteException::CGroupWriteException;
  bool CatchObject(CObjectEntry* entry) override { return CatchEntry(entry); }

 protected:
  bool IsGroupIndex(std::uint16_t index) const override {
    return (index >= 0x1600 && index <= 0x17FF) || (index >= 0x1A00 && index <= 0x1BFF);
  }
};

class CEtherCATSyncManagerException : public CGroupWriteException<CObjectEntry> {
 public:
  using CGroupWriteException::CGroupWriteException;
  bool CatchObject(CObjectEntry* entry) override { return CatchEntry(entry); }

 protected:
  bool IsGroupIndex(std::uint16_t index) const override { return index == 0x1C12 || index == 0x1C13; }
};

class CBrontalPdoParameterException : public CGroupWriteException<CParameterEntry> {
 public:
  using CGroupWriteException::CGroupWriteException;
  bool CatchParameter(CParameterEntry* entry) override { return CatchEntry(entry); }

 protected:
  bool IsGroupIndex(std::uint16_t index) const override {
    return (index >= 0x1600 && index <= 0x17FF) || (index >= 0x1A00 && index <= 0x1BFF);
  }
};

class CBrontalEtherCATSyncManagerException : public CGroupWriteException<CParameterEntry> {
 public:
  using CGroupWriteException::CGroupWriteException;
  bool CatchParameter(CParameterEntry* entry) override { return CatchEntry(entry); }

 protected:
  bool IsGroupIndex(std::uint16_t index) const override { return index == 0x1C12 || index == 0x1C13; }
};

// Objects that never reach the controller (store and restore commands as objects, error histories...).
class CSkippedParameterException : public CParameterException {
 public:
  using CParameterException::CParameterException;
  bool Reset() override;
  bool CatchObject(CObjectEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

 private:
  std::vector<CObjectEntry*> m_entries;
};

// The communication settings of the bus in use are not changed under the running download. One
// exception class per family, all on one rule table.
class CCommunicationParameterException : public CParameterException {
 public:
  struct Rules {
    std::uint16_t never;           // claimed, never written
    std::uint16_t canObject;       // written when the switch is on and the stack is not "CANopen"
    std::uint16_t canObjectExtra;  // likewise, after it (0: none)
    std::uint16_t serialObjects[2];
    const char16_t* serialStack;      // the stack on which the serial objects are not written
    const char16_t* serialInterface;  // with the serial stack: the interface that excludes them (null: any)
    std::uint16_t usbObject;          // not written on "KORVEL SERIAL V2" over "USB" (0: none)
  };

  CCommunicationParameterException(CExportImportCommunicationWrapper* wrapper,
                                   CParameterExportImportReportHandling* report, const Rules& rules)
      : CParameterException(wrapper, report), m_rules(rules) {}
  bool SetCanObjectWrite(bool on) override {
    m_bCanObjectWrite = on;
    return true;
  }
  bool Reset() override;
  bool CatchObject(CObjectEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

 private:
  CObjectEntry* Claimed(std::uint16_t index) const;

  Rules m_rules;
  bool m_bCanObjectWrite = true;
  std::vector<CObjectEntry*> m_entries;
};

class CLirakCommunicationParameterException : public CCommunicationParameterException {
 public:
  CLirakCommunicationParameterException(CExportImportCommunicationWrapper* w, CParameterExportImportReportHandling* r);
};
class CLirak2CommunicationParameterException : public CCommunicationParameterException {
 public:
  CLirak2CommunicationParameterException(CExportImportCommunicationWrapper* w, CParameterExportImportReportHandling* r);
};
class CTovixCommunicationParameterException : public CCommunicationParameterException {
 public:
  CTovixCommunicationParameterException(CExportImportCommunicationWrapper* w, CParameterExportImportReportHandling* r);
};
class CTovix2CommunicationParameterException : public CCommunicationParameterException {
 public:
  CTovix2CommunicationParameterException(CExportImportCommunicationWrapper* w, CParameterExportImportReportHandling* r);
};

// Objects written in a fixed order after the pass, each when claimed, one step each.
class COrderedParameterException : public CParameterException {
 public:
  struct Object {
    std::uint16_t index;
    std::uint8_t subIndex;
  };
  COrderedParameterException(CExportImportCommunicationWrapper* wrapper, CParameterExportImportReportHandling* report,
                             std::vector<Object> claims, std::vector<Object> order)
      : CParameterException(wrapper, report), m_claims(std::move(claims)), m_order(std::move(order)) {}
  bool Reset() override;
  bool CatchObject(CObjectEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

 protected:
  CObjectEntry* Claimed(std::uint16_t index, std::uint8_t subIndex) const;
  std::vector<CObjectEntry*> m_entries;

 private:
  std::vector<Object> m_claims;
  std::vector<Object> m_order;
};

// The configuration date (sub 1) and time (sub 2) belong at the very end.
class CConfigurationDateTimeException : public COrderedParameterException {
 public:
  CConfigurationDateTimeException(CExportImportCommunicationWrapper* wrapper,
                                  CParameterExportImportReportHandling* report, std::uint16_t index);
};

// The regulation and sensor configuration in the order the firmware needs it.
class CLirak2RegAndSensorConfigurationException : public COrderedParameterException {
 public:
  CLirak2RegAndSensorConfigurationException(CExportImportCommunicationWrapper* wrapper,
                                            CParameterExportImportReportHandling* report);
};

// Block commutation: the sensor type before the values that depend on it, by hardware version.
class CBlockCommutationParameterException : public COrderedParameterException {
 public:
  CBlockCommutationParameterException(CExportImportCommunicationWrapper* wrapper,
                                      CParameterExportImportReportHandling* report);
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;
};

// Axis data of the Tovix2 family: each entry written as 0 first, then with its value.
class CAxisDataException : public CParameterException {
 public:
  using CParameterException::CParameterException;
  bool Reset() override;
  bool CatchObject(CObjectEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

 private:
  std::vector<CObjectEntry*> m_entries;
};

// Tuning outputs of the Vantra family, written after the pass in claim order.
class CVantraTuningOutputParameterException : public CParameterException {
 public:
  using CParameterException::CParameterException;
  bool Reset() override;
  bool CatchParameter(CParameterEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

 private:
  std::vector<CParameterEntry*> m_entries;
};

// Brontal inputs and outputs: per object, each subindex first moved to 0xFF, then given its value.
class CBrontalInputOutputParameterException : public CParameterException {
 public:
  using CParameterException::CParameterException;
  bool Reset() override;
  bool CatchParameter(CParameterEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

 private:
  struct Holder {
    std::uint16_t index = 0;
    std::vector<CParameterEntry*> entries;
  };
  std::vector<std::unique_ptr<Holder>> m_holders;
};

// Brontal motor and sensor: the sensor switched off while the motor data change, then set back.
class CBrontalMotorSensorParameterException : public CParameterException {
 public:
  using CParameterException::CParameterException;
  bool Reset() override;
  bool CatchParameter(CParameterEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

 private:
  CParameterEntry* Claimed(std::uint16_t index, std::uint8_t subIndex) const;
  std::vector<CParameterEntry*> m_entries;
};
