// Ids and values shared by brisvane.rc and the program's code.
#pragma once

// The program's version: the numbers and the same as text.
#define BRISVANE_VERSION 1, 0, 0, 1
#define BRISVANE_VERSION_TEXT "1.0.0.1"
#define BRISVANE_BUILD_TEXT "101"

// The main frame's resources: menu bar, icon, accelerators and title.
#define IDR_MAINFRAME 128

// The About box, portrait and landscape, and its controls.
#define IDD_ABOUTBOX 100
#define IDD_ABOUTBOX_WIDE 200
#define IDC_ABOUT_VERSION 1110
#define IDC_ABOUT_TEXT 1118
#define IDC_ABOUT_HOMEPAGE 1119
#define IDC_ABOUT_EMAIL 1120
#define IDC_ABOUT_HOMEPAGE_LABEL 1121
#define IDC_ABOUT_EMAIL_LABEL 1122

// The socket layer could not start.
#define IDS_SOCKET_FAILED 104

// Commands of the main frame and the application.
#define ID_APP_EXIT 32772
#define ID_APP_ABOUT 57664

// The picture of the skin the program comes with.
#define IDB_DEFAULT_SKIN 900

// The application's icon strips at 16 and 32 pixels.
#define IDB_SHELLICONS16 130
#define IDB_SHELLICONS32 138

// The general option dialogs and the storage selection, with their controls.
#define IDD_SELECT_STORAGE 155
#define IDD_GENERAL_BASIC 157
#define IDD_GENERAL_INTERNET 159
#define IDC_STORAGE_LIST 1026
#define IDC_STORAGE_INFO 1030
#define IDC_STORAGE_LABEL 1107
#define IDC_GENERAL_GRID 1039
#define IDC_GENERAL_DEBUG 1040
#define IDC_GENERAL_LOGFILE 1041
#define IDC_GENERAL_UNIT 1043
#define IDC_GENERAL_USERAGENT 1044
#define IDC_GENERAL_KEEPALIVE 1045
#define IDC_GENERAL_FEXPLORE 1051
#define IDC_GENERAL_HOMEVIEW 1127
#define IDC_GENERAL_AGENT_LABEL 1116
#define IDC_GENERAL_UNIT_LABEL 1117
#define IDC_INTERNET_TYPE 1043
#define IDC_INTERNET_RETRY 1032
#define IDC_INTERNET_SPEED 1052
#define IDC_INTERNET_PROXY_SERVER 1046
#define IDC_INTERNET_PROXY_BYPASS 1047
#define IDC_INTERNET_PROXY_USER 1048
#define IDC_INTERNET_PROXY_PASSWORD 1049
// The storage information text, and what the storage move and the line speed
// tell when they cannot be done.
#define IDS_STORAGE_INFO 150
#define IDS_STORAGE_MOVE_FAILED 20401
#define IDS_STORAGE_MOVE_BACK_FAILED 20402
#define IDS_SPEED_INVALID 20403
