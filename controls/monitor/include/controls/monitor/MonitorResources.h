#pragma once
// Resource numbers of the controller monitor (resources/vantracontrols/monitor.rc; "Help", shared by the
// controls' context menus, is IDS_CONTROLS_HELP of framework.rc).
#define IDS_MONITOR_CANNOT_READ_STRING 107
#define IDS_MONITOR_CANNOT_READ_DOMAIN 108
#define IDS_MONITOR_CANNOT_WRITE_STRING 116
#define IDS_MONITOR_STORE_PARAMETERS 119
// The name of the PWM and RC servo inputs, which sit on a digital input.
#define IDS_MONITOR_DIGITAL_INPUT_UNKNOWN 170
// The captions of the Controller page's digital input functions.
#define IDS_MONITOR_ENABLE 156
#define IDS_MONITOR_DIRECTION 157
#define IDS_MONITOR_ENABLE_CCW 175
#define IDS_MONITOR_ENABLE_CW 176
