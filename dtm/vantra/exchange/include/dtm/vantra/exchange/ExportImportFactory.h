#pragma once
// The object that holds a controller family's processes for the manager: its parameter device and its
// process and file lists (the family catalog builds them), the comment texts the exports write into
// their files, and the device description lookup a process asks for while it prepares.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/StdString.h"

class CApplicationAdjustment;
class CFile;
class CParameterDevice;
class CExportImportCommunicationWrapper;
class CParameterExportImportReportHandling;
class CParameterExport;
class CParameterImport;
class CParameterConversion;
class CParameterFile;
class CParameterProcessBase;

class CParameterExportImportFactory {
 public:
  CParameterExportImportFactory();
  virtual ~CParameterExportImportFactory();
  CParameterExportImportFactory(const CParameterExportImportFactory&) = delete;
  CParameterExportImportFactory& operator=(const CParameterExportImportFactory&) = delete;

  // Asks the context's description lookups by version in the order third, first, second, until one
  // writes the description into `stream`; 1 then, 0 without context or when none does.
  int FillDescription(std::uint16_t softwareVersion, std::uint16_t hardwareVersion, std::uint16_t applicationNumber,
                      std::uint16_t applicationVersion, CFile& stream);

  void SetCreatedBy(const CStdStr<WCHAR>& text) { m_sCreatedBy = text; }
  const CStdStr<WCHAR>& GetCreatedBy() const { return m_sCreatedBy; }
  void SetDescription(const CStdStr<WCHAR>& text) { m_sDescription = text; }
  const CStdStr<WCHAR>& GetDescription() const { return m_sDescription; }

  void SetContext(CApplicationAdjustment* context) { m_pContext = context; }
  CApplicationAdjustment* GetContext() const { return m_pContext; }
  void SetCommunicationWrapper(CExportImportCommunicationWrapper* wrapper) { m_pWrapper = wrapper; }
  CExportImportCommunicationWrapper* GetCommunicationWrapper() const { return m_pWrapper; }
  void SetReportHandling(CParameterExportImportReportHandling* report) { m_pReportHandling = report; }
  CParameterExportImportReportHandling* GetReportHandling() const { return m_pReportHandling; }
  // The factory owns the device.
  void SetParameterDevice(std::unique_ptr<CParameterDevice> device);
  CParameterDevice* GetParameterDevice() const { return m_pDevice.get(); }

  std::int32_t GetOwnState() const { return m_ownState; }
  void SetOwnState(std::int32_t state) { m_ownState = state; }

  // The family catalog: the export, import, conversion and file lists and the parameter device of the
  // family (names compared ignoring ASCII case; any other name is the generic CANopen family). Every
  // process gets the factory and the report handling, the device the wrapper and the report handling.
  // The current processes are cleared. 1 when everything was built.
  int SetDeviceFamily(const CStdStr<WCHAR>& familyName);
  // The first process of the list whose file ending equals the path's, ignoring case; the current
  // processes are cleared first. 0 (none current) for a path without an ending of 3 or 4 characters.
  virtual int SelectExport(const CStdStr<WCHAR>& path);
  virtual int SelectImport(const CStdStr<WCHAR>& path);
  int SelectConversion(const CStdStr<WCHAR>& source, const CStdStr<WCHAR>& target);
  // The import with the ending of the current import (or of the first import) becomes current.
  int SelectRestoreImport();
  // The (description, ending) pairs of the lists in catalog order; 1.
  int GetExportFormats(std::vector<CStdStr<WCHAR>>& descriptions, std::vector<CStdStr<WCHAR>>& endings);
  int GetImportFormats(std::vector<CStdStr<WCHAR>>& descriptions, std::vector<CStdStr<WCHAR>>& endings);
  // The last file of the file list whose ending equals the name's last three characters, ignoring case.
  int FindFileClass(const CStdStr<WCHAR>& name, CParameterFile*& file) const;
  // The state of the current export, else import, else conversion; else the factory's own state. 1.
  int GetCurrentState(std::int32_t& state);
  // Every current process and the factory itself get the state. 1.
  int SetAllStates(std::int32_t state);
  int AttachReport(CParameterExportImportReportHandling* report);

  CParameterExport* GetCurrentExport() const { return m_pCurrentExport; }
  CParameterImport* GetCurrentImport() const { return m_pCurrentImport; }
  CParameterConversion* GetCurrentConversion() const { return m_pCurrentConversion; }
  // The current export, else import, else conversion; null with none.
  CParameterProcessBase* GetCurrentProcess() const;
  // Every process of the three lists.
  std::vector<CParameterProcessBase*> GetAllProcesses() const;
  const std::vector<std::unique_ptr<CParameterFile>>& GetFiles() const { return m_files; }

  // The ending of a path: its last three characters when its last "." is the fourth from the end, else
  // its last four when the "." is the fifth; empty otherwise.
  static CStdStr<WCHAR> FileEnding(const CStdStr<WCHAR>& path);

 protected:
  // No process is current.
  void ClearCurrent();

  CParameterExport* m_pCurrentExport = nullptr;
  CParameterImport* m_pCurrentImport = nullptr;
  CApplicationAdjustment* m_pContext = nullptr;
  std::unique_ptr<CParameterDevice> m_pDevice;
  CExportImportCommunicationWrapper* m_pWrapper = nullptr;
  CParameterExportImportReportHandling* m_pReportHandling = nullptr;
  std::vector<std::unique_ptr<CParameterExport>> m_exports;
  std::vector<std::unique_ptr<CParameterImport>> m_imports;
  std::vector<std::unique_ptr<CParameterConversion>> m_conversions;
  std::vector<std::unique_ptr<CParameterFile>> m_files;
  CParameterConversion* m_pCurrentConversion = nullptr;
  CStdStr<WCHAR> m_sCreatedBy;
  CStdStr<WCHAR> m_sDescription;
  std::int32_t m_ownState = 0;
};
