// Ids and values shared by brisvane.rc and the program's code.
#pragma once

// The program's version: the numbers and the same as text.
#define BRISVANE_VERSION 1, 0, 0, 1
#define BRISVANE_VERSION_TEXT "1.0.0.1"
#define BRISVANE_BUILD_TEXT "101"

// The main frame's resources: menu bar, icon, accelerators and title.
#define IDR_MAINFRAME 128

// Commands of the main frame and the application.
#define ID_APP_EXIT 32772
#define ID_APP_ABOUT 57664

// The picture of the skin the program comes with.
#define IDB_DEFAULT_SKIN 900

// The application's icon strips at 16 and 32 pixels.
#define IDB_SHELLICONS16 130
#define IDB_SHELLICONS32 138
