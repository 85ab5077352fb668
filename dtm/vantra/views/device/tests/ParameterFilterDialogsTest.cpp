// The parameter list and the filter dialogs, headless and driven by control id: the column layout by
// role, header sorts with their arrows, the context menu, dragging out of the selection list and dropping
// into the definition list, and the definition dialog's filters (new, rename, delete, save and load), with
// pictures of both dialogs for review.
#include <QApplication>
#include <QStyle>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ViewsTestRig.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/parameters/ParameterGroups.h"
#include "dtm/vantra/views/device/ParameterFilterDialogs.h"
#include "dtm/vantra/views/device/ParameterFilterManager.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/ui/grid.h"
#include "platform/uitest/harness.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace fx = parameter_fixture;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace views_tests {
namespace {

constexpr char16_t kLevel[] = u"USR_Expert";

void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  const std::string folder = std::string(dir) + "/dtm-views";
  std::filesystem::create_directories(folder);
  korvel::uitest::GrabToPng(window, folder + "/" + name + ".png");
}

// The rows of a list as "index/sub name" lines, members indented below their structured row.
std::vector<std::string> Rows(CParameterListCtrl& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.GetRowCount(); ++i) {
    HGRIDROW row = list.GetRow(i);
    rows.push_back(Narrow(list.GetCellText(row, list.GetIndexColumn()) + u"/" +
                          list.GetCellText(row, list.GetSubIndexColumn()) + u" " + list.GetRowName(row)));
    for (int k = 0; k < list.GetRowCount(row); ++k) {
      HGRIDROW member = list.GetRow(k, row);
      rows.push_back("  " +
                     Narrow(list.GetCellText(member, list.GetSubIndexColumn()) + u" " + list.GetRowName(member)));
    }
  }
  return rows;
}

// The standard fixture visible at the level "USR_Expert" (Velocity and the plain P0003 are not), three
// predefined filters and the dialog on them.
class FilterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx::BuildStandard(dictionary, 4);
    for (const auto& top : dictionary.GetEntryList()) {
      if (CParameterEntry* plain = top->AsParameterEntry()) {
        if (plain->GetUniqueId() != u"Velocity" && plain->GetUniqueId() != u"P0003") plain->AddUserLevelId(kLevel);
      } else if (CStructuredParameterEntry* structured = top->AsStructuredEntry()) {
        for (const auto& member : structured->GetMembers()) member->AsParameterEntry()->AddUserLevelId(kLevel);
      }
    }
    for (const CParameterGroup& group :
         {Group(u"Motion", {u"Velocity", u"Mode"}), Group(u"Limits", {u"Limits"}), Group(u"Plain", {u"P0002"})}) {
      groups.AddGroupCopy(group);
    }
    ASSERT_TRUE(manager.RebuildGroupFilters(groups, dictionary, nullptr));
  }
  // Runs the definition dialog for `role` with `action`; the filter chosen last.
  std::u16string Run(const std::u16string& role, const std::function<void(Driver&)>& action,
                     const std::u16string& selection = u"") {
    CDefineParameterFilterDlg dialog;
    dialog_ = &dialog;
    dialog.SetContext(&dictionary, &manager, role, kLevel);
    dialog.SetSelection(selection);
    UiScript script;
    script.OnDialog([&](Driver& d) {
      action(d);
      d.Click(IDOK);
    });
    dialog.DoModal();
    dialog_ = nullptr;
    return dialog.GetSelection();
  }
  CDefineParameterFilterDlg& Dialog() { return *dialog_; }
  CComboBox& Filters(Driver& d) { return *static_cast<CComboBox*>(d.Control(IDC_FILTER_COMBO)); }
  std::vector<std::u16string> FilterItems(Driver& d) {
    std::vector<std::u16string> items;
    for (int i = 0; i < Filters(d).GetCount(); ++i) items.push_back(Filters(d).GetLBText(i));
    return items;
  }
  HGRIDROW SelectionRow(const std::u16string& name) {
    CParameterListCtrl& list = Dialog().GetSelectionList();
    for (int i = 0; i < list.GetRowCount(); ++i) {
      HGRIDROW row = list.GetRow(i);
      if (list.GetRowName(row) == name) return row;
      for (int k = 0; k < list.GetRowCount(row); ++k) {
        if (list.GetRowName(list.GetRow(k, row)) == name) return list.GetRow(k, row);
      }
    }
    return nullptr;
  }
  void Choose(const std::u16string& name) {
    HGRIDROW row = SelectionRow(name);
    ASSERT_NE(row, nullptr) << Narrow(name);
    korvel::ui::UserSelectGridRow(&Dialog().GetSelectionList(), row);
  }
  void NewFilter(Driver& d, UiScript& script, const std::u16string& name) {
    script.OnDialog([name](Driver& named) {
      named.Type(IDC_FILTER_NAME, name);
      named.Click(IDOK);
    });
    d.Click(IDC_FILTER_NEW);
  }

  CParameterDictionary dictionary;
  CParameterGroups groups;
  CParameterFilterManager manager;
  CDefineParameterFilterDlg* dialog_ = nullptr;
};

TEST_F(FilterDialogTest, TheColumnsFollowTheRoleAndTheHeadersSortWithTheirArrows) {
  const struct {
    const char16_t* role;
    bool developer;
  } roles[] = {{u"developer", true}, {u"Developer", false}, {u"operator", false}};
  for (const auto& r : roles) {
    SCOPED_TRACE(Narrow(r.role));
    Run(r.role, [&](Driver& d) {
      CParameterListCtrl& list = Dialog().GetSelectionList();
      EXPECT_EQ(list.IsDeveloperLayout(), r.developer);
      // The dialog as it opens, before the widths below are tried.
      GrabForReview(d.Window(), std::string("define_filters_") + Narrow(r.role));
      // Shares of the width less the scroll bar, never below what a column has.
      const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
      const int w = 2000 - bar;
      ASSERT_TRUE(list.UpdateColumnWidths(2000, 300));
      if (r.developer) {
        EXPECT_EQ(list.GetColumnTitle(0), u"Index");
        EXPECT_EQ(list.GetColumnTitle(1), u"SubIndex");
        EXPECT_EQ(list.GetColumnWidth(0), w * 25 / 100);
        EXPECT_EQ(list.GetColumnWidth(1), w * 10 / 100);
        EXPECT_EQ(list.GetColumnWidth(2), w * 65 / 100);
      } else {
        EXPECT_EQ(list.GetColumnTitle(0), u"Name");
        EXPECT_EQ(list.GetColumnWidth(0), w);
        EXPECT_EQ(list.GetColumnWidth(1), 0);
        EXPECT_EQ(list.GetColumnWidth(2), 0);
      }
      // A width of 0 leaves the widths as they are; a smaller width keeps the wider columns.
      EXPECT_FALSE(list.UpdateColumnWidths(0, 300));
      ASSERT_TRUE(list.UpdateColumnWidths(300, 300));
      EXPECT_EQ(list.GetColumnWidth(list.GetNameColumn()), r.developer ? w * 65 / 100 : w);
      EXPECT_EQ(list.GetSortArrow(0), 1);
    });
  }
}

TEST_F(FilterDialogTest, NameHeaderClicksAlternateAndAFillSortsAscendingAgain) {
  Run(u"developer", [&](Driver& d) {
    // The definition list shows "All Parameters": every parameter of the level.
    d.Select(IDC_FILTER_COMBO, 3);
    CParameterListCtrl& list = Dialog().GetDefinitionList();
    const int name = list.GetNameColumn();
    ASSERT_GT(list.GetRowCount(), 3);
    // The SubIndex header does not sort.
    korvel::ui::UserClickGridHeader(&list, list.GetSubIndexColumn());
    EXPECT_EQ(list.GetSortArrow(list.GetSubIndexColumn()), 0);
    EXPECT_EQ(list.GetSortArrow(list.GetIndexColumn()), 1);
    korvel::ui::UserClickGridHeader(&list, name);
    EXPECT_EQ(list.GetSortArrow(name), 1);
    EXPECT_EQ(list.GetSortArrow(list.GetIndexColumn()), 0);
    const std::u16string first = list.GetRowName(list.GetRow(0));
    EXPECT_EQ(first, u"Limits");
    korvel::ui::UserClickGridHeader(&list, name);
    EXPECT_EQ(list.GetSortArrow(name), -1);
    EXPECT_EQ(list.GetRowName(list.GetRow(list.GetRowCount() - 1)), first);
    // A fill sorts ascending again (the arrow stays as it was shown); the next click sorts descending.
    d.Select(IDC_FILTER_COMBO, 0);
    d.Select(IDC_FILTER_COMBO, 3);
    EXPECT_EQ(list.GetSortedColumn(), name);
    EXPECT_EQ(list.GetRowName(list.GetRow(0)), first);
    EXPECT_EQ(list.GetSortArrow(name), -1);
    korvel::ui::UserClickGridHeader(&list, name);
    EXPECT_EQ(list.GetSortArrow(name), -1);
    EXPECT_EQ(list.GetRowName(list.GetRow(list.GetRowCount() - 1)), first);
    // A Name sort orders the members below their structured row too (descending now).
    std::vector<std::string> rows = Rows(list);
    auto limits = std::find(rows.begin(), rows.end(), "0x2100/ Limits");
    ASSERT_TRUE(limits != rows.end() && limits + 2 < rows.end());
    EXPECT_EQ(*(limits + 1), "  0x02 Limits_Min");
    EXPECT_EQ(*(limits + 2), "  0x01 Limits_Max");
    // The first fill sorted by Index (the developer layout's first column), so its next click sorts
    // descending, the one after ascending.
    korvel::ui::UserClickGridHeader(&list, list.GetIndexColumn());
    EXPECT_EQ(list.GetSortArrow(list.GetIndexColumn()), -1);
    EXPECT_EQ(Rows(list).front().substr(0, 6), "0x3002");
    korvel::ui::UserClickGridHeader(&list, list.GetIndexColumn());
    EXPECT_EQ(list.GetSortArrow(list.GetIndexColumn()), 1);
    EXPECT_EQ(Rows(list).front().substr(0, 6), "0x2000");
  });
}

TEST_F(FilterDialogTest, TheContextMenuExpandsAndCollapsesEveryRow) {
  Run(u"operator", [&](Driver&) {
    CParameterListCtrl& list = Dialog().GetSelectionList();
    HGRIDROW limits = SelectionRow(u"Limits");
    ASSERT_NE(limits, nullptr);
    UiScript menu;
    menu.OnPopupMenu(ID_PARAMETER_LIST_EXPAND_ALL);
    list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.GetSafeHwnd()), MAKELPARAM(10, 10));
    EXPECT_TRUE(list.IsRowExpanded(limits));
    menu.OnPopupMenu(ID_PARAMETER_LIST_COLLAPSE_ALL);
    list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.GetSafeHwnd()), MAKELPARAM(10, 10));
    EXPECT_FALSE(list.IsRowExpanded(limits));
    EXPECT_EQ(menu.Pending(), 0u);
  });
}

TEST_F(FilterDialogTest, RowsAreDraggedOutOfTheSelectionListAndDroppedIntoTheDefinitionOnly) {
  manager.AddUserFilter(u"Mine", u"");
  Run(u"operator", [&](Driver& d) {
    d.Select(IDC_FILTER_COMBO, 3);
    ASSERT_EQ(Dialog().GetSelectedIndex(), 3);
    CParameterListCtrl& selection = Dialog().GetSelectionList();
    CParameterListCtrl& definition = Dialog().GetDefinitionList();
    EXPECT_TRUE(selection.CanStartDrag());
    EXPECT_FALSE(definition.CanStartDrag());
    Choose(u"Mode");
    const std::vector<BYTE> payload = selection.DragPayload();
    ASSERT_EQ(payload.size(), 4u);
    const UINT format = CParameterListCtrl::ClipboardFormat();
    EXPECT_FALSE(korvel::uitest::Drop(selection, format, payload, CPoint(5, 5)));
    EXPECT_TRUE(manager.GetFilter(u"Mine"));
    EXPECT_FALSE(manager.HasParameter(u"Mine", fx::kModeIndex, 0));
    EXPECT_TRUE(korvel::uitest::Drop(definition, format, payload, CPoint(5, 5)));
    EXPECT_TRUE(manager.HasParameter(u"Mine", fx::kModeIndex, 0));
    EXPECT_EQ(Rows(definition), (std::vector<std::string>{"0x2020/0x00 Mode"}));
    // A predefined filter takes nothing.
    d.Select(IDC_FILTER_COMBO, 0);
    EXPECT_FALSE(selection.CanStartDrag());
    EXPECT_FALSE(korvel::uitest::Drop(definition, format, payload, CPoint(5, 5)));
  });
}

TEST_F(FilterDialogTest, StructuredParametersAndTheirMembersAreAddedAsTheirRowsSay) {
  korvel::common::ScriptedMessagePresenter boxes;
  manager.AddUserFilter(u"Mine", u"");
  Run(u"developer", [&](Driver& d) {
    d.Select(IDC_FILTER_COMBO, 3);
    CParameterListCtrl& definition = Dialog().GetDefinitionList();
    // A member the filter lacks brings its structured row; a second member goes below it, in order.
    Choose(u"Limits_Min");
    d.Click(IDC_FILTER_ADD_PARAMETERS);
    EXPECT_EQ(Rows(definition), (std::vector<std::string>{"0x2100/ Limits", "  0x02 Limits_Min"}));
    Choose(u"Limits_Max");
    d.Click(IDC_FILTER_ADD_PARAMETERS);
    EXPECT_EQ(Rows(definition), (std::vector<std::string>{"0x2100/ Limits", "  0x01 Limits_Max", "  0x02 Limits_Min"}));
    EXPECT_TRUE(boxes.Requests().empty());
    // The whole structured parameter is there already: said once, nothing added.
    Choose(u"Limits");
    d.Click(IDC_FILTER_ADD_PARAMETERS);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, u"Parameter is already defined in filter.");
    EXPECT_EQ(Rows(definition).size(), 3u);
    // With one member removed, the structured row is replaced by the whole parameter.
    korvel::ui::UserSelectGridRow(&definition, definition.GetRow(0, definition.GetRow(0)));
    d.Click(IDC_FILTER_REMOVE_PARAMETER);
    EXPECT_FALSE(manager.HasParameter(u"Mine", fx::kLimitsIndex, 1));
    Choose(u"Limits");
    d.Click(IDC_FILTER_ADD_PARAMETERS);
    EXPECT_EQ(Rows(definition), (std::vector<std::string>{"0x2100/ Limits", "  0x01 Limits_Max", "  0x02 Limits_Min"}));
    EXPECT_TRUE(manager.HasParameter(u"Mine", fx::kLimitsIndex, 1));
    EXPECT_EQ(boxes.Requests().size(), 1u);
    // Nothing selected.
    korvel::ui::UserSelectGridRow(&Dialog().GetSelectionList(), nullptr);
    Dialog().GetSelectionList().SelectRow(nullptr);
    d.Click(IDC_FILTER_ADD_PARAMETERS);
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(boxes.Requests()[1].text, u"No item selected.");
    // The parameters the level does not see are not listed.
    EXPECT_EQ(SelectionRow(u"Velocity"), nullptr);
    EXPECT_EQ(SelectionRow(u"P0003"), nullptr);
    GrabForReview(d.Window(), "define_filters_user_filter");
  });
}

TEST_F(FilterDialogTest, AllParametersAndPredefinedFiltersLeaveNothingToEdit) {
  manager.AddUserFilter(u"Mine", u"");
  Run(u"operator", [&](Driver& d) {
    const int editing[] = {IDC_FILTER_DELETE,
                           IDC_FILTER_DELETE_ALL,
                           IDC_FILTER_SAVE,
                           IDC_FILTER_RENAME,
                           IDC_FILTER_ADD_PARAMETERS,
                           IDC_FILTER_REMOVE_PARAMETER,
                           IDC_FILTER_REMOVE_ALL_PARAMETERS};
    const struct {
      int item;
      bool editable;
      std::size_t rows;  // of the definition list
    } cases[] = {{4, false, 10}, {0, false, 1}, {3, true, 0}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.item);
      d.Select(IDC_FILTER_COMBO, c.item);
      for (int id : editing) EXPECT_EQ(d.Control(id)->IsWindowEnabled() != FALSE, c.editable) << id;
      EXPECT_TRUE(d.Control(IDC_FILTER_NEW)->IsWindowEnabled());
      EXPECT_TRUE(d.Control(IDC_FILTER_LOAD)->IsWindowEnabled());
      EXPECT_EQ(d.Text(IDC_FILTER_STATUS),
                c.editable ? u"" : u"Filter is predefined by system. It can not be deleted.");
      EXPECT_EQ(Rows(Dialog().GetDefinitionList()).size(), c.rows);
    }
    // "All Parameters": every parameter of the level, and the dictionary admits them all.
    d.Select(IDC_FILTER_COMBO, 4);
    EXPECT_TRUE(dictionary.GetFilter().PassesAll());
    d.Select(IDC_FILTER_COMBO, 1);
    EXPECT_FALSE(dictionary.GetFilter().PassesAll());
    EXPECT_TRUE(dictionary.GetFilter().IsStructuredIndex(fx::kLimitsIndex));
  });
  // The dictionary keeps the filter shown last.
  EXPECT_TRUE(dictionary.GetFilter().IsStructuredIndex(fx::kLimitsIndex));
}

TEST_F(FilterDialogTest, NewRenameAndDeleteWorkOnUserFiltersOnly) {
  korvel::common::ScriptedMessagePresenter boxes;
  const std::u16string chosen = Run(u"operator", [&](Driver& d) {
    UiScript script;
    // Three predefined filters and "All Parameters": the proposed name counts five.
    script.OnDialog([&](Driver& named) {
      EXPECT_EQ(named.Text(IDC_FILTER_NAME), u"NewFilter_5");
      EXPECT_EQ(named.Text(IDC_FILTER_DESCRIPTION), u"No description available");
      EXPECT_EQ(named.Window().GetWindowText(), u"New Parameter Filter");
      GrabForReview(named.Window(), "new_filter");
      named.Click(IDOK);
    });
    d.Click(IDC_FILTER_NEW);
    EXPECT_EQ(Filters(d).GetLBText(Filters(d).GetCurSel()), u"NewFilter_5");
    NewFilter(d, script, u"Second");
    EXPECT_EQ(FilterItems(d), (std::vector<std::u16string>{u"Motion", u"Limits", u"Plain", u"NewFilter_5", u"Second",
                                                           u"All Parameters"}));
    // Taken and reserved names are refused and the name dialog stays open.
    for (const char16_t* taken : {u"Second", u"limits", u"all parameters"}) {
      script.OnDialog([&](Driver& named) {
        named.Type(IDC_FILTER_NAME, taken);
        named.Click(IDOK);
        EXPECT_TRUE(named.Window().IsWindowVisible()) << Narrow(taken);
        named.Click(IDCANCEL);
      });
      d.Click(IDC_FILTER_NEW);
    }
    ASSERT_EQ(boxes.Requests().size(), 3u);
    EXPECT_EQ(boxes.Requests()[0].text, u"Name already used!");
    // Renaming to the unchanged name passes; to another user filter's name it is refused.
    d.Select(IDC_FILTER_COMBO, 3);
    script.OnDialog([&](Driver& named) {
      EXPECT_EQ(named.Window().GetWindowText(), u"Rename Parameter Filter");
      named.Type(IDC_FILTER_DESCRIPTION, u"kept name");
      named.Click(IDOK);
    });
    d.Click(IDC_FILTER_RENAME);
    CParameterFilter renamed;
    ASSERT_TRUE(manager.GetFilter(u"NewFilter_5", &renamed));
    EXPECT_EQ(renamed.GetDescription(), u"kept name");
    script.OnDialog([&](Driver& named) {
      named.Type(IDC_FILTER_NAME, u"Second");
      named.Click(IDOK);
      named.Click(IDCANCEL);
    });
    d.Click(IDC_FILTER_RENAME);
    EXPECT_EQ(boxes.Requests().size(), 4u);
    // Deleting the last user filter selects the next item, "All Parameters".
    d.Select(IDC_FILTER_COMBO, 4);
    d.Click(IDC_FILTER_DELETE);
    EXPECT_EQ(Filters(d).GetLBText(Filters(d).GetCurSel()), u"All Parameters");
    EXPECT_FALSE(d.Control(IDC_FILTER_DELETE)->IsWindowEnabled());
    d.Select(IDC_FILTER_COMBO, 3);
    EXPECT_EQ(script.Pending(), 0u);
  });
  EXPECT_EQ(chosen, u"NewFilter_5");
  EXPECT_EQ(manager.GetUserCount(), 1u);
}

TEST_F(FilterDialogTest, AFilterSavedToAFileLoadsBackAsAUserFilter) {
  korvel::testing::TempFolder folder;
  korvel::common::ScriptedMessagePresenter boxes;
  manager.AddUserFilter(u"Saved", u"to a file");
  manager.AddStructuredParameter(u"Saved", u"Limits", fx::kLimitsIndex);
  manager.AddParameter(u"Saved", u"Limits_Max", fx::kLimitsIndex, 1);
  manager.AddParameter(u"Saved", u"Mode", fx::kModeIndex, 0);
  const std::string path = folder.File("saved.obf");
  Run(u"operator", [&](Driver& d) {
    UiScript script;
    d.Select(IDC_FILTER_COMBO, 3);
    script.OnFileDialog({Wide(path)}, [](const korvel::ui::FileDialogRequest& request) {
      EXPECT_FALSE(request.open);
      EXPECT_EQ(request.defaultExtension, u"obf");
      ASSERT_EQ(request.filters.size(), 1u);
      EXPECT_EQ(request.filters[0].description, u"Parameter Filter Files (*.obf)");
    });
    d.Click(IDC_FILTER_SAVE);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, u"Parameter filter saved.");
    // Loaded back while the name is taken: the manager says so and adds nothing.
    script.OnFileDialog({Wide(path)});
    d.Click(IDC_FILTER_LOAD);
    ASSERT_EQ(boxes.Requests().size(), 2u);
    EXPECT_EQ(boxes.Requests()[1].text, u"Filter name already existed!");
    d.Click(IDC_FILTER_DELETE);
    script.OnFileDialog({Wide(path)});
    d.Click(IDC_FILTER_LOAD);
    EXPECT_EQ(FilterItems(d).back(), u"All Parameters");
    EXPECT_EQ(Filters(d).GetLBText(Filters(d).GetCurSel()), u"Saved");
    EXPECT_EQ(Rows(Dialog().GetDefinitionList()),
              (std::vector<std::string>{"0x2100/ Limits", "  0x01 Limits_Max", "0x2020/0x00 Mode"}));
    // Save is not offered for predefined filters; a cancelled dialog does nothing.
    script.OnFileDialog({});
    d.Click(IDC_FILTER_LOAD);
    EXPECT_EQ(boxes.Requests().size(), 2u);
  });
  EXPECT_TRUE(manager.HasParameter(u"Saved", fx::kModeIndex, 0));
}

TEST_F(FilterDialogTest, AFailedSaveKeepsTheEarlierFileAndDamagedOrOldFilesAreRefused) {
  korvel::testing::TempFolder folder;
  korvel::common::ScriptedMessagePresenter boxes;
  manager.AddUserFilter(u"Mine", u"");
  // A name that leaves no room for the temporary file beside it.
  const std::string tooLong = folder.File(std::string(251, 'n'));
  { std::ofstream(tooLong) << "earlier"; }
  Run(u"operator", [&](Driver& d) {
    UiScript script;
    d.Select(IDC_FILTER_COMBO, 3);
    script.OnFileDialog({Wide(tooLong)});
    d.Click(IDC_FILTER_SAVE);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text.substr(0, 40), u"The parameter filter could not be saved.");
    EXPECT_EQ(boxes.Requests()[0].Icon(), korvel::common::MB_ICONHAND);
    const struct {
      const char* file;
      const char16_t* text;
    } files[] = {{"other_version.obf", u"Filters can not be loaded.\nOld file version."},
                 {"cut_after_6.obf", u"Filters can not be loaded."},
                 {"huge_count.obf", u"Filters can not be loaded."}};
    for (const auto& f : files) {
      script.OnFileDialog({Wide(std::string(FILTER_FILES) + "/" + f.file)});
      d.Click(IDC_FILTER_LOAD);
      EXPECT_EQ(boxes.Requests().back().text, f.text) << f.file;
    }
    EXPECT_EQ(manager.GetUserCount(), 1u);
  });
  std::ifstream earlier(tooLong);
  std::string content;
  std::getline(earlier, content);
  EXPECT_EQ(content, "earlier");
}

}  // namespace
}  // namespace views_tests
