/*
 * Fills in file times, the list of supported baud rates and comment lines held in memory. A file's
 * date and time of day arrive through separate setters, which share one helper that replaces one
 * half of the stored time and keeps the other. The two halves can therefore be set in either
 * order.
 */
#include "dtm/vantra/exchange/DeviceFileSections.h"

#include <algorithm>

using korvel::exchange::TimeValue;

namespace {

enum class Take { Date, Time };

// `stored` takes the date or the time of day of `time`; unchanged when either cannot be broken into
// local fields or the combination is no valid local time.
void Combine(TimeValue& stored, const TimeValue* time, Take take) {
  if (time == nullptr) return;
  std::tm mine{};
  std::tm theirs{};
  if (!korvel::exchange::ToLocalFields(stored, mine) || !korvel::exchange::ToLocalFields(*time, theirs)) return;
  if (take == Take::Date) {
    mine.tm_year = theirs.tm_year;
    mine.tm_mon = theirs.tm_mon;
    mine.tm_mday = theirs.tm_mday;
  } else {
    mine.tm_hour = theirs.tm_hour;
    mine.tm_min = theirs.tm_min;
    // Seconds are dropped with a new time of day: 09:10:11 given 14:35:20 becomes 14:35:00. A new
    // date keeps the stored seconds.
    mine.tm_sec = 0;
  }
  // tm_mon counts from 0 and tm_year from 1900, so 70 refuses years before 1970.
  if (mine.tm_hour < 0 || mine.tm_hour > 23 || mine.tm_min < 0 || mine.tm_min > 59 || mine.tm_mon < 0 ||
      mine.tm_mon > 11 || mine.tm_mday < 1 || mine.tm_mday > 31 || mine.tm_year < 70) {
    return;
  }
  TimeValue combined = 0;
  if (korvel::exchange::FromLocalFields(mine, combined)) stored = combined;
}

CStdStr<WCHAR> Trimmed(const CStdStr<WCHAR>& text) {
  auto blank = [](WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  std::size_t first = 0;
  // A text of blanks only moves first up to last, so the second loop does not run and the result
  // is empty.
  std::size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return CStdStr<WCHAR>(text.substr(first, last - first));
}

}  // namespace

// Members initialise in the order the class declares them, so CreationTime must be declared before
// ModificationTime for this copy.
CFileInfo::CFileInfo()
    : EDSVersion(u"0.0"), CreationTime(korvel::exchange::CurrentTime()), ModificationTime(CreationTime) {}

void CFileInfo::SetCreationTime(const TimeValue* time) { Combine(CreationTime, time, Take::Time); }
void CFileInfo::SetModificationTime(const TimeValue* time) { Combine(ModificationTime, time, Take::Time); }
void CFileInfo::SetCreationDate(const TimeValue* time) { Combine(CreationTime, time, Take::Date); }
void CFileInfo::SetModificationDate(const TimeValue* time) { Combine(ModificationTime, time, Take::Date); }

void CDeviceInfo::SetBaudrate(std::int32_t rate, bool supported) {
  if (supported) {
    Baudrates.push_back(std::make_unique<CCanBaudrate>(rate));
    return;
  }
  auto found = std::find_if(Baudrates.begin(), Baudrates.end(), [rate](const auto& b) { return b->Baudrate == rate; });
  // Withdrawing a rate that is not listed changes nothing.
  if (found != Baudrates.end()) Baudrates.erase(found);
}

bool CDeviceInfo::IsBaudrateSupported(std::int32_t rate) const {
  return std::any_of(Baudrates.begin(), Baudrates.end(), [rate](const auto& b) { return b->Baudrate == rate; });
}

// An index past the end gives the same empty text as an empty line.
CStdStr<WCHAR> CComments::GetLine(std::uint16_t index) const {
  return index < m_lines.size() ? m_lines[index] : CStdStr<WCHAR>();
}

// The first matching line wins; without a match `out` keeps its old content.
bool CComments::FindLine(const CStdStr<WCHAR>& search, bool rest, CStdStr<WCHAR>& out) const {
  for (const CStdStr<WCHAR>& line : m_lines) {
    if (line.Find(search.c_str()) < 0) continue;
    out = Trimmed(rest ? CStdStr<WCHAR>(line.substr(std::min(search.size(), line.size()))) : line);
    return true;
  }
  return false;
}

void CEddFileInfo::Reset() {
  FileCreator.clear();
  FileName.clear();
  CreationTime = korvel::exchange::CurrentTime();
}

void CEddFileInfo::SetCreationDate(const TimeValue* time) { Combine(CreationTime, time, Take::Date); }
