// Resource ids of the frame program Vantra Plandek.
#pragma once
// Messages of the settings persistence and of the user-level password dialog.
#define IDS_SETTINGS_SAVE_FAILED 151
#define IDS_SETTINGS_LOAD_FAILED 152
#define IDS_SETTINGS_READ_ONLY 154
#define IDS_SETTINGS_WRONG_FORMAT 155
#define IDS_SETTINGS_CONTINUE 157
#define IDS_WRONG_PASSWORD 191
#define IDS_SETTINGS_CREATE_FAILED 210
// Messages of the network scan.
#define IDS_FAILED_CREATING_SCANNED_DEVICES 172
#define IDS_DELETE_NON_EXISTING_NODES 174
// The scan command's icon.
#define IDI_SCAN_DEVICES 328
// The built-in default settings document (type "XML").
#define IDR_DEFAULT_SETTINGS 382
#define IDD_USER_LEVEL_PASSWORD 397
#define IDI_USER_LEVEL 398
#define IDC_PASSWORD 1128
#define IDC_USER_LEVEL 1129
