#pragma once
// Resource ids of the device DTM's core (resources/dtmvantra/core.rc holds the texts; the module's script
// includes it).
#define IDS_UNKNOWN_ERROR 235
#define IDS_LANGUAGE_NOT_LOADED 10280
#define IDS_FILE_NOT_FOUND 10281
#define IDI_DTMVANTRA 484
#define IDS_DRIVER_NOT_CONNECTED 10278
#define IDS_CONNECT_DRIVER 10279
// The title of the parameter filter definition dialog, which the device type composes; its text lies in the
// views' script (resources/dtmvantra/views.rc).
#define IDS_DEFINE_PARAMETER_FILTERS 161
