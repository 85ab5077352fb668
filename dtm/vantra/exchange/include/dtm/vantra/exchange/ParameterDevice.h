#pragma once
// The controller side of every export, import and conversion: reading a controller's object dictionary
// or parameter dictionary, writing one into it, storing, resetting and restoring its defaults. The
// controller families differ only by a row of what they have (their parameter exceptions, their version
// converters, their version object, how they name the networks behind the controller and the few steps
// where a family does otherwise); one class runs every row. Every failure is recorded in the report;
// nothing is thrown.
//
// A device runs on the worker thread of the one process that uses it; it takes no lock. Its pauses
// (1 ms after every transferred object, 333 ms before a reset) pass on the process's clock of the time
// the device was made, unless its owner gives a pause of its own; the wait cursor comes from its owner.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/exchange/ClassText.h"
#include "dtm/vantra/exchange/ParameterProcess.h"

class CObjectDictionary;
class CObjectEntry;
class CParameterDictionary;
class CParameterEntry;
class CExportImportCommunicationWrapper;
class CParameterExportImportReportHandling;
class CParameterException;
class CParameterDataConverter;
namespace korvel::system {
class Clock;
}

// The controller families with a parameter device of their own.
enum class DeviceFamily { Lirak, Tovix, Lirak2, Lirak3, Tovix2, Vantra, Brontal };
// The families whose controllers speak CANopen: their devices are CANopen parameter devices.
constexpr bool IsCANopenFamily(DeviceFamily family) {
  return family != DeviceFamily::Vantra && family != DeviceFamily::Brontal;
}
// The row of a family (ParameterDevice.cpp holds them).
struct ParameterDeviceFamily;
const ParameterDeviceFamily& ParameterDeviceFamilyOf(DeviceFamily family);

class CParameterDevice {
 public:
  using Pause = std::function<void(std::uint32_t milliseconds)>;
  using WaitCursor = std::function<void(bool show)>;

  CParameterDevice();
  virtual ~CParameterDevice();
  CParameterDevice(const CParameterDevice&) = delete;
  CParameterDevice& operator=(const CParameterDevice&) = delete;

  // A family's device: an empty device of the family. A plain device: one with the same wrapper and report.
  virtual CParameterDevice* Clone() const;
  // Restores the defaults, resets the controller (a Vantra controller is not reset) and finds it again; a
  // message box on failure when showMessages is set. Records nothing in the report.
  bool RestoreDefaultParameters(CParameterProcessBase* process, bool showMessages);
  // Resets the controller; a Brontal controller's errors are only cleared (always true).
  bool ResetDevice();
  // The family's exceptions and converters, made anew (none for a plain device).
  bool CreateExceptions();
  bool CreateConverters();

  bool SetCommunicationWrapper(CExportImportCommunicationWrapper* wrapper);
  bool SetReportHandling(CParameterExportImportReportHandling* report);
  CExportImportCommunicationWrapper* GetCommunicationWrapper() const { return m_pWrapper; }
  static bool IsKindOf(const CParameterDevice* device, const CStdStr<WCHAR>& className);
  const CStdStr<WCHAR>& GetClassText() const { return m_classText.Text(); }

  bool GetDeviceText(CStdStr<WCHAR>& text);
  void GetDeviceName(CStdStr<WCHAR>& text);
  // Routes the following accesses to the controller's sub-network with that index (object 0x1F2C).
  bool SelectRemoteNetwork(std::uint8_t networkIndex);
  bool CountObjects(CParameterProcessBase* process, CObjectDictionary& dictionary, bool forWrite, std::uint32_t& count);
  bool CountParameters(CParameterProcessBase* process, CParameterDictionary& dictionary, std::uint32_t& count);
  bool ReadObjectDictionary(CObjectDictionary& dictionary, CParameterProcessBase* process, RunningFlag* running);
  bool WriteObjectDictionary(CObjectDictionary& dictionary, CParameterProcessBase* process, RunningFlag* running);
  bool ReadParameterDictionary(CParameterDictionary& dictionary, CParameterProcessBase* process, RunningFlag* running);
  bool WriteParameterDictionary(CParameterDictionary& dictionary, CParameterProcessBase* process, RunningFlag* running);
  bool ReadObject(CObjectEntry* entry);
  bool WriteObject(CObjectEntry* entry, bool& deferred);
  bool ReadParameter(CParameterEntry* entry);
  bool WriteParameter(CParameterEntry* entry, bool& deferred);
  bool StoreParameters();
  bool StoreAndResetDevice();
  bool ConvertParameters(CObjectDictionary& dictionary, const std::uint16_t fileVersion[4]);
  bool ConvertParameterDictionary(CParameterDictionary& dictionary, const std::uint16_t fileVersion[4]);

  void ReportDeviceError(std::int32_t kind, std::uint32_t errorCode);
  void ReportObjectError(CObjectEntry* entry, std::int32_t kind, std::uint32_t errorCode);
  void ReportParameterError(CParameterEntry* entry, std::int32_t kind, std::uint32_t errorCode);
  void ReportGeneralError(const CStdStr<WCHAR>& text);

  // What the owner gives: the pause (default: the clock's sleep) and the wait cursor (default: none).
  void SetPause(Pause pause) { m_pause = std::move(pause); }
  void SetWaitCursor(WaitCursor cursor) { m_waitCursor = std::move(cursor); }
  const std::vector<std::unique_ptr<CParameterException>>& GetExceptions() const { return m_exceptions; }
  const std::vector<std::unique_ptr<CParameterDataConverter>>& GetConverters() const { return m_converters; }

 protected:
  void AddClassTag(const char16_t* className) { m_classText.PutInFront(className); }
  // The device becomes one of the family: its class name in front, its converters and exceptions made.
  void TakeFamily(const ParameterDeviceFamily& family);
  void Sleep(std::uint32_t milliseconds) {
    if (m_pause) m_pause(milliseconds);
  }
  // Reset, safe state and cleared errors, with the wait cursor; the reset's result and error code.
  bool ResetSequence(std::uint32_t& errorCode);
  void ShowFailure(unsigned textId);

  CClassText m_classText;
  const ParameterDeviceFamily* m_pFamily = nullptr;
  CExportImportCommunicationWrapper* m_pWrapper = nullptr;
  std::vector<std::unique_ptr<CParameterException>> m_exceptions;
  std::vector<std::unique_ptr<CParameterDataConverter>> m_converters;
  CParameterExportImportReportHandling* m_pReportHandling = nullptr;
  korvel::system::Clock* m_pClock;
  Pause m_pause;
  WaitCursor m_waitCursor;

 private:
  // Finds the queue from the file's version to the controller's and runs `step` on each converter.
  template <class Dictionary, class Step>
  bool RunConversion(Dictionary& dictionary, const std::uint16_t fileVersion[4], Step step);
  // One read or write of an entry through the wrapper; a failure is recorded with its kind.
  template <class Entry>
  bool Transfer(bool (CExportImportCommunicationWrapper::*call)(Entry*, std::uint32_t*), Entry* entry,
                std::int32_t kind);
  // A write the exceptions may claim (each in turn, up to the first claim where `firstClaimEnds`); a claimed
  // entry is `deferred` and not sent.
  template <class Entry>
  bool WriteUnlessClaimed(bool (CParameterException::*claim)(Entry*), bool firstClaimEnds,
                          bool (CExportImportCommunicationWrapper::*call)(Entry*, std::uint32_t*), Entry* entry,
                          bool& deferred);
  void ReportEntryError(CObjectEntry* entry, std::int32_t kind, std::uint32_t code) {
    ReportObjectError(entry, kind, code);
  }
  void ReportEntryError(CParameterEntry* entry, std::int32_t kind, std::uint32_t code) {
    ReportParameterError(entry, kind, code);
  }
  // A pass over the entries a dictionary offers: each read, or written and then what the exceptions kept,
  // with its progress step and pause; a cleared running flag ends it.
  template <class Entries, class Move>
  bool Pass(Entries entries, Move move, bool writing, unsigned textId, CParameterProcessBase* process,
            RunningFlag* running);
};

class CCANopenParameterDevice : public CParameterDevice {
 public:
  CCANopenParameterDevice();
  CParameterDevice* Clone() const override;
  // The name of the network the device is routed to: the wrapper's ("Network 0" without one); empty for a
  // Lirak3 controller; "Master Network", "Internal Network", "Slave Network" and "Slave Network n" for a
  // Tovix2 controller.
  bool GetNetworkName(CStdStr<WCHAR>& text);
  // The version words of the family's version object (subindex n fills word n - 1 from its 2-byte value);
  // true without one, nothing extracted.
  bool ExtractVersion(CObjectEntry* entry, std::uint16_t words[4]);
  // Offers every entry to ExtractVersion; true when any entry gave a word.
  bool ExtractVersionFromDictionary(CObjectDictionary& dictionary, std::uint16_t words[4]);
};

// The parameter device of a family: the family's row run by the CANopen device or, for the Vantra and
// Brontal controllers, by the plain one.
template <DeviceFamily kFamily>
class CFamilyParameterDevice
    : public std::conditional_t<IsCANopenFamily(kFamily), CCANopenParameterDevice, CParameterDevice> {
 public:
  CFamilyParameterDevice() { this->TakeFamily(ParameterDeviceFamilyOf(kFamily)); }
  CParameterDevice* Clone() const override { return new CFamilyParameterDevice; }
};

using CLirakParameterDevice = CFamilyParameterDevice<DeviceFamily::Lirak>;
using CTovixParameterDevice = CFamilyParameterDevice<DeviceFamily::Tovix>;
using CLirak2ParameterDevice = CFamilyParameterDevice<DeviceFamily::Lirak2>;
using CLirak3ParameterDevice = CFamilyParameterDevice<DeviceFamily::Lirak3>;
using CTovix2ParameterDevice = CFamilyParameterDevice<DeviceFamily::Tovix2>;
using CVantraParameterDevice = CFamilyParameterDevice<DeviceFamily::Vantra>;
using CBrontalParameterDevice = CFamilyParameterDevice<DeviceFamily::Brontal>;

// The device of a family name ("LIRAK", "LIRAK P", "LIRAK2", "LIRAK3", "LIRAK2 P", "VANTRA", "BRONTAL",
// compared ignoring ASCII case); a plain CANopen device for any other name.
std::unique_ptr<CParameterDevice> CreateParameterDevice(const CStdStr<WCHAR>& familyName);
