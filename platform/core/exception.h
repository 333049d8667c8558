// The class library's exception base. Exceptions are thrown by value and
// caught by reference (catch (const CException& e)), so nothing is left to
// delete and nothing can leak.
#pragma once

class CException {
public:
    virtual ~CException() = default;
};
