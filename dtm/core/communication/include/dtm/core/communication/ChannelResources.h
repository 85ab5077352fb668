#pragma once
// String resources of the communication channel; every communication DTM's resource script includes
// dtm/core/communication/resources/channel.rc, which holds them.
#define IDS_FAILED_OPENING_CONFIGURATION 10310
#define IDS_PROTOCOL_STACK_REPLACED 10311
