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

// The feed reader's dialogs and their controls: how to add a site, the group
// and site editors (portrait and landscape), the feed-directory search and
// the feed settings.
#define IDD_SITE_EDIT 146
#define IDD_GROUP_EDIT 151
#define IDD_ADD_NEW_SITE 153
#define IDD_SEARCH_ONLINE 154
#define IDD_RSS_SETTING 156
#define IDD_SITE_EDIT_WIDE 174
#define IDC_ADDSITE_URL 1015
#define IDC_ADDSITE_OPML 1016
#define IDC_ADDSITE_SEARCH 1017
#define IDC_ADDSITE_NEXT 1108
#define IDC_GROUPEDIT_NAME 1009
#define IDC_GROUPEDIT_PARENT 1021
#define IDC_GROUPEDIT_PARENT_LABEL 1114
#define IDC_GROUPEDIT_NAME_LABEL 1115
#define IDC_SITEEDIT_INTERVAL 1001
#define IDC_SITEEDIT_INTERVAL_LABEL 1002
#define IDC_SITEEDIT_DEFAULT 1005
#define IDC_SITEEDIT_USER 1007
#define IDC_SITEEDIT_PASSWORD 1008
#define IDC_SITEEDIT_URL 1009
#define IDC_SITEEDIT_NAME 1011
#define IDC_SITEEDIT_GROUP 1022
#define IDC_SITEEDIT_USER_LABEL 1093
#define IDC_SITEEDIT_NAME_LABEL 1110
#define IDC_SITEEDIT_URL_LABEL 1111
#define IDC_SITEEDIT_GROUP_LABEL 1112
#define IDC_SITEEDIT_PASSWORD_LABEL 1113
#define IDC_SEARCH_KEYWORD 1009
#define IDC_SEARCH_INFO 1019
#define IDC_SEARCH_GO 1020
#define IDC_SEARCH_TEMPLATE 1035
#define IDC_RSSSET_CACHE 1031
#define IDC_RSSSET_QUEUES 1033
#define IDC_RSSSET_REQUESTS 1034
#define IDC_RSSSET_PURGE 1036
#define IDC_RSSSET_DAYS 1037
#define IDC_RSSSET_VIP 1051
#define IDC_RSSSET_QUEUES_LABEL 1105
#define IDC_RSSSET_REQUESTS_LABEL 1106
