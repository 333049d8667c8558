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
