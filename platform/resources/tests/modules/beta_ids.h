// Ids of the beta test module: the same numbers as alpha's, on purpose.
#define IDS_GREETING 100
#define IDS_ESCAPES 101
