// CSimpleHttpRequest: the small GET client of the tracker requests. One call
// opens the URL (redirects are followed by the library), the whole body is read
// into memory and the response headers kept; a gzip or deflate body can be
// decoded in place. The request runs in the calling thread; another thread may
// cancel it.
#pragma once

#include "net/HttpRequestBase.h"

class CSimpleHttpRequest : public CHttpRequestBase {
public:
    // Runs the request in this thread; TRUE for a final status of 200..299.
    // FALSE at once while a request runs.
    BOOL Execute();
    // Decodes the body as its Content-Encoding says (deflate or gzip, in any
    // case); TRUE for any other encoding. FALSE while a request runs, without
    // a body, or when the body does not decode.
    BOOL InflateResponse();

private:
    void Run();
    void OpenUrl(HINTERNET session);
    void ReadResponse(HINTERNET url);
};
