#pragma once

// The home of the shared helper functions (CommonHelpers.h) as a class; it has no behaviour
// of its own and exists so that code written against it keeps compiling.
class CCommonFunc {
public:
    virtual ~CCommonFunc() = default;
};
