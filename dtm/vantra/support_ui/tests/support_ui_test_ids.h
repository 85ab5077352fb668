#pragma once
// Dialogs of the support user-interface tests.
#define IDD_HELP_TEST 2001
#define IDC_MAPPED_EDIT 2002
#define IDC_HELP_COMBO 2003
#define IDC_HELP_PUSH 2004
#define IDC_PLAIN_EDIT 2005
#define IDD_HELP_PAGE 2010
#define IDC_PAGE_EDIT 2011
#define IDC_TEST_GRID 2020
#define IDB_RED_PICTURE 3001
#define IDB_BLUE_PICTURE 3002
