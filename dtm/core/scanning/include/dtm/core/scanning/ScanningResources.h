#pragma once
// String resources of the bus scan; every communication DTM's resource script includes
// dtm/core/scanning/resources/scanning.rc, which holds them.
#define IDS_SCANNING_STOPPED_MANUALLY 10312
#define IDS_SCANNING_STOPPED_DEVICE_FOUND 10313
#define IDS_SCANNING_STOPPED_DEVICES_FOUND 10314
#define IDS_SCANNING_FINISHED 10315
#define IDS_POWER_RESET_ALL_CONTROLLERS 10271
#define IDS_SAVING_AUTOMATIC_TRANSFER_RATE 10316
