#pragma once
// Shows an options page by choosing it in the dialog's page list, as the user does, and gives a driver of
// the page (the harness acts only on visible controls).
#include <gtest/gtest.h>

#include "frame/options/OptionsDialog.h"
#include "platform/uitest/harness.h"
#include "resource.h"

inline korvel::uitest::Driver ShowPage(CPlandekOptionsDlg& dialog, korvel::uitest::Driver& driver,
                                       CPlandekOptionsDlg::Page page) {
  CPageBase& shown = *dialog.GetPage(page);
  for (int index = 0; index < dialog.GetPageList().GetItemCount(); ++index) {
    if (dialog.GetPageList().GetItem(index)->value == reinterpret_cast<DWORD_PTR>(shown.GetSafeHwnd())) {
      driver.Select(IDC_PAGE_LIST, index);
    }
  }
  EXPECT_TRUE(shown.IsWindowVisible());
  return korvel::uitest::Driver(shown);
}
