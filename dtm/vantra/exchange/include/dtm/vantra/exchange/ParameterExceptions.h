#pragma once
// Family rules for objects that must not be written in the ordinary pass of a parameter device: during
// the pass each object is offered to the device's exceptions; one that claims it keeps it and the device
// does not write it. After the pass each exception writes what it kept, in its own order and under its
// own conditions, in the order the device created them; then every exception is reset. An exception
// holds pointers into the dictionary being written from the first claim to its reset.
#include <cstdint>
#include <memory>
#include <span>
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
  // Writes the entry (an object or a parameter) through the wrapper, recording a failure; false when not
  // written.
  template <class Entry>
  bool WriteEntry(Entry* entry);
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

// An object an exception names: index and subindex.
struct ExceptionObject {
  std::uint16_t index;
  std::uint8_t subIndex;
};

// An exception that keeps the entries it claimed in the order of the pass; its reset forgets them.
template <class Entry>
class CEntryListException : public CParameterException {
 public:
  using CParameterException::CParameterException;
  bool Reset() override;

 protected:
  // Keeps the entry; its deferred write counts `steps` steps. Always true (the entry is claimed).
  bool Keep(Entry* entry, std::uint32_t steps = 1);
  // The entry claimed last for the object; null when none was.
  Entry* Claimed(std::uint16_t index, std::uint8_t subIndex) const;
  // Whether the list names the entry's object.
  static bool Lists(std::span<const ExceptionObject> objects, const Entry& entry);

  std::vector<Entry*> m_entries;
};

// The PDO mapping procedure on groups of one index each: the number of mapped objects (subindex 0) is
// set to 0, the mapped objects are written, then subindex 0 gets its own value again. The group's
// entries are objects or parameters, as `Entry` says.
template <class Entry>
class CGroupWriteException : public CParameterException {
 public:
  using CParameterException::CParameterException;
  bool Reset() override;
  bool CatchObject(CObjectEntry* entry) override { return Catch(entry); }
  bool CatchParameter(CParameterEntry* entry) override { return Catch(entry); }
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

 private:
  // Entries of the group's kind are caught, others never.
  bool Catch(Entry* entry) { return CatchEntry(entry); }
  template <class Other>
  bool Catch(Other*) {
    return false;
  }
};

constexpr bool IsPdoMappingIndex(std::uint16_t index) {
  return (index >= 0x1600 && index <= 0x17FF) || (index >= 0x1A00 && index <= 0x1BFF);
}
constexpr bool IsSyncManagerIndex(std::uint16_t index) { return index == 0x1C12 || index == 0x1C13; }

// The group procedure on the indexes a rule names.
template <class Entry, bool (*kIsGroupIndex)(std::uint16_t)>
class CGroupRuleException : public CGroupWriteException<Entry> {
 public:
  using CGroupWriteException<Entry>::CGroupWriteException;

 protected:
  bool IsGroupIndex(std::uint16_t index) const override { return kIsGroupIndex(index); }
};

// The PDO mappings and the EtherCAT sync manager assignments, of the object dictionary's families and of
// the Brontal parameter dictionary.
using CPdoParameterException = CGroupRuleException<CObjectEntry, IsPdoMappingIndex>;
using CEtherCATSyncManagerException = CGroupRuleException<CObjectEntry, IsSyncManagerIndex>;
using CBrontalPdoParameterException = CGroupRuleException<CParameterEntry, IsPdoMappingIndex>;
using CBrontalEtherCATSyncManagerException = CGroupRuleException<CParameterEntry, IsSyncManagerIndex>;

// Objects that never reach the controller (store and restore commands as objects, error histories...).
class CSkippedParameterException : public CEntryListException<CObjectEntry> {
 public:
  using CEntryListException::CEntryListException;
  bool CatchObject(CObjectEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;
};

// The communication settings of the bus in use are not changed under the running download. One rule
// table per family.
class CCommunicationParameterException : public CEntryListException<CObjectEntry> {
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
      : CEntryListException(wrapper, report), m_rules(rules) {}
  bool SetCanObjectWrite(bool on) override {
    m_bCanObjectWrite = on;
    return true;
  }
  bool CatchObject(CObjectEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

 private:
  // The first entry claimed with that index.
  CObjectEntry* Claimed(std::uint16_t index) const;

  Rules m_rules;
  bool m_bCanObjectWrite = true;
};

inline constexpr CCommunicationParameterException::Rules kLirakCommunication = {
    0x2000, 0x2001, 0, {0x2002, 0x2005}, u"KORVEL_RS232", nullptr, 0};
inline constexpr CCommunicationParameterException::Rules kTovixCommunication = {
    0x5000, 0x5001, 0, {0x2002, 0x5005}, u"INFOTEAM SERIAL", nullptr, 0};
inline constexpr CCommunicationParameterException::Rules kTovix2Communication = {
    0x2000, 0x2001, 0x2007, {0x2002, 0x2005}, u"KORVEL SERIAL V2", u"RS232", 0x2006};

// The communication exception of a family's rule table.
template <const CCommunicationParameterException::Rules& kRules>
class CFamilyCommunicationException : public CCommunicationParameterException {
 public:
  CFamilyCommunicationException(CExportImportCommunicationWrapper* wrapper,
                                CParameterExportImportReportHandling* report)
      : CCommunicationParameterException(wrapper, report, kRules) {}
};

using CLirakCommunicationParameterException = CFamilyCommunicationException<kLirakCommunication>;
using CLirak2CommunicationParameterException = CFamilyCommunicationException<kLirakCommunication>;
using CTovixCommunicationParameterException = CFamilyCommunicationException<kTovixCommunication>;
using CTovix2CommunicationParameterException = CFamilyCommunicationException<kTovix2Communication>;

// Objects written in a fixed order after the pass, each when claimed, one step each.
class COrderedParameterException : public CEntryListException<CObjectEntry> {
 public:
  using Object = ExceptionObject;
  COrderedParameterException(CExportImportCommunicationWrapper* wrapper, CParameterExportImportReportHandling* report,
                             std::vector<Object> claims, std::vector<Object> order)
      : CEntryListException(wrapper, report), m_claims(std::move(claims)), m_order(std::move(order)) {}
  bool CatchObject(CObjectEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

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

// Axis data of the Tovix2 family: each entry written as 0 first, then with its value (two steps each).
class CAxisDataException : public CEntryListException<CObjectEntry> {
 public:
  using CEntryListException::CEntryListException;
  bool CatchObject(CObjectEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;
};

// Tuning outputs of the Vantra family, written after the pass in claim order; they add no step.
class CVantraTuningOutputParameterException : public CEntryListException<CParameterEntry> {
 public:
  using CEntryListException::CEntryListException;
  bool CatchParameter(CParameterEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;
};

// Brontal inputs and outputs (0x3142, 0x3151): per object, each subindex first moved to 0xFF, then given
// its value.
class CBrontalInputOutputParameterException : public CGroupWriteException<CParameterEntry> {
 public:
  using CGroupWriteException::CGroupWriteException;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;

 protected:
  bool IsGroupIndex(std::uint16_t index) const override { return index == 0x3142 || index == 0x3151; }
};

// Brontal motor and sensor: the sensor switched off while the motor data change, then set back.
class CBrontalMotorSensorParameterException : public CEntryListException<CParameterEntry> {
 public:
  using CEntryListException::CEntryListException;
  bool CatchParameter(CParameterEntry* entry) override;
  bool WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) override;
};
