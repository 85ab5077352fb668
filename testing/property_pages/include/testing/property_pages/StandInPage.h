#pragma once
// A topic page of the properties view whose answers the test sets (available, applicable, may be left,
// applies, its window can be made) and whose calls it records as "<id>:<call>": Create, Place, Refresh,
// IsAvailable, IsApplicable, Show, CanLeave, Apply, Hide, Removed, Destroy, and "FunctionChanged <row>
// <changed>" and "RowSelected <row>" for what its grid reports. It carries an edit the view gives the focus
// back to after its deferred updates, a grid that reports to the page as an I/O grid does, and the help id
// 48, 1, 100 + id, 0.
#include <map>
#include <span>
#include <string>
#include <vector>

#include "dtm/vantra/views/properties/PropertiesManager.h"

namespace property_pages {

inline constexpr UINT kStandInEdit = 9601;
inline constexpr UINT kStandInGrid = 461;

struct StandInScript {
  bool available = true;
  bool applicable = true;
  bool canLeave = true;
  bool apply = true;
  bool create = true;
  // What the page answers its grid.
  LRESULT functionChangedAnswer = 0;
  LRESULT rowSelectedAnswer = 0;
};

class CStandInPage : public korvel::dtm_vantra::CPageBase {
 public:
  CStandInPage(int id, CWnd* host);
  ~CStandInPage() override;

  BOOL Create(UINT templateId, CWnd* parent) override;
  BOOL DestroyWindow() override;
  void SetPlacement(int left, int top, int right, int bottom) override;
  int GetPageId() override { return m_nId; }
  bool Refresh(bool full) override;
  bool IsApplicable() override;
  bool IsAvailable() override;
  bool Apply(bool keepShown) override;
  bool CanLeave() override;
  void OnRemovedFromTree() override;
  CWnd* GetRefocusControl() override { return &m_Edit; }

  // The grid's reports to its parent: a function chosen in `row` (posted) and a row clicked (sent, the
  // page's answer returned).
  void GridPostsFunctionChanged(int row, LPARAM changed);
  LRESULT GridSendsRowSelected(int row);

  StandInScript script;
  CEdit m_Edit;
  CStatic m_Grid;

 protected:
  BOOL OnInitDialog() override;
  void OnShowPage() override { Log("Show"); }
  void OnHidePage() override { Log("Hide"); }
  LRESULT OnIoFunctionChanged(int row, LPARAM changed) override;
  LRESULT OnIoRowSelected(int row) override;

 private:
  void Log(const std::string& call) const;
  int m_nId;
  bool m_bDestroyed = false;
};

// The view's table with a stand-in for every topic (the motor's real page when `realMotor`), the scripts the
// pages take when they are made, and the log they write to.
class StandInTable {
 public:
  explicit StandInTable(bool realMotor = false);
  std::span<const korvel::dtm_vantra::PropertyPageRow> Rows() const { return m_Rows; }
  // The script a page of that id takes when it is made from now on.
  static StandInScript& Script(int id);
  static void ResetScripts();
  static CStandInPage* Page(korvel::dtm_vantra::CPropertiesManager& view, int id);

 private:
  std::vector<korvel::dtm_vantra::PropertyPageRow> m_Rows;
};

void SetStandInLog(std::vector<std::string>* log);

}  // namespace property_pages
