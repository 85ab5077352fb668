#pragma once
// Resource numbers of the controller monitor (resources/vantracontrols/monitor.rc; "Help", shared by the
// controls' context menus, is IDS_CONTROLS_HELP of framework.rc).
#define IDS_MONITOR_CANNOT_READ_STRING 107
#define IDS_MONITOR_CANNOT_READ_DOMAIN 108
#define IDS_MONITOR_CANNOT_WRITE_STRING 116
#define IDS_MONITOR_STORE_PARAMETERS 119
