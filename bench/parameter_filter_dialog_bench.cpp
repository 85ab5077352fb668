// Opening the parameter filter definition dialog over a dictionary of 2,000 entries, 400 of them structured
// with three members each: the selection list filled, sorted by index, and a user filter of 300 entries
// applied to the definition list, the dialog ended as soon as it shows. Baseline in the same run: a plain
// tree grid of the layer in a window of its own, filled with the same 2,000 rows of three texts. The fastest of several
// runs counts for each (the one that other work on the machine disturbed least); the ratio is printed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/StructuredParameterEntry.h"
#include "dtm/vantra/views/device/ParameterFilterDialogs.h"
#include "dtm/vantra/views/device/ParameterFilterManager.h"
#include "platform/ui/dialog.h"
#include "platform/ui/grid.h"
#include "platform/uitest/harness.h"
#include "testing/parameter_fixture/ParameterFixture.h"
#include "testing/support/TempFolder.h"

namespace fx = parameter_fixture;

namespace {

constexpr int kEntries = 2000;
constexpr int kStructured = 400;
constexpr int kMembers = 3;
constexpr int kFilterEntries = 300;
constexpr int kRuns = 7;
constexpr char16_t kLevel[] = u"UL_Bench";
constexpr char16_t kFilter[] = u"Bench";

std::u16string Numbered(const char16_t* prefix, int n) {
  const std::string digits = std::to_string(n);
  return prefix + std::u16string(digits.begin(), digits.end());
}

// Plain entries at 0x3000 + n, structured ones at 0x5000 + n with members 1 to 3, in index order mixed: every
// fifth entry is structured. Every entry and member is visible at the bench's level.
void BuildDictionary(CParameterDictionary& dictionary) {
  const CParameterSimpleDataType type = fx::Simple(u"UINT");
  int plain = 0;
  int structured = 0;
  for (int n = 0; n < kEntries; ++n) {
    if (n % (kEntries / kStructured) == 0 && structured < kStructured) {
      CStructuredParameterEntry entry;
      const auto index = static_cast<std::uint16_t>(0x5000 + structured);
      entry.Set(Numbered(u"S", structured), index, fx::Label(Numbered(u"Structured ", structured)));
      for (int m = 1; m <= kMembers; ++m) {
        CParameterEntry member = fx::Plain(Numbered(u"S", structured) + u"_" + Numbered(u"", m), index,
                                           static_cast<std::uint8_t>(m), type, u"0");
        member.AddUserLevelId(kLevel);
        entry.AddMemberCopy(&member);
      }
      dictionary.AddEntryCopy(&entry);
      ++structured;
    } else {
      CParameterEntry entry =
          fx::Plain(Numbered(u"P", plain), static_cast<std::uint16_t>(0x3000 + plain), 0, type, u"0");
      entry.AddUserLevelId(kLevel);
      dictionary.AddEntryCopy(&entry);
      ++plain;
    }
  }
  dictionary.ResolveReferences();
}

// The user filter: 300 entries spread over the dictionary, structured ones whole.
void BuildFilter(CParameterFilterManager& manager, CParameterDictionary& dictionary) {
  manager.AddUserFilter(kFilter, u"");
  const std::size_t step = dictionary.GetEntryList().size() / kFilterEntries;
  std::size_t n = 0;
  int added = 0;
  for (const auto& entry : dictionary.GetEntryList()) {
    if (n++ % step != 0 || added == kFilterEntries) continue;
    ++added;
    if (const CParameterEntry* plain = entry->AsParameterEntry()) {
      manager.AddParameter(kFilter, plain->GetUniqueId(), plain->GetIndex(), plain->GetSubIndex());
    } else if (const CStructuredParameterEntry* structured = entry->AsStructuredEntry()) {
      manager.AddStructuredParameter(kFilter, structured->GetUniqueId(), structured->GetIndex());
    }
  }
}

template <class Body>
double Fastest(Body&& body) {
  double fastest = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (fastest == 0 || seconds < fastest) fastest = seconds;
  }
  return fastest;
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  korvel::testing::TempFolder temp;
  setenv("KORVEL_REGISTRY_DIR", (temp.Path() + "/registry").c_str(), 1);
  std::filesystem::create_directories(temp.Path() + "/runtime");
  std::filesystem::permissions(temp.Path() + "/runtime", std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (temp.Path() + "/runtime").c_str(), 1);
  korvel::uitest::EnsureApplication();
  CParameterListCtrl::RegisterTemplateClass();

  CParameterDictionary dictionary;
  BuildDictionary(dictionary);
  CParameterFilterManager manager;
  BuildFilter(manager, dictionary);

  // The dialog ends as soon as it shows: what is timed is its opening.
  int rows = 0;
  int defined = 0;
  korvel::ui::SetModalHook([&](CWnd& window) {
    auto* dialog = dynamic_cast<CDefineParameterFilterDlg*>(&window);
    if (dialog == nullptr) return;
    rows = dialog->GetSelectionList().GetRowCount();
    defined = dialog->GetDefinitionList().GetRowCount();
    dialog->EndDialog(IDOK);
  });
  const double dialogSeconds = Fastest([&] {
    CDefineParameterFilterDlg dialog;
    dialog.SetContext(&dictionary, &manager, u"developer", kLevel);
    dialog.SetSelection(kFilter);
    dialog.DoModal();
  });
  korvel::ui::SetModalHook(nullptr);
  if (rows != kEntries || defined != kFilterEntries) {
    std::fprintf(stderr, "the lists hold %d and %d rows, not %d and %d\n", rows, defined, kEntries, kFilterEntries);
    return 1;
  }

  // Baseline: a plain tree grid with the same rows of text.
  std::vector<std::u16string> indexes;
  std::vector<std::u16string> names;
  for (const auto& entry : dictionary.GetEntryList()) {
    char index[8];
    std::snprintf(index, sizeof index, "0x%04X", entry->GetIndex());
    indexes.emplace_back(index, index + 6);
    names.push_back(entry->GetUniqueId());
  }
  int filled = 0;
  const double gridSeconds = Fastest([&] {
    CWnd host;
    host.Create(nullptr, u"grid host", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0);
    korvel::ui::GridWnd grid;
    grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &host, 1,
                korvel::ui::kGridTree | korvel::ui::kGridMultiSelect);
    grid.SetColumns({{u"Index", 150, 0, true}, {u"SubIndex", 60, 0, true}, {u"Name", 390, 0, true}});
    for (std::size_t n = 0; n < indexes.size(); ++n) {
      HGRIDROW row = grid.InsertRow();
      grid.SetCellText(row, 0, indexes[n]);
      grid.SetCellText(row, 1, u"0x00");
      grid.SetCellText(row, 2, names[n]);
    }
    filled = grid.GetRowCount();
    grid.DestroyWindow();
    host.DestroyWindow();
  });
  if (filled != kEntries) {
    std::fprintf(stderr, "the plain grid holds %d rows, not %d\n", filled, kEntries);
    return 1;
  }

  std::printf(
      "Filter dialog opened over %d entries (%d structured with %d members; filled, sorted by index, a user "
      "filter of %d entries applied): %.1f ms; a plain tree grid filled with the same %d rows: %.1f ms; ratio "
      "%.1f (fastest of %d runs each)\n",
      kEntries, kStructured, kMembers, kFilterEntries, dialogSeconds * 1e3, kEntries, gridSeconds * 1e3,
      dialogSeconds / gridSeconds, kRuns);
  return 0;
}
