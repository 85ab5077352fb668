// Ids of the alpha test module's resources.
#define IDS_GREETING 100
#define IDS_ESCAPES 101
#define IDS_ONLY_ALPHA 102
#define IDD_ALPHA_MAIN 200
#define IDC_NAME 1001
#define IDC_ENABLE 1002
#define IDC_LIST (IDC_NAME + 10)
#define IDR_ALPHA_MENU 300
#define IDR_ALPHA_ACCEL 301
#define ID_ALPHA_OPEN 40001
#define ID_ALPHA_QUIT 40002
#define IDR_ALPHA_PAGE 400
#define IDI_ALPHA 401
