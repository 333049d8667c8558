// The class library's start of the socket layer.
#pragma once

#include "platform/net/winsock.h"

// Starts Winsock 1.1, the version the program is written for; FALSE when the
// layer cannot start. The data, when given, receive what WSAStartup tells.
BOOL AfxSocketInit(WSADATA* data = nullptr);
