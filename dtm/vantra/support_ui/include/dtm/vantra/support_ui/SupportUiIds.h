#pragma once
// Resource ids of the device DTM's support dialogs, strings and icons (resources/support_ui.rc); the help
// button, the help menu's text and its icon are the FDT library's (fdt/ui, resources/fdt.rc).

// Dialogs.
#define IDD_SHOW_FILE_CONTENT 1048
#define IDD_PROGRESS 1049
#define IDD_SHOW_HTML_FILE_CONTENT 1063

// Controls.
#define IDC_PROGRESS_HEADING 1067
#define IDC_FILE_CONTENT 1080
#define IDC_PROGRESS_BAR 1246
#define IDC_PROGRESS_STATUS 1247
#define IDC_PROGRESS_STOP 1299

// Strings.
#define IDS_WIZARD_NEXT 1076
#define IDS_WIZARD_CANCEL 1077
#define IDS_WIZARD_BACK 1081
#define IDS_WIZARD_FINISH 1083
#define IDS_CONTENT_OF 1140
#define IDS_UNKNOWN_FILE 1141
#define IDS_DEFAULT 1393

// Icons.
#define IDI_FILE_VIEWER 1080
