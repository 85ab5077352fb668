#pragma once
// The model behind the search dialogs, free of any window: which settings are tried in which order,
// which rows the dialog shows for a candidate, how much shorter it gets, and the text of the result
// message.
#include <array>
#include <cstdint>

#include "comm/virtual_search/CommunicationSetting.h"
#include "comm/virtual_search/SearchManagerAccess.h"

// Which naming levels the caller left open. A level is searched when its name is empty or any level
// above it is searched.
struct CSearchLevels {
  bool device = true;
  bool protocolStack = true;
  bool interfaceName = true;
  bool port = true;

  static CSearchLevels FromNames(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                                 const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port);
  // Baud rate and time-out always, plus one row per searched level.
  int ShownRows() const;
};

inline constexpr int kSearchRowCount = 6;
// Pixels the dialog loses for every row it does not show.
inline constexpr int kSearchRowPixels = 15;

struct CSearchRow {
  CStdStr<WCHAR> label;  // empty: the row is hidden
  CStdStr<WCHAR> value;
};
using CSearchRows = std::array<CSearchRow, kSearchRowCount>;

// The rows shown for `candidate` (null: every value empty): the searched levels first, then "Baudrate"
// and "Timeout", the rest hidden.
CSearchRows CandidateRows(const CSearchLevels& levels, const CCommunicationSetting* candidate);
// How many pixels shorter the dialog becomes (0 when all six rows are shown).
int FitLayoutShrink(const CSearchLevels& levels);

// Moves the first entry equal to `name` (letter case ignored) to the front; the others keep their order.
// Nothing moves for an empty `name` when no entry is empty either.
void MoveToFront(korvel::comm::NameList& names, const CStdStr<WCHAR>& name);
// The current baud rate first when the list holds it, then the others from the highest to the lowest
// (equal values keep their order); 0 is not a rate to try first and ends up behind all others.
void OrderBaudrates(korvel::comm::BaudrateList& rates, std::uint32_t current);

// Clears `list` and fills it with every combination the manager reports, depth first, the current
// setting's names first at each level. A level whose list cannot be read adds nothing.
void BuildCandidateList(CSearchManagerAccess& manager, const CCommunicationSetting* current,
                        CCommunicationSettingList& list);
// The range of the whole-range progress bar: one step per candidate, 127 for a "CANopen" one.
std::uint32_t WholeRangeSteps(const CCommunicationSettingList& list);

// Reads the five names and the stack settings of an open handle; null when the handle is 0 or a read
// fails.
std::unique_ptr<CCommunicationSetting> ReadHandleSetting(CSearchManagerAccess* manager, std::uint32_t handle);

// Texts of the result message, from the library's string table.
struct CSearchResultTexts {
  CStdStr<WCHAR> found;
  CStdStr<WCHAR> notFound;
  CStdStr<WCHAR> device;
  CStdStr<WCHAR> protocol;
  CStdStr<WCHAR> interfaceName;
  CStdStr<WCHAR> port;
  CStdStr<WCHAR> baudrate;
  CStdStr<WCHAR> timeout;
  // The English texts the resources hold, for a module without them.
  static CSearchResultTexts Defaults();
};

CStdStr<WCHAR> SearchResultMessage(const CSearchResultTexts& texts, const CSearchLevels& levels, bool found,
                                   const CCommunicationSetting* setting);

// Search modes: whether the dialog is seen and whether the result is told.
bool SearchModeVisible(std::uint32_t mode);
bool SearchModeTellsResult(std::uint32_t mode);
