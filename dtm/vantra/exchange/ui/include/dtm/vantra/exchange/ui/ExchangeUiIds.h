#pragma once
// Resource ids of the parameter exchange's dialogs (resources/dtmvantra/exchange_ui.rc). The control ids
// share their numbers with strings of the exchange's table, as the device DTM's resources have them.

// Dialogs.
#define IDD_EXCHANGE_COMMENT 9218
#define IDD_EXCHANGE_PROGRESS 9220

// Controls of the progress dialog.
#define IDC_EXCHANGE_PROCESS_TEXT 9219
#define IDC_EXCHANGE_FILE_TEXT 9220
#define IDC_EXCHANGE_PERCENT 9225
#define IDC_EXCHANGE_STOP 9226
#define IDC_EXCHANGE_PROGRESS 9227

// Controls of the comment dialog.
#define IDC_EXCHANGE_DESCRIPTION 9223
#define IDC_EXCHANGE_CREATED_BY 9228
