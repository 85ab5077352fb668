#pragma once
// The controller side of every export, import and conversion: reading a controller's object dictionary
// or parameter dictionary, writing one into it, storing, resetting and restoring its defaults. One class
// per controller family, each knowing its parameter exceptions, its version converters and how it names
// the networks behind the controller. Every failure is recorded in the report; nothing is thrown.
//
// A device runs on the worker thread of the one process that uses it; it takes no lock. Its pauses
// (1 ms after every transferred object, 333 ms before a reset) and the wait cursor come from its owner.
#include <cstdint>
#include <functional>
#include <memory>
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

class CParameterDevice {
 public:
  using Pause = std::function<void(std::uint32_t milliseconds)>;
  using WaitCursor = std::function<void(bool show)>;

  CParameterDevice();
  virtual ~CParameterDevice();
  CParameterDevice(const CParameterDevice&) = delete;
  CParameterDevice& operator=(const CParameterDevice&) = delete;

  virtual CParameterDevice* Clone() const;
  // Restores the defaults, resets the controller and finds it again; a message box on failure when
  // showMessages is set. Records nothing in the report.
  virtual bool RestoreDefaultParameters(CParameterProcessBase* process, bool showMessages);
  virtual bool ResetDevice();
  virtual bool CreateExceptions();
  virtual bool CreateConverters();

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

  // What the owner gives: the pause (default: the thread sleeps) and the wait cursor (default: none).
  void SetPause(Pause pause) { m_pause = std::move(pause); }
  void SetWaitCursor(WaitCursor cursor) { m_waitCursor = std::move(cursor); }
  const std::vector<std::unique_ptr<CParameterException>>& GetExceptions() const { return m_exceptions; }
  const std::vector<std::unique_ptr<CParameterDataConverter>>& GetConverters() const { return m_converters; }

 protected:
  void AddClassTag(const char16_t* className) { m_classText.PutInFront(className); }
  // The Brontal device's parameter write stops at the first exception that claims the entry.
  virtual bool StopsAtFirstClaim() const { return false; }
  void Sleep(std::uint32_t milliseconds) {
    if (m_pause) m_pause(milliseconds);
  }
  // Reset, safe state and cleared errors, with the wait cursor; the reset's result and error code.
  bool ResetSequence(std::uint32_t& errorCode);
  template <class Exception, class... Args>
  void AddException(Args&&... args);
  void DeleteConverters();
  void DeleteExceptions();
  void ShowFailure(unsigned textId);

  CClassText m_classText;
  CExportImportCommunicationWrapper* m_pWrapper = nullptr;
  std::vector<std::unique_ptr<CParameterException>> m_exceptions;
  std::vector<std::unique_ptr<CParameterDataConverter>> m_converters;
  CParameterExportImportReportHandling* m_pReportHandling = nullptr;
  Pause m_pause;
  WaitCursor m_waitCursor;

 private:
  // Finds the queue from the file's version to the controller's and runs `step` on each converter.
  template <class Dictionary, class Step>
  bool RunConversion(Dictionary& dictionary, const std::uint16_t fileVersion[4], Step step);
  bool WriteDeferredObjects(CParameterProcessBase* process, std::uint32_t& steps, RunningFlag* running);
};

class CCANopenParameterDevice : public CParameterDevice {
 public:
  CCANopenParameterDevice();
  CParameterDevice* Clone() const override;
  virtual bool GetNetworkName(CStdStr<WCHAR>& text);
  // The version words of the family's version object; base: true, nothing extracted.
  virtual bool ExtractVersion(CObjectEntry* entry, std::uint16_t words[4]);
  // Offers every entry to ExtractVersion; true when any entry gave a word.
  bool ExtractVersionFromDictionary(CObjectDictionary& dictionary, std::uint16_t words[4]);

 protected:
  // Subindex n of `index` fills word n - 1 from its 2-byte value.
  static bool ExtractVersionFrom(std::uint16_t index, CObjectEntry* entry, std::uint16_t words[4]);
};

class CLirakParameterDevice : public CCANopenParameterDevice {
 public:
  CLirakParameterDevice();
  CParameterDevice* Clone() const override;
  bool CreateExceptions() override;
  bool CreateConverters() override;
  bool ExtractVersion(CObjectEntry* entry, std::uint16_t words[4]) override;
};

class CTovixParameterDevice : public CCANopenParameterDevice {
 public:
  CTovixParameterDevice();
  CParameterDevice* Clone() const override;
  bool CreateExceptions() override;
  bool CreateConverters() override { return true; }
  bool ExtractVersion(CObjectEntry* entry, std::uint16_t words[4]) override;
};

class CLirak2ParameterDevice : public CCANopenParameterDevice {
 public:
  CLirak2ParameterDevice();
  CParameterDevice* Clone() const override;
  bool CreateExceptions() override;
  bool CreateConverters() override;
  bool ExtractVersion(CObjectEntry* entry, std::uint16_t words[4]) override;
};

class CLirak3ParameterDevice : public CCANopenParameterDevice {
 public:
  CLirak3ParameterDevice();
  CParameterDevice* Clone() const override;
  bool CreateExceptions() override;
  bool GetNetworkName(CStdStr<WCHAR>& text) override;
  bool ExtractVersion(CObjectEntry* entry, std::uint16_t words[4]) override;
};

class CTovix2ParameterDevice : public CCANopenParameterDevice {
 public:
  CTovix2ParameterDevice();
  bool CreateExceptions() override;
  bool GetNetworkName(CStdStr<WCHAR>& text) override;
  bool ExtractVersion(CObjectEntry* entry, std::uint16_t words[4]) override;
};

class CVantraParameterDevice : public CParameterDevice {
 public:
  CVantraParameterDevice();
  CParameterDevice* Clone() const override;
  // Restores the defaults and finds the controller again, without a reset.
  bool RestoreDefaultParameters(CParameterProcessBase* process, bool showMessages) override;
  bool CreateExceptions() override;
};

class CBrontalParameterDevice : public CParameterDevice {
 public:
  CBrontalParameterDevice();
  CParameterDevice* Clone() const override;
  // Only clears the controller's errors; always true.
  bool ResetDevice() override;
  bool CreateExceptions() override;

 protected:
  bool StopsAtFirstClaim() const override { return true; }
};

// The device of a family name ("LIRAK", "LIRAK P", "LIRAK2", "LIRAK3", "LIRAK2 P", "VANTRA", "BRONTAL",
// compared ignoring ASCII case); a plain CANopen device for any other name.
std::unique_ptr<CParameterDevice> CreateParameterDevice(const CStdStr<WCHAR>& familyName);
