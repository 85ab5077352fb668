#include "dtm/vantra/exchange/ExportImportFactory.h"

#include "dtm/vantra/exchange/BrafParameterFile.h"
#include "dtm/vantra/exchange/BrcfParameterFile.h"
#include "dtm/vantra/exchange/DcfParameterFile.h"
#include "dtm/vantra/exchange/DcfParameterProcesses.h"
#include "dtm/vantra/exchange/EsiParameterFile.h"
#include "dtm/vantra/exchange/FileConversions.h"
#include "dtm/vantra/exchange/LrpParameterFile.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/ParameterDictionaryParameterFile.h"
#include "dtm/vantra/exchange/ParameterProcess.h"
#include "dtm/vantra/exchange/ProfileContainerProcesses.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/exchange/XdcParameterFile.h"
#include "dtm/vantra/exchange/XdcParameterProcesses.h"
#include "dtm/vantra/support/ApplicationAdjustment.h"

CParameterExportImportFactory::CParameterExportImportFactory() = default;
CParameterExportImportFactory::~CParameterExportImportFactory() = default;

void CParameterExportImportFactory::SetParameterDevice(std::unique_ptr<CParameterDevice> device) {
  m_pDevice = std::move(device);
}

int CParameterExportImportFactory::FillDescription(std::uint16_t softwareVersion, std::uint16_t hardwareVersion,
                                                   std::uint16_t applicationNumber, std::uint16_t applicationVersion,
                                                   CFile& stream) {
  if (m_pContext == nullptr) return 0;
  // The adjustment's three lookups by version, asked third, first, second.
  if (m_pContext->ReadDocumentation(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, stream)) {
    return 1;
  }
  if (m_pContext->ReadDeviceDescription(softwareVersion, hardwareVersion, applicationNumber, applicationVersion,
                                        stream)) {
    return 1;
  }
  return m_pContext->ReadFirmwareData(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, stream)
             ? 1
             : 0;
}

namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualIgnoringCase(const CStdStr<WCHAR>& a, const CStdStr<WCHAR>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

enum class Family { Brontal, Vantra, Tovix2, Lirak3, Generic };

Family FamilyOf(const CStdStr<WCHAR>& name) {
  if (EqualIgnoringCase(name, u"BRONTAL")) return Family::Brontal;
  if (EqualIgnoringCase(name, u"VANTRA")) return Family::Vantra;
  if (EqualIgnoringCase(name, u"LIRAK2 P")) return Family::Tovix2;
  if (EqualIgnoringCase(name, u"LIRAK3")) return Family::Lirak3;
  return Family::Generic;
}

template <class Process>
bool EndingMatches(Process* process, const CStdStr<WCHAR>& ending) {
  CStdStr<WCHAR> description;
  CStdStr<WCHAR> own;
  return process->GetFileFormat(description, own) != 0 && EqualIgnoringCase(own, ending);
}

template <class List>
int FormatsOf(const List& list, std::vector<CStdStr<WCHAR>>& descriptions, std::vector<CStdStr<WCHAR>>& endings) {
  descriptions.clear();
  endings.clear();
  for (const auto& process : list) {
    CStdStr<WCHAR> description;
    CStdStr<WCHAR> ending;
    if (process->GetFileFormat(description, ending) == 0) continue;
    descriptions.push_back(description);
    endings.push_back(ending);
  }
  return 1;
}

// A CANopen export holding its parameter file.
template <class Export>
std::unique_ptr<CParameterExport> ExportWith(std::unique_ptr<CCANopenParameterFile> file) {
  auto process = std::make_unique<Export>();
  if (process->SetParameterFile(file.get())) file.release();
  return process;
}
std::unique_ptr<CParameterExport> DcfExportWith(std::unique_ptr<CCANopenParameterFile> file) {
  return ExportWith<CDcfParameterExport>(std::move(file));
}
std::unique_ptr<CParameterExport> XdcExportWith(std::unique_ptr<CCANopenParameterFile> file) {
  return ExportWith<CXdcParameterExport>(std::move(file));
}

}  // namespace

CStdStr<WCHAR> CParameterExportImportFactory::FileEnding(const CStdStr<WCHAR>& path) {
  const std::size_t dot = path.rfind(u'.');
  if (dot == CStdStr<WCHAR>::npos) return CStdStr<WCHAR>();
  if (path.size() > 3 && dot == path.size() - 4) return path.substr(path.size() - 3);
  if (path.size() > 4 && dot == path.size() - 5) return path.substr(path.size() - 4);
  return CStdStr<WCHAR>();
}

int CParameterExportImportFactory::SetDeviceFamily(const CStdStr<WCHAR>& familyName) {
  m_pCurrentExport = nullptr;
  m_pCurrentImport = nullptr;
  m_pCurrentConversion = nullptr;
  m_exports.clear();
  m_imports.clear();
  m_conversions.clear();
  m_files.clear();
  switch (FamilyOf(familyName)) {
    case Family::Brontal:
      m_exports.push_back(std::make_unique<CParameterDictionaryParameterExport>());
      m_exports.push_back(std::make_unique<CBrcfParameterExport>());
      m_exports.push_back(std::make_unique<CBrafParameterExport>());
      m_imports.push_back(std::make_unique<CParameterDictionaryParameterImport>());
      m_imports.push_back(std::make_unique<CBrcfParameterImport>());
      m_imports.push_back(std::make_unique<CBrafParameterImport>());
      m_files.push_back(std::make_unique<CParameterDictionaryParameterFile>());
      m_files.push_back(std::make_unique<CBrcfParameterFile>());
      m_files.push_back(std::make_unique<CBrafParameterFile>());
      break;
    case Family::Vantra:
      m_exports.push_back(std::make_unique<CVtcParameterExport>());
      m_imports.push_back(std::make_unique<CVtcParameterImport>());
      m_conversions.push_back(std::make_unique<CLrpToDcfParameterConversion>());
      m_files.push_back(std::make_unique<CVtcParameterFile>());
      break;
    case Family::Tovix2:
      m_exports.push_back(XdcExportWith(std::make_unique<CXdcParameterFile>()));
      m_imports.push_back(std::make_unique<CXdcParameterImport>());
      m_conversions.push_back(std::make_unique<CDcfToXdcParameterConversion>());
      m_conversions.push_back(std::make_unique<CXdcToDcfParameterConversion>());
      m_files.push_back(std::make_unique<CXdcParameterFile>());
      m_files.push_back(std::make_unique<CDcfParameterFile>());
      m_files.push_back(std::make_unique<CLrpParameterFile>());
      break;
    case Family::Lirak3:
      m_exports.push_back(XdcExportWith(std::make_unique<CEsiParameterFile>()));
      m_exports.push_back(DcfExportWith(std::make_unique<CEsiParameterFile>()));
      m_imports.push_back(std::make_unique<CXdcParameterImport>());
      m_imports.push_back(std::make_unique<CDcfParameterImport>());
      m_conversions.push_back(std::make_unique<CLrpToDcfParameterConversion>());
      m_files.push_back(std::make_unique<CXdcParameterFile>());
      m_files.push_back(std::make_unique<CDcfParameterFile>());
      m_files.push_back(std::make_unique<CLrpParameterFile>());
      break;
    case Family::Generic:
      m_exports.push_back(DcfExportWith(std::make_unique<CDcfParameterFile>()));
      m_imports.push_back(std::make_unique<CDcfParameterImport>());
      m_imports.push_back(std::make_unique<CLrpParameterImport>());
      m_conversions.push_back(std::make_unique<CLrpToDcfParameterConversion>());
      m_files.push_back(std::make_unique<CXdcParameterFile>());
      m_files.push_back(std::make_unique<CDcfParameterFile>());
      m_files.push_back(std::make_unique<CLrpParameterFile>());
      break;
  }
  for (auto* process : GetAllProcesses()) {
    process->SetFactory(this);
    process->SetReportHandling(m_pReportHandling);
  }
  m_pDevice = CreateParameterDevice(familyName);
  if (!m_pDevice) return 0;
  m_pDevice->SetCommunicationWrapper(m_pWrapper);
  m_pDevice->SetReportHandling(m_pReportHandling);
  return 1;
}

std::vector<CParameterProcessBase*> CParameterExportImportFactory::GetAllProcesses() const {
  std::vector<CParameterProcessBase*> all;
  for (const auto& p : m_exports) all.push_back(p.get());
  for (const auto& p : m_imports) all.push_back(p.get());
  for (const auto& p : m_conversions) all.push_back(p.get());
  return all;
}

CParameterProcessBase* CParameterExportImportFactory::GetCurrentProcess() const {
  if (m_pCurrentExport != nullptr) return m_pCurrentExport;
  if (m_pCurrentImport != nullptr) return m_pCurrentImport;
  return m_pCurrentConversion;
}

int CParameterExportImportFactory::SelectExport(const CStdStr<WCHAR>& path) {
  m_pCurrentExport = nullptr;
  m_pCurrentImport = nullptr;
  m_pCurrentConversion = nullptr;
  const CStdStr<WCHAR> ending = FileEnding(path);
  if (ending.empty()) return 0;
  for (const auto& process : m_exports) {
    if (EndingMatches(process.get(), ending)) {
      m_pCurrentExport = process.get();
      return 1;
    }
  }
  return 0;
}

int CParameterExportImportFactory::SelectImport(const CStdStr<WCHAR>& path) {
  m_pCurrentExport = nullptr;
  m_pCurrentImport = nullptr;
  m_pCurrentConversion = nullptr;
  const CStdStr<WCHAR> ending = FileEnding(path);
  if (ending.empty()) return 0;
  for (const auto& process : m_imports) {
    if (EndingMatches(process.get(), ending)) {
      m_pCurrentImport = process.get();
      return 1;
    }
  }
  return 0;
}

int CParameterExportImportFactory::SelectConversion(const CStdStr<WCHAR>& source, const CStdStr<WCHAR>& target) {
  m_pCurrentExport = nullptr;
  m_pCurrentImport = nullptr;
  m_pCurrentConversion = nullptr;
  const CStdStr<WCHAR> sourceEnding = FileEnding(source);
  const CStdStr<WCHAR> targetEnding = FileEnding(target);
  if (sourceEnding.empty() || targetEnding.empty()) return 0;
  for (const auto& process : m_conversions) {
    CStdStr<WCHAR> d1;
    CStdStr<WCHAR> e1;
    CStdStr<WCHAR> d2;
    CStdStr<WCHAR> e2;
    if (process->GetFileFormats(d1, e1, d2, e2) != 0 && EqualIgnoringCase(e1, sourceEnding) &&
        EqualIgnoringCase(e2, targetEnding)) {
      m_pCurrentConversion = process.get();
      return 1;
    }
  }
  return 0;
}

int CParameterExportImportFactory::SelectRestoreImport() {
  CStdStr<WCHAR> description;
  CStdStr<WCHAR> ending;
  bool known = m_pCurrentImport != nullptr && m_pCurrentImport->GetFileFormat(description, ending) != 0;
  if (!known && !m_imports.empty()) known = m_imports.front()->GetFileFormat(description, ending) != 0;
  m_pCurrentExport = nullptr;
  m_pCurrentImport = nullptr;
  m_pCurrentConversion = nullptr;
  if (!known) return 0;
  for (const auto& process : m_imports) {
    if (EndingMatches(process.get(), ending)) {
      m_pCurrentImport = process.get();
      return 1;
    }
  }
  return 0;
}

int CParameterExportImportFactory::GetExportFormats(std::vector<CStdStr<WCHAR>>& descriptions,
                                                    std::vector<CStdStr<WCHAR>>& endings) {
  return FormatsOf(m_exports, descriptions, endings);
}

int CParameterExportImportFactory::GetImportFormats(std::vector<CStdStr<WCHAR>>& descriptions,
                                                    std::vector<CStdStr<WCHAR>>& endings) {
  return FormatsOf(m_imports, descriptions, endings);
}

int CParameterExportImportFactory::FindFileClass(const CStdStr<WCHAR>& name, CParameterFile*& file) const {
  const CStdStr<WCHAR> ending = name.size() > 3 ? name.substr(name.size() - 3) : CStdStr<WCHAR>();
  file = nullptr;
  for (const auto& candidate : m_files) {
    if (EqualIgnoringCase(candidate->GetFileEnding(), ending)) file = candidate.get();
  }
  return file != nullptr ? 1 : 0;
}

int CParameterExportImportFactory::GetCurrentState(std::int32_t& state) {
  CParameterProcessBase* current = GetCurrentProcess();
  if (current != nullptr) return current->GetState(state);
  state = m_ownState;
  return 1;
}

int CParameterExportImportFactory::SetAllStates(std::int32_t state) {
  if (m_pCurrentExport != nullptr) m_pCurrentExport->SetState(state);
  if (m_pCurrentImport != nullptr) m_pCurrentImport->SetState(state);
  if (m_pCurrentConversion != nullptr) m_pCurrentConversion->SetState(state);
  m_ownState = state;
  return 1;
}

int CParameterExportImportFactory::AttachReport(CParameterExportImportReportHandling* report) {
  m_pReportHandling = report;
  for (auto* process : GetAllProcesses()) process->SetReportHandling(report);
  if (m_pDevice) m_pDevice->SetReportHandling(report);
  return 1;
}
