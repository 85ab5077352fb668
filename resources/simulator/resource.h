// Resource ids of the simulator program.
#pragma once
// Equals kAboutCommand; its low four bits are zero because OnSysCommand masks them off before
// comparing.
#define IDM_ABOUTBOX 0x0010
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_VANTRASIMULATOR_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_FILE 1000
#define IDC_PORT 1001
#define IDC_PRODUCT 1002
#define IDC_PICTURE 1003
#define IDC_STATUS 1004
#define IDC_VERSION 1055
#define IDC_LEGAL 1056
#define IDC_PRODUCT_LINK 1057
