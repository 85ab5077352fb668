#include "dtm/vantra/views/device/ParameterFilterManager.h"

#include <fstream>
#include <iterator>

#include "common/MessageDialog.h"
#include "common/XmlReader.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterGroups.h"
#include "dtm/vantra/support_ui/ProgressDlg.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/archive/DiskFile.h"
#include "platform/text/codec.h"

namespace {

bool SameName(const std::u16string& a, const std::u16string& b) { return CompareNoCase(a, b) == 0; }

// The posted progress of the rebuild; nothing without a dialog (or before its window exists).
void Post(CProgressDlg* progress, UINT message, WPARAM wParam, LPARAM lParam) {
  if (progress != nullptr) ::PostMessage(progress->GetSafeHwnd(), message, wParam, lParam);
}

// A structured entry and every member of it, as the group lists it.
void AddStructured(CParameterFilter& filter, const CStructuredParameterEntry& structured) {
  filter.AddStructuredParameter(structured.GetUniqueId(), structured.GetIndex());
  for (const auto& member : structured.GetMembers()) {
    const CParameterEntry* entry = member != nullptr ? member->AsParameterEntry() : nullptr;
    if (entry == nullptr || !filter.AddVisibleParameter(entry->GetUniqueId(), entry->GetIndex(), entry->GetSubIndex()))
      break;
  }
}

}  // namespace

CParameterFilterManager::~CParameterFilterManager() {
  korvel::CLockGuard lock(m_Lock);
  m_PredefinedFilters.clear();
  m_UserFilters.clear();
}

std::u16string CParameterFilterManager::AllParametersName() {
  const CStdStr<WCHAR> text(static_cast<unsigned>(IDS_ALL_PARAMETERS));
  return text.empty() ? std::u16string(u"All Parameters") : std::u16string(text);
}

CParameterFilter* CParameterFilterManager::Find(const FilterList& list, const std::u16string& name) {
  for (const auto& filter : list) {
    if (SameName(filter->GetName(), name)) return filter.get();
  }
  return nullptr;
}

const CParameterFilter* CParameterFilterManager::FindForLookup(const std::u16string& name) const {
  if (SameName(name, AllParametersName())) return nullptr;
  if (const CParameterFilter* found = Find(m_PredefinedFilters, name)) return found;
  return Find(m_UserFilters, name);
}

CParameterFilter* CParameterFilterManager::FindForContent(const std::u16string& name) const {
  if (CParameterFilter* found = Find(m_UserFilters, name)) return found;
  return Find(m_PredefinedFilters, name);
}

// --- lookup and selection ---------------------------------------------------------------------------------------

bool CParameterFilterManager::GetFilter(const std::u16string& name, CParameterFilter* copy) const {
  korvel::CLockGuard lock(m_Lock);
  const CParameterFilter* found = FindForLookup(name);
  if (found == nullptr) return false;
  if (copy != nullptr) *copy = *found;
  return true;
}

bool CParameterFilterManager::SelectFilter(const std::u16string& name) {
  korvel::CLockGuard lock(m_Lock);
  const bool found = FindForLookup(name) != nullptr;
  m_sSelectedFilter = found ? name : std::u16string();
  return found;
}

bool CParameterFilterManager::GetSelectedFilter(std::u16string& name) const {
  korvel::CLockGuard lock(m_Lock);
  name = m_sSelectedFilter;
  return true;
}

bool CParameterFilterManager::IsPredefinedFilter(const std::u16string& name) const {
  if (SameName(name, AllParametersName())) return true;
  korvel::CLockGuard lock(m_Lock);
  return Find(m_PredefinedFilters, name) != nullptr;
}

bool CParameterFilterManager::GetFilterNames(std::vector<std::u16string>* names) const {
  if (names == nullptr) return false;
  korvel::CLockGuard lock(m_Lock);
  names->clear();
  for (const FilterList* list : {&m_PredefinedFilters, &m_UserFilters}) {
    for (const auto& filter : *list) names->push_back(filter->GetName());
  }
  return true;
}

int CParameterFilterManager::GetFilterIndex(const std::u16string& name) const {
  korvel::CLockGuard lock(m_Lock);
  int index = 0;
  for (const FilterList* list : {&m_PredefinedFilters, &m_UserFilters}) {
    for (const auto& filter : *list) {
      if (SameName(filter->GetName(), name)) return index;
      ++index;
    }
  }
  return index;
}

std::u16string CParameterFilterManager::GetFilterNameAt(int index) const {
  {
    korvel::CLockGuard lock(m_Lock);
    const auto predefined = static_cast<int>(m_PredefinedFilters.size());
    const auto user = static_cast<int>(m_UserFilters.size());
    if (index >= 0 && index < predefined) return m_PredefinedFilters[static_cast<std::size_t>(index)]->GetName();
    if (index >= predefined && index < predefined + user) {
      return m_UserFilters[static_cast<std::size_t>(index - predefined)]->GetName();
    }
  }
  return AllParametersName();
}

bool CParameterFilterManager::GetFilterXml(const std::u16string& name, std::u16string& xml) const {
  CParameterFilter filter;
  return GetFilter(name, &filter) && filter.GetXmlText(&xml);
}

// --- user filters -----------------------------------------------------------------------------------------------

bool CParameterFilterManager::HasUserFilterNamed(const std::u16string& name) const {
  for (const auto& filter : m_UserFilters) {
    if (filter->GetName() == name) return true;
  }
  return false;
}

bool CParameterFilterManager::UserFilterExists(const std::u16string& name, bool showMessage) const {
  bool exists = false;
  {
    korvel::CLockGuard lock(m_Lock);
    exists = HasUserFilterNamed(name);
  }
  // Told without the lock: the adjustment's rebuild does not wait for the user.
  if (exists && showMessage) {
    ShowMessageDialog(3, CStdStr<WCHAR>(static_cast<unsigned>(IDS_FILTER_NAME_EXISTS)), CStdStr<WCHAR>(),
                      CStdStr<WCHAR>(), CStdStr<WCHAR>(), CStdStr<WCHAR>(static_cast<unsigned>(IDS_FILTER_CAPTION)));
  }
  return exists;
}

bool CParameterFilterManager::AddUserFilter(const std::u16string& name, const std::u16string& description) {
  CParameterFilter filter;
  filter.SetName(name);
  filter.SetDescription(description);
  return AddUserFilterCopy(filter);
}

bool CParameterFilterManager::AddUserFilterCopy(const CParameterFilter& filter) {
  {
    korvel::CLockGuard lock(m_Lock);
    if (!HasUserFilterNamed(filter.GetName())) {
      m_UserFilters.push_back(std::make_unique<CParameterFilter>(filter));
      return true;
    }
  }
  UserFilterExists(filter.GetName(), true);
  return false;
}

bool CParameterFilterManager::RenameUserFilter(const std::u16string& oldName, const std::u16string& newName,
                                               const std::u16string& description) {
  korvel::CLockGuard lock(m_Lock);
  CParameterFilter* filter = Find(m_UserFilters, oldName);
  if (filter == nullptr) return false;
  filter->SetName(newName);
  filter->SetDescription(description);
  return true;
}

bool CParameterFilterManager::DeleteUserFilter(const std::u16string& name) {
  if (SameName(name, AllParametersName())) return false;
  korvel::CLockGuard lock(m_Lock);
  for (auto it = m_UserFilters.begin(); it != m_UserFilters.end(); ++it) {
    if (SameName((*it)->GetName(), name)) {
      m_UserFilters.erase(it);
      return true;
    }
  }
  return false;
}

bool CParameterFilterManager::DeleteAllUserFilters() {
  korvel::CLockGuard lock(m_Lock);
  m_UserFilters.clear();
  return true;
}

std::size_t CParameterFilterManager::GetPredefinedCount() const {
  korvel::CLockGuard lock(m_Lock);
  return m_PredefinedFilters.size();
}

std::size_t CParameterFilterManager::GetUserCount() const {
  korvel::CLockGuard lock(m_Lock);
  return m_UserFilters.size();
}

// --- content --------------------------------------------------------------------------------------------------

template <class Operation>
bool CParameterFilterManager::OnContent(const std::u16string& name, Operation operation) const {
  korvel::CLockGuard lock(m_Lock);
  CParameterFilter* filter = FindForContent(name);
  return filter != nullptr && operation(*filter);
}

bool CParameterFilterManager::HasStructuredParameter(const std::u16string& name, WORD index) const {
  return OnContent(name, [&](CParameterFilter& f) { return f.IsStructuredIndex(index); });
}

bool CParameterFilterManager::HasParameter(const std::u16string& name, WORD index, BYTE subIndex) const {
  return OnContent(name, [&](CParameterFilter& f) { return f.IsVisibleParameter(index, subIndex); });
}

bool CParameterFilterManager::AddParameter(const std::u16string& name, const std::u16string& uniqueId, WORD index,
                                           BYTE subIndex) {
  return OnContent(name, [&](CParameterFilter& f) { return f.AddVisibleParameter(uniqueId, index, subIndex); });
}

bool CParameterFilterManager::AddStructuredParameter(const std::u16string& name, const std::u16string& uniqueId,
                                                     WORD index) {
  return OnContent(name, [&](CParameterFilter& f) { return f.AddStructuredParameter(uniqueId, index); });
}

bool CParameterFilterManager::RemoveParameter(const std::u16string& name, const std::u16string& uniqueId, WORD index,
                                              BYTE subIndex) {
  return OnContent(name, [&](CParameterFilter& f) { return f.RemoveVisibleParameter(uniqueId, index, subIndex); });
}

bool CParameterFilterManager::RemoveStructuredParameter(const std::u16string& name, WORD index) {
  return OnContent(name, [&](CParameterFilter& f) { return f.RemoveStructuredParameter(index); });
}

bool CParameterFilterManager::ClearFilter(const std::u16string& name) {
  return OnContent(name, [](CParameterFilter& f) {
    f.Clear();
    return true;
  });
}

// --- predefined filters and persistence -------------------------------------------------------------------------

bool CParameterFilterManager::RebuildGroupFilters(const CParameterGroups& groups,
                                                  const CParameterDictionary& dictionary, CProgressDlg* progress) {
  const auto& list = groups.GetEntryList();
  FilterList rebuilt;
  Post(progress, WM_PROGRESS_RANGE, 0, static_cast<LPARAM>(list.size()));
  Post(progress, WM_PROGRESS_POS, 0, 0);
  WPARAM done = 0;
  for (const auto& group : list) {
    if (!group) continue;
    auto filter = std::make_unique<CParameterFilter>();
    if (progress != nullptr) {
      progress->SetStatusText(group->GetLabel());
      Post(progress, WM_PROGRESS_STATUS, 0, 0);
    }
    std::vector<std::u16string> ids;
    group->GetParameterUniqueIds(ids);
    for (const std::u16string& id : ids) {
      const CParameterEntryBase* entry = dictionary.FindEntryByUniqueId(id);
      if (entry == nullptr) continue;
      if (const CParameterEntry* plain = entry->AsParameterEntry()) {
        filter->AddVisibleParameter(plain->GetUniqueId(), plain->GetIndex(), plain->GetSubIndex());
      } else if (const CStructuredParameterEntry* structured = entry->AsStructuredEntry()) {
        AddStructured(*filter, *structured);
      }
    }
    if (!filter->PassesAll()) {
      filter->SetName(group->GetLabel());
      filter->SetDescription(group->GetDescription());
      rebuilt.push_back(std::move(filter));
    }
    Post(progress, WM_PROGRESS_POS, ++done, 0);
  }
  korvel::CLockGuard lock(m_Lock);
  m_PredefinedFilters = std::move(rebuilt);
  return true;
}

bool CParameterFilterManager::SaveFilters(CXmlReader* cursor) const {
  if (cursor == nullptr || !cursor->AddElement(u"ParameterFilters")) return true;
  korvel::CLockGuard lock(m_Lock);
  cursor->AddElementWithText(u"SelectedParameterFilter", m_sSelectedFilter);
  CXmlDocumentWriter writer;
  writer.AttachParser(cursor->GetDocument());
  bool written = true;
  for (const auto& filter : m_UserFilters) {
    if (!filter->WriteXml(writer)) written = false;
  }
  cursor->LeaveElement();
  return written;
}

bool CParameterFilterManager::LoadFilters(CXmlReader* cursor) {
  if (cursor == nullptr) return false;
  if (!cursor->GotoChild(u"ParameterFilters")) return true;
  CStdStr<WCHAR> selected;
  if (!cursor->ReadElementText(u"SelectedParameterFilter", 0, selected)) selected.clear();
  FilterList loaded;
  for (int i = 0;; ++i) {
    auto filter = std::make_unique<CParameterFilter>();
    if (!filter->ReadXml(*cursor, i)) break;
    loaded.push_back(std::move(filter));
  }
  cursor->GotoParent();
  korvel::CLockGuard lock(m_Lock);
  m_sSelectedFilter = selected;
  m_UserFilters = std::move(loaded);
  return true;
}

// --- filter files -----------------------------------------------------------------------------------------------

std::vector<BYTE> CParameterFilterManager::StoreFilterFile(const CParameterFilter& filter) {
  CParameterFilter copy = filter;
  return korvel::archive::StoreToBytes([&](CArchive& ar) {
    ar.WriteWideString(kFileVersion);
    copy.Serialize(ar);
  });
}

CParameterFilterManager::FileStatus CParameterFilterManager::LoadFilterFile(std::span<const BYTE> bytes,
                                                                            CParameterFilter& filter) {
  bool otherVersion = false;
  CParameterFilter read;
  const bool loaded = korvel::archive::LoadFromBytes(bytes, [&](CArchive& ar) {
    if (ar.ReadWideString() != kFileVersion) {
      otherVersion = true;
      return;
    }
    read.Serialize(ar);
  });
  if (!loaded) return FileStatus::kDamaged;
  if (otherVersion) return FileStatus::kOtherVersion;
  filter = read;
  return FileStatus::kLoaded;
}

bool CParameterFilterManager::SaveFilterFile(const std::u16string& path, const CParameterFilter& filter) {
  const std::vector<BYTE> bytes = StoreFilterFile(filter);
  const std::string target = korvel::text::Utf16ToUtf8(path);
  CDiskFile file;
  if (!file.CreateBeside(target)) return false;
  try {
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  } catch (const CFileException&) {
    file.Discard();
    return false;
  }
  return file.CommitOver(target);
}

CParameterFilterManager::FileStatus CParameterFilterManager::ReadFilterFile(const std::u16string& path,
                                                                            CParameterFilter& filter) {
  std::ifstream stream(korvel::text::Utf16ToUtf8(path), std::ios::binary);
  if (!stream) return FileStatus::kUnreadable;
  const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  if (stream.bad()) return FileStatus::kUnreadable;
  return LoadFilterFile(bytes, filter);
}
