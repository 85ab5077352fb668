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

 protected:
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
