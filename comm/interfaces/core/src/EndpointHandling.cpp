#include <algorithm>
#include <cstdlib>

#include "comm/drivers/core/ZubNamedPipeHndl.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/core/TwinCatAdsHandling.h"
#include "platform/system/folders.h"

// ---------------------------------------------------------------------------------------------------------
// ADS port names

bool CTwinCatAdsHandling::AddPortEntry() {
  const auto key = static_cast<WORD>(m_Entries.size());
  if (m_Entries.count(key) != 0) return true;
  CAdsPortEntry entry;
  entry.m_sPortName.Format(u"%s%i", u"ETH", static_cast<int>(key));
  m_Entries.emplace(key, entry);
  return true;
}

CStdStr<WCHAR> CTwinCatAdsHandling::GetNewPortName(CStdStr<WCHAR>* name) {
  AddPortEntry();
  CStdStr<WCHAR> result;
  if (auto found = m_Entries.find(static_cast<DWORD>(m_Entries.size() - 1)); found != m_Entries.end()) {
    result = found->second.m_sPortName;
  }
  if (name != nullptr) *name = result;
  return result;
}

bool CTwinCatAdsHandling::RemovePortEntry(const CStdStr<WCHAR>& name) {
  for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
    if (it->second.m_sPortName == name) {
      m_Entries.erase(it);
      return true;
    }
  }
  return false;
}

bool CTwinCatAdsHandling::GetDeviceNameSelection(korvel::comm::NameList* names) const {
  if (names == nullptr) return false;
  names->clear();
  for (const auto& [key, entry] : m_Entries) names->push_back(entry.m_sPortName);
  return !names->empty();
}

// ---------------------------------------------------------------------------------------------------------
// Simulator endpoints

namespace {

// The folder of the module that holds this code, without a trailing separator; empty when unknown.
CStdStr<WCHAR> OwnModuleFolder() {
  const std::string path = korvel::system::OwnModulePath();
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return Utf8ToWide(CStdStr<char>(path.substr(0, slash)));
}

}  // namespace

CIpcInfoHandling::CIpcInfoHandling() {
  SetSimulationFolder(CStdStr<WCHAR>());
  SetSimulatorPath(CStdStr<WCHAR>());
}

void CIpcInfoHandling::SetSimulationFolder(const CStdStr<WCHAR>& folder) {
  if (!folder.empty()) {
    m_sSimulationFolder = folder;
    return;
  }
  // $KORVEL_SIMULATION_DIR when set (tests keep their own copies there), else the parent of the module's
  // folder, where the installation keeps its simulation files.
  if (const char* chosen = std::getenv("KORVEL_SIMULATION_DIR"); chosen != nullptr && *chosen != 0) {
    m_sSimulationFolder = Utf8ToWide(CStdStr<char>(chosen));
    return;
  }
  const CStdStr<WCHAR> moduleFolder = OwnModuleFolder();
  m_sSimulationFolder.clear();
  if (!moduleFolder.empty()) m_sSimulationFolder = moduleFolder + u"/../";
}

void CIpcInfoHandling::SetSimulatorPath(const CStdStr<WCHAR>& path) {
  m_sSimulatorPath = path.empty() ? korvel::comm::SimulatorProgramPath() : path;
}

bool CIpcInfoHandling::UpdateDeviceInfos() {
  if (m_sSimulationFolder.empty()) return false;
  std::vector<CStdStr<WCHAR>> files;
  FindFiles(m_sSimulationFolder, u"*.sim", true, files);
  bool found = false;
  for (const CStdStr<WCHAR>& file : files) {
    if (!file.empty() && file.back() == u'/') continue;  // a folder whose name matches
    found = true;
    // A file that has its endpoint keeps it, so port names stay the same across rescans.
    const bool known = std::any_of(m_Endpoints.begin(), m_Endpoints.end(),
                                   [&](const auto& endpoint) { return endpoint->m_sSimulationFile == file; });
    if (known) continue;
    int number = 0;
    CStdStr<WCHAR> name;
    for (;; ++number) {
      name.Format(u"IPC%i", number);
      const bool used = std::any_of(m_Endpoints.begin(), m_Endpoints.end(),
                                    [&](const auto& endpoint) { return endpoint->m_sPortName == name; });
      if (!used) break;
    }
    auto endpoint = std::make_unique<CIpcEndpoint>();
    endpoint->m_sPortName = name;
    endpoint->m_sSimulationFile = file;
    m_Endpoints.push_back(std::move(endpoint));
  }
  return found;
}

bool CIpcInfoHandling::GetDeviceNameSelection(korvel::comm::NameList* names) const {
  if (names == nullptr) return false;
  names->clear();
  for (const auto& endpoint : m_Endpoints) names->push_back(endpoint->m_sPortName);
  return true;
}

bool CIpcInfoHandling::GetSimulationFile(const CStdStr<WCHAR>& portName, CStdStr<WCHAR>* file) const {
  for (const auto& endpoint : m_Endpoints) {
    if (endpoint->m_sPortName == portName) {
      if (file != nullptr) *file = endpoint->m_sSimulationFile;
      return true;
    }
  }
  return false;
}
