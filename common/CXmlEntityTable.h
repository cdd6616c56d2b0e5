#pragma once

#include <cstdint>

// The named character references that text decoding knows: the five of XML and those of
// HTML 4.01, hashed in 130 buckets by the sum of the UTF-16 units of the name in small letters.
class CXmlEntityTable {
public:
    // The code point of a reference name (without "&" and ";"), or 0 when unknown. An exact
    // name wins; otherwise the name is looked up without regard to ASCII case, and of two
    // names that differ only in case the one whose first letter has the case given is taken.
    static uint32_t Lookup(const char16_t* pName, int nLength);
};
