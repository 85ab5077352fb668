// Resource ids of the communication DTM Trennick.
#pragma once
#define IDS_TRENNICK 101
#define IDS_LANGUAGE_NOT_LOADED 102
#define IDS_FILE_NOT_FOUND 103
#define IDS_PROXY_SERVER_NOT_AVAILABLE 104
#define IDI_TRENNICK 106
