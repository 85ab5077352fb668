// Resource ids of the communication DTM Saldrow.
#pragma once
#define IDS_SALDROW 101
#define IDS_NOT_CONNECTED 102
#define IDS_LANGUAGE_NOT_LOADED 103
#define IDS_FILE_NOT_FOUND 104
#define IDI_SALDROW 107
