#pragma once
// Resource ids of the configuration pages' host (resources/dtmvantra/views.rc holds its texts). The ids
// are the module's: none repeats a string id of another of the module's scripts.

#define IDS_HOST_NOT_CONNECTED 180
#define IDS_HOST_CONNECT_FIRST 181
#define IDS_HOST_NO_COMMUNICATION 221
#define IDS_HOST_INPUTS_WILL_ENABLE 259
#define IDS_HOST_SET_INPUTS_DISABLED 260
#define IDS_HOST_RECOVER_COMMUNICATION 409
// The wizard manager's step of the application adjustment.
#define IDS_WIZARDS_ADJUST 399
// The I/O function grid in the pages' templates, and its column headers.
#define IDC_IO_FUNCTION_GRID 461
#define IDS_IO_GRID_INPUT 223
#define IDS_IO_GRID_INPUT_OUTPUT 262
#define IDS_IO_GRID_FUNCTIONALITY 263
#define IDS_IO_GRID_OUTPUT 264
