#include "comm/family_gateways/VariableInfoFile.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/XmlReader.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileName = "VariableInfo.xml";

std::string Folded(const std::string& name) {
  std::string folded = name;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
  return folded;
}

bool EndsWithFileName(const std::string& path) {
  return path.size() >= kFileName.size() &&
         path.compare(path.size() - kFileName.size(), kFileName.size(), kFileName) == 0;
}

// Depth first in the order names take without regard to case (a fixed order the directory listing itself
// does not give); links to directories are not entered, so a link loop cannot hold the search.
bool Search(const fs::path& directory, int depth, fs::path* found) {
  if (depth > CVariableInfoFile::kMaxDepth) return false;
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) return false;
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    const std::string left = a.path().filename().string();
    const std::string right = b.path().filename().string();
    const std::string foldedLeft = Folded(left);
    const std::string foldedRight = Folded(right);
    return foldedLeft != foldedRight ? foldedLeft < foldedRight : left < right;
  });
  for (const fs::directory_entry& entry : entries) {
    const bool link = entry.is_symlink(error);
    if (entry.is_directory(error)) {
      if (!link && Search(entry.path(), depth + 1, found)) return true;
      continue;
    }
    if (EndsWithFileName(entry.path().string())) {
      *found = entry.path();
      return true;
    }
  }
  return false;
}

}  // namespace

bool CVariable::Read(CXmlReader& reader) {
  m_Name.clear();
  m_Type.clear();
  m_SelectionAddress = 0;
  reader.ReadAttribute(u"Name", m_Name);
  reader.ReadAttribute(u"Type", m_Type);
  std::int64_t address = 0;
  if (reader.ReadAttributeNumber(u"SelectionAddress", address)) m_SelectionAddress = address;
  return true;
}

bool CVariableInfoFile::FindFile(const CStdStr<WCHAR>& directory, CStdStr<WCHAR>* path) {
  if (path == nullptr) return false;
  std::string start = WideToUtf8(directory);
  std::replace(start.begin(), start.end(), '\\', '/');
  if (start.empty()) return false;
  fs::path found;
  if (!Search(fs::path(start), 0, &found)) return false;
  *path = Utf8ToWide(CStdStr<char>(found.string().c_str()));
  return true;
}

bool CVariableInfoFile::ReadVariables(CXmlReader& reader) {
  if (!reader.GotoRootElement()) return false;
  if (!reader.GotoChild(u"Variable", 0)) return true;
  do {
    auto variable = std::make_unique<CVariable>();
    variable->Read(reader);
    m_Variables.push_back(std::move(variable));
  } while (reader.GotoNextSibling(u"Variable"));
  reader.GotoParent();
  return true;
}

bool CVariableInfoFile::Load(const CStdStr<WCHAR>& directory) {
  CStdStr<WCHAR> path;
  if (!FindFile(directory, &path)) return false;
  CXmlReader reader;
  if (!reader.LoadFile(path)) return false;
  return ReadVariables(reader);
}

const CVariable* CVariableInfoFile::FindVariable(const CStdStr<WCHAR>& name) const {
  for (const auto& variable : m_Variables) {
    if (variable->m_Name == name) return variable.get();
  }
  return nullptr;
}
