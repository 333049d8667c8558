/*
 * Asks WSAStartup for version 1.1, with a throwaway WSADATA when none is given.
 */
#include "platform/net/afx_socket.h"

BOOL AfxSocketInit(WSADATA* data) {
    WSADATA local;
    return WSAStartup(MAKEWORD(1, 1), data ? data : &local) == 0;
}
