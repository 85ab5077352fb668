#pragma once
// The scripted page's dialog and controls (startup_pages.rc).
#define IDD_SCRIPTED_PAGE 9500
#define IDC_SCRIPTED_EDIT1 9501
#define IDC_SCRIPTED_EDIT2 9502
#define IDC_SCRIPTED_EDIT3 9503
#define IDC_SCRIPTED_LABEL1 9511
#define IDC_SCRIPTED_LABEL2 9512
#define IDC_SCRIPTED_LABEL3 9513
