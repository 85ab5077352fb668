#pragma once
// The parameter filters of one device DTM and the name of the selected filter. Predefined filters (one per
// parameter group of the device description, rebuilt by each application adjustment) come first, then the
// user's filters, then the pseudo filter "All Parameters" that stands for no filter; every name of a list
// shown to the user follows that order (the combined index). Lookups by name ignore case; only the
// duplicate test of a new user filter compares exactly, so names differing in case alone are allowed and
// the first of them in search order is the one reached by name.
//
// User filters travel in the DTM's configuration document ("ParameterFilters") and in "*.obf" files (the
// archive format: the version tag, then the filter's archive form). Every operation takes the manager's
// lock: the adjustment's worker rebuilds the predefined filters while the parameter dictionary's clients
// and the filter dialog ask for them on the user-interface thread.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/parameters/ParameterFilter.h"
#include "platform/text/wintypes.h"

class CParameterDictionary;
class CParameterGroups;
class CProgressDlg;
class CXmlReader;

class CParameterFilterManager {
 public:
  // The first field of a filter file.
  static constexpr char16_t kFileVersion[] = u"ParameterFilter_FileVersion_1";
  // How reading a filter file went.
  enum class FileStatus { kLoaded, kOtherVersion, kDamaged, kUnreadable };

  CParameterFilterManager() = default;
  virtual ~CParameterFilterManager();
  CParameterFilterManager(const CParameterFilterManager&) = delete;
  CParameterFilterManager& operator=(const CParameterFilterManager&) = delete;

  // The pseudo filter's name (string 176).
  static std::u16string AllParametersName();

  // --- lookup and selection ------------------------------------------------------------------------------------
  // False for "All Parameters"; else the first filter of the name (predefined ones first) copied into
  // `copy` when given.
  bool GetFilter(const std::u16string& name, CParameterFilter* copy = nullptr) const;
  // The selection becomes the name (its case kept) when a filter has it; else it is emptied (false).
  bool SelectFilter(const std::u16string& name);
  bool GetSelectedFilter(std::u16string& name) const;
  // True for "All Parameters" and the name of any predefined filter.
  bool IsPredefinedFilter(const std::u16string& name) const;
  // The predefined names, then the user names ("All Parameters" not included); false without a list.
  bool GetFilterNames(std::vector<std::u16string>* names) const;
  // The combined index of the first filter of the name; the index of "All Parameters" (P + U) for none.
  int GetFilterIndex(const std::u16string& name) const;
  // The name at a combined index; "All Parameters" for a negative index or one beyond the user filters.
  std::u16string GetFilterNameAt(int index) const;
  // The filter as an XML document; false when no filter has the name.
  bool GetFilterXml(const std::u16string& name, std::u16string& xml) const;

  // --- user filters --------------------------------------------------------------------------------------------
  // True when a user filter has exactly this name; with `showMessage` the user is told so.
  bool UserFilterExists(const std::u16string& name, bool showMessage) const;
  // Appends an empty user filter / a copy, unless a user filter has the name (the user is told); true when
  // appended.
  bool AddUserFilter(const std::u16string& name, const std::u16string& description);
  bool AddUserFilterCopy(const CParameterFilter& filter);
  // The first user filter of the old name gets the new name and description; false when none has it.
  bool RenameUserFilter(const std::u16string& oldName, const std::u16string& newName,
                        const std::u16string& description);
  bool DeleteUserFilter(const std::u16string& name);
  bool DeleteAllUserFilters();
  std::size_t GetPredefinedCount() const;
  std::size_t GetUserCount() const;

  // --- the content of a filter by name (user filters searched first) ---------------------------------------------
  bool HasStructuredParameter(const std::u16string& name, WORD index) const;
  bool HasParameter(const std::u16string& name, WORD index, BYTE subIndex) const;
  bool AddParameter(const std::u16string& name, const std::u16string& uniqueId, WORD index, BYTE subIndex);
  bool AddStructuredParameter(const std::u16string& name, const std::u16string& uniqueId, WORD index);
  bool RemoveParameter(const std::u16string& name, const std::u16string& uniqueId, WORD index, BYTE subIndex);
  bool RemoveStructuredParameter(const std::u16string& name, WORD index);
  bool ClearFilter(const std::u16string& name);

  // --- predefined filters and persistence ----------------------------------------------------------------------
  // One filter per group that lists an entry of the dictionary, named by the group's label; the progress
  // dialog (when given) hears of each group through posted messages 1126 to 1128. Always true.
  bool RebuildGroupFilters(const CParameterGroups& groups, const CParameterDictionary& dictionary,
                           CProgressDlg* progress);
  // "ParameterFilters" below the cursor: the selection, then every user filter in its XML form.
  bool SaveFilters(CXmlReader* cursor) const;
  // Replaces the user filters and the selection by those of "ParameterFilters" (nothing changes without the
  // element); stops at the first filter element that cannot be read. False only without a cursor.
  bool LoadFilters(CXmlReader* cursor);

  // --- filter files ----------------------------------------------------------------------------------------------
  static std::vector<BYTE> StoreFilterFile(const CParameterFilter& filter);
  // Reads a file's bytes into `filter` (rebuilt from them); another version tag reads nothing more, and a
  // damaged file (cut short, counts the bytes cannot hold) leaves `filter` as it was.
  static FileStatus LoadFilterFile(std::span<const BYTE> bytes, CParameterFilter& filter);
  // Writes the file through a temporary file beside it, renamed over the target when complete: a failed
  // save leaves an earlier file as it was. False when anything failed.
  static bool SaveFilterFile(const std::u16string& path, const CParameterFilter& filter);
  // Reads a whole file; kUnreadable when it cannot be opened or read.
  static FileStatus ReadFilterFile(const std::u16string& path, CParameterFilter& filter);

 private:
  using FilterList = std::vector<std::unique_ptr<CParameterFilter>>;
  // The first filter of the name in the list (ignoring case); null when none.
  static CParameterFilter* Find(const FilterList& list, const std::u16string& name);
  // The filter the content operations act on: user filters first, then predefined ones.
  CParameterFilter* FindForContent(const std::u16string& name) const KORVEL_REQUIRES(m_Lock);
  const CParameterFilter* FindForLookup(const std::u16string& name) const KORVEL_REQUIRES(m_Lock);
  bool HasUserFilterNamed(const std::u16string& name) const KORVEL_REQUIRES(m_Lock);
  template <class Operation>
  bool OnContent(const std::u16string& name, Operation operation) const;

  mutable korvel::CMutex m_Lock;
  FilterList m_UserFilters KORVEL_GUARDED_BY(m_Lock);
  FilterList m_PredefinedFilters KORVEL_GUARDED_BY(m_Lock);
  std::u16string m_sSelectedFilter KORVEL_GUARDED_BY(m_Lock);
};
