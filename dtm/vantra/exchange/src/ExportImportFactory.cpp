#include "dtm/vantra/exchange/ExportImportFactory.h"

#include <iterator>
#include <span>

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

template <class Base, class Process>
std::unique_ptr<Base> Make() {
  return std::make_unique<Process>();
}

// A CANopen export holding its parameter file, the description's format.
template <class Export, class File>
std::unique_ptr<CParameterExport> MakeExportOf() {
  auto process = std::make_unique<Export>();
  auto file = std::make_unique<File>();
  if (process->SetParameterFile(file.get())) file.release();
  return process;
}

// What a family's catalog holds: its exports, imports and conversions, and its files, in the catalog's
// order.
struct FamilyCatalog {
  using ExportMaker = std::unique_ptr<CParameterExport> (*)();
  using ImportMaker = std::unique_ptr<CParameterImport> (*)();
  using ConversionMaker = std::unique_ptr<CParameterConversion> (*)();
  using FileMaker = std::unique_ptr<CParameterFile> (*)();

  const char16_t* family;  // null: every other family, the generic CANopen one
  std::span<const ExportMaker> exports;
  std::span<const ImportMaker> imports;
  std::span<const ConversionMaker> conversions;
  std::span<const FileMaker> files;
};

using Exports = FamilyCatalog::ExportMaker;
using Imports = FamilyCatalog::ImportMaker;
using Conversions = FamilyCatalog::ConversionMaker;
using Files = FamilyCatalog::FileMaker;

constexpr Exports kBrontalExports[] = {Make<CParameterExport, CParameterDictionaryParameterExport>,
                                       Make<CParameterExport, CBrcfParameterExport>,
                                       Make<CParameterExport, CBrafParameterExport>};
constexpr Imports kBrontalImports[] = {Make<CParameterImport, CParameterDictionaryParameterImport>,
                                       Make<CParameterImport, CBrcfParameterImport>,
                                       Make<CParameterImport, CBrafParameterImport>};
constexpr Files kBrontalFiles[] = {Make<CParameterFile, CParameterDictionaryParameterFile>,
                                   Make<CParameterFile, CBrcfParameterFile>, Make<CParameterFile, CBrafParameterFile>};

constexpr Exports kVantraExports[] = {Make<CParameterExport, CVtcParameterExport>};
constexpr Imports kVantraImports[] = {Make<CParameterImport, CVtcParameterImport>};
constexpr Files kVantraFiles[] = {Make<CParameterFile, CVtcParameterFile>};

constexpr Exports kTovix2Exports[] = {MakeExportOf<CXdcParameterExport, CXdcParameterFile>};
constexpr Imports kTovix2Imports[] = {Make<CParameterImport, CXdcParameterImport>};
constexpr Conversions kTovix2Conversions[] = {Make<CParameterConversion, CDcfToXdcParameterConversion>,
                                              Make<CParameterConversion, CXdcToDcfParameterConversion>};

constexpr Exports kLirak3Exports[] = {MakeExportOf<CXdcParameterExport, CEsiParameterFile>,
                                      MakeExportOf<CDcfParameterExport, CEsiParameterFile>};
constexpr Imports kLirak3Imports[] = {Make<CParameterImport, CXdcParameterImport>,
                                      Make<CParameterImport, CDcfParameterImport>};

constexpr Exports kGenericExports[] = {MakeExportOf<CDcfParameterExport, CDcfParameterFile>};
constexpr Imports kGenericImports[] = {Make<CParameterImport, CDcfParameterImport>,
                                       Make<CParameterImport, CLrpParameterImport>};

// The lrp conversion and the CANopen files every CANopen family and the Vantra one share.
constexpr Conversions kLrpConversion[] = {Make<CParameterConversion, CLrpToDcfParameterConversion>};
constexpr Files kCANopenFiles[] = {Make<CParameterFile, CXdcParameterFile>, Make<CParameterFile, CDcfParameterFile>,
                                   Make<CParameterFile, CLrpParameterFile>};

constexpr FamilyCatalog kCatalogs[] = {
    {u"BRONTAL", kBrontalExports, kBrontalImports, {}, kBrontalFiles},
    {u"VANTRA", kVantraExports, kVantraImports, kLrpConversion, kVantraFiles},
    {u"LIRAK2 P", kTovix2Exports, kTovix2Imports, kTovix2Conversions, kCANopenFiles},
    {u"LIRAK3", kLirak3Exports, kLirak3Imports, kLrpConversion, kCANopenFiles},
    {nullptr, kGenericExports, kGenericImports, kLrpConversion, kCANopenFiles},
};

const FamilyCatalog& CatalogOf(const CStdStr<WCHAR>& familyName) {
  for (const FamilyCatalog& catalog : kCatalogs) {
    if (catalog.family == nullptr || EqualIgnoringCase(familyName, catalog.family)) return catalog;
  }
  return kCatalogs[std::size(kCatalogs) - 1];
}

template <class List, class Makers>
void Fill(List& list, Makers makers) {
  for (const auto make : makers) list.push_back(make());
}

// The first process of the list whose file ending is `ending`, as `current`.
template <class List, class Process>
int SelectByEnding(const List& list, const CStdStr<WCHAR>& ending, Process*& current) {
  for (const auto& process : list) {
    if (EndingMatches(process.get(), ending)) {
      current = process.get();
      return 1;
    }
  }
  return 0;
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
  ClearCurrent();
  m_exports.clear();
  m_imports.clear();
  m_conversions.clear();
  m_files.clear();
  const FamilyCatalog& catalog = CatalogOf(familyName);
  Fill(m_exports, catalog.exports);
  Fill(m_imports, catalog.imports);
  Fill(m_conversions, catalog.conversions);
  Fill(m_files, catalog.files);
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

void CParameterExportImportFactory::ClearCurrent() {
  m_pCurrentExport = nullptr;
  m_pCurrentImport = nullptr;
  m_pCurrentConversion = nullptr;
}

int CParameterExportImportFactory::SelectExport(const CStdStr<WCHAR>& path) {
  ClearCurrent();
  const CStdStr<WCHAR> ending = FileEnding(path);
  return ending.empty() ? 0 : SelectByEnding(m_exports, ending, m_pCurrentExport);
}

int CParameterExportImportFactory::SelectImport(const CStdStr<WCHAR>& path) {
  ClearCurrent();
  const CStdStr<WCHAR> ending = FileEnding(path);
  return ending.empty() ? 0 : SelectByEnding(m_imports, ending, m_pCurrentImport);
}

int CParameterExportImportFactory::SelectConversion(const CStdStr<WCHAR>& source, const CStdStr<WCHAR>& target) {
  ClearCurrent();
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
  ClearCurrent();
  return known ? SelectByEnding(m_imports, ending, m_pCurrentImport) : 0;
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
