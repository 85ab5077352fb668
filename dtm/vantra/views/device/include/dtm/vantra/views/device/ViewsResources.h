#pragma once
// Resource ids of the device views (resources/dtmvantra/views.rc holds the dialogs, texts and icons; the
// module's script includes it, and so do the views' test programs). The ids are the module's: none may
// repeat an id of the same type in another of the module's scripts. The filter dialog's title,
// IDS_DEFINE_PARAMETER_FILTERS (161), is the core's (CoreResources.h): the device type composes it.

// Dialogs.
#define IDD_DEFINE_PARAMETER_FILTERS 113
#define IDD_NEW_PARAMETER_FILTER 114

// Controls of the filter definition dialog.
#define IDC_FILTER_DEFINITION_LIST 306
#define IDC_FILTER_REMOVE_PARAMETER 307
#define IDC_FILTER_REMOVE_ALL_PARAMETERS 308
#define IDC_FILTER_SELECTION_LIST 309
#define IDC_FILTER_COMBO 312
#define IDC_FILTER_NEW 313
#define IDC_FILTER_DELETE 314
#define IDC_FILTER_DELETE_ALL 315
#define IDC_FILTER_LOAD 316
#define IDC_FILTER_SAVE 317
#define IDC_FILTER_STATUS 318
#define IDC_FILTER_RENAME 319
#define IDC_FILTER_ADD_PARAMETERS 320
#define IDC_FILTER_SOURCE_COMBO 321
#define IDC_FILTER_DEFINED_LABEL 421
#define IDC_FILTER_CHOOSE_LABEL 422
// Controls of the filter name dialog.
#define IDC_FILTER_NAME 273
#define IDC_FILTER_NAME_LABEL 419
#define IDC_FILTER_DESCRIPTION_LABEL 420
#define IDC_FILTER_DESCRIPTION 423

// Commands of the parameter list's context menu (57670 is the class library's help command).
#define ID_PARAMETER_LIST_EXPAND_ALL 116
#define ID_PARAMETER_LIST_COLLAPSE_ALL 117
#define ID_PARAMETER_LIST_HELP 57670

// Texts.
#define IDS_FILTER_PARAMETER_DEFINED 160
#define IDS_FILTER_NO_ITEM_SELECTED 162
#define IDS_FILTER_PREDEFINED 163
#define IDS_FILTER_OLD_FILE_VERSION 164
#define IDS_FILTER_NOT_LOADED 165
#define IDS_FILTER_SAVED 166
#define IDS_FILTER_NAME_EXISTS 171
#define IDS_FILTER_CAPTION 172
#define IDS_FILTER_NOT_SAVED 173
#define IDS_ALL_PARAMETERS 176
#define IDS_FILTER_NAME_USED 198
#define IDS_PARAMETER_LIST_NAME 203
#define IDS_PARAMETER_LIST_SUBINDEX 205
#define IDS_NEW_PARAMETER_FILTER 209
#define IDS_PARAMETER_LIST_EXPAND_ALL 210
#define IDS_PARAMETER_LIST_INDEX 212
#define IDS_PARAMETER_LIST_COLLAPSE_ALL 213
#define IDS_PARAMETER_LIST_HELP 214
#define IDS_FILTER_NO_DESCRIPTION 215
#define IDS_FILTER_DEFAULT_NAME 216
#define IDS_RENAME_PARAMETER_FILTER 218
#define IDS_NODE_ID_CAPTION 224
#define IDS_NODE_ID_QUESTION 225
#define IDS_NODE_ID_DETECTED 226
#define IDS_DESCRIPTION_NOT_VALID 355
#define IDS_DESCRIPTION_MODIFIED 356
#define IDS_DESCRIPTION_USE_STANDARD 653

// Icons: the help command's (16 x 16) and the filter dialog's.
#define IDI_PARAMETER_LIST_HELP 500
#define IDI_PARAMETER_FILTERS 502
