#pragma once
// The resource ids of the parameter dictionary control (resources/vantracontrols/dictionary.rc): the grid's
// column headers, the filter combo's last item, the header band's title, the row markers. The view's dialog
// (104) with the filter combo (113) and its label (101) is the shared part's (FrameworkResources.h).

// Column headers.
#define IDS_DICTIONARY_COLUMN_NAME 10600
#define IDS_DICTIONARY_COLUMN_INDEX 10601
#define IDS_DICTIONARY_COLUMN_SUBINDEX 10602
#define IDS_DICTIONARY_COLUMN_TYPE 10603
#define IDS_DICTIONARY_COLUMN_ACCESS 10604
#define IDS_DICTIONARY_COLUMN_VALUE 10605
// The filter combo's item that shows every parameter, and the header band's title.
#define IDS_DICTIONARY_ALL_PARAMETERS 10606
#define IDS_DICTIONARY_TITLE 10607

// The row markers: the row being read (image 0) and the second marker (image 1).
#define IDI_DICTIONARY_READING 102
#define IDI_DICTIONARY_MARKER 103

// The view's children made in code: the grid and the header band.
#define IDC_DICTIONARY_GRID 0xE900
#define IDC_DICTIONARY_HEADER 432
