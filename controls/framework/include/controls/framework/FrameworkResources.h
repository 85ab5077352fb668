#pragma once
// The resource ids of what the three controls share (resources/vantracontrols/framework.rc): the controls'
// and property pages' names, the language loader's texts, the parameter failure report's texts, the about
// boxes, the property pages, the empty views, and the toolbox picture. The controls' module builds the
// script in, and so does every test program of the framework.

// Names of the classes (their user type names).
#define IDS_PARAMETERDICTIONARY_CONTROL 101
#define IDS_PARAMETERDICTIONARY_PROPPAGE 102
#define IDS_CONTROLLERMONITOR_PROPPAGE 138
#define IDS_CONTROLLERMONITOR_PROPPAGE_CAPTION 139
#define IDS_CONTROLLERMONITOR_CONTROL 140
#define IDS_DATARECORDER_PROPPAGE 631
#define IDS_DATARECORDER_PROPPAGE_CAPTION 632
#define IDS_DATARECORDER_CONTROL 634
// The dictionary's page takes its caption from its dialog's.
#define IDS_PARAMETERDICTIONARY_PROPPAGE_CAPTION 103

// The language loader.
#define IDS_LANGUAGE_FILE_NOT_FOUND 142
#define IDS_LANGUAGE_NOT_LOADED 143

// The report of a failed parameter read or write.
#define IDS_ERROR_READING_PARAMETER 10372
#define IDS_ERROR_WRITING_PARAMETER 10373
#define IDS_ERROR_CODE 10374
#define IDS_PARAMETER_NAME 10375
#define IDS_INDEX 10376
#define IDS_SUBINDEX 10377

// About boxes.
#define IDD_ABOUTBOX_PARAMETERDICTIONARY 102
#define IDD_ABOUTBOX_DATARECORDER 635
#define IDD_ABOUTBOX_CONTROLLERMONITOR 141

// "Help" of the controls' context menus.
#define IDS_CONTROLS_HELP 128
// A channel's state on the second line of its button (the recorder's and the monitor's).
#define IDS_CHANNEL_ACTIVE 613
#define IDS_CHANNEL_UNACTIVE 614

// Property pages (one static text each).
#define IDD_PROPPAGE_PARAMETERDICTIONARY 103
#define IDD_PROPPAGE_CONTROLLERMONITOR 140
#define IDD_PROPPAGE_DATARECORDER 633
#define IDC_PROPPAGE_TEXT 1000

// The views the shells create until the controls' own views come.
#define IDD_PARAMETERDICTIONARY_VIEW 104
#define IDC_FILTER_COMBO 113
#define IDC_FILTER_LABEL 101
#define IDD_DATARECORDER_VIEW 637
#define IDD_CONTROLLERMONITOR_VIEW 400

// The toolbox picture of the three controls (a bitmap and an icon of the same picture).
#define IDB_TOOLBOX 305
#define IDI_TOOLBOX 305
