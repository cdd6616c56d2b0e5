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
    // Fixed formatting with that many decimals, rounded half away from zero on the shortest
    // decimal text of the value (the number a user typed and sees), not on its binary value:
    // fixed(2.675, 2) gives "2.68" where printf gives "2.67". A result of zero has no sign.
    static QString fixed(double value, int decimals);
    // The value rounded as fixed() rounds it.
    static double rounded(double value, int decimals);
    // An amount or a quantity typed by a user: blanks around it, an optional sign, an optional
    // leading currency sign (¥ or ￥) and thousands separators in the whole part are allowed;
    // anything else that is not part of the number makes the text invalid (false, value
    // untouched). An empty text is not a number either.
    static bool parseAmount(const QString& text, double& value);
};
