#pragma once

#include <QString>

#include "PlatformGlobal.h"

// Numbers as text, always with the C rules (a '.' decimal point, no grouping), whatever the
// user's locale says: every number that goes into SQL or a file passes through here.
class TQBPLATFORM_EXPORT TqbNumber {
public:
    // The leading number of a text as the C library's string-to-double reads it: blanks
    // skipped, an optional sign, digits with one '.', an optional exponent; 0 when the text
    // does not begin with a number.
    static double leadingDouble(const QString& text);
    // The leading integer as atoi reads it: blanks, optional sign, digits; 0 otherwise.
    static int leadingInt(const QString& text);
    // printf-style fixed formatting: fixed(12.5, 2) gives "12.50".
    static QString fixed(double value, int decimals);
};
