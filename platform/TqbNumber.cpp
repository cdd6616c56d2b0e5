/*
 * Reads and writes numbers with a '.' point whatever the locale. Two C-style readers take the
 * leading number of a text, a formatter rounds on the shortest decimal text of a double, and a
 * strict parser checks typed amounts. rounded() goes through fixed(), so both round alike.
 */
#include "TqbNumber.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

double TqbNumber::leadingDouble(const QString& text) {
    const int n = int(text.size());
    int i = 0;
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    const int start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    // Only ASCII digits count, because QChar::isDigit also accepts other scripts' digits, which
    // strtod would not.
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].unicode() < 128 && text[i].isDigit()) ++i, ++digits;
    }
    if (digits == 0) {
        // inf and nan are numbers to strtod too.
        const QString rest = text.mid(i).toLower();
        // The sign applies to inf only: "  -Inf" gives minus infinity, and "-nan" gives NaN.
        const bool neg = i > start && text[start] == u'-';
        if (rest.startsWith(QLatin1String("inf"))) return neg ? -INFINITY : INFINITY;
        if (rest.startsWith(QLatin1String("nan"))) return NAN;
        return 0.0;
    }
    int end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
        int expDigits = 0;
        while (j < n && text[j].unicode() < 128 && text[j].isDigit()) ++j, ++expDigits;
        // An exponent without digits is left out, so "1e" and "1e+" read as 1.
        if (expDigits > 0) end = j;
    }
    bool ok = false;
    const double v = text.mid(start, end - start).toDouble(&ok);  // QString::toDouble is C-locale
    return ok ? v : 0.0;
}

int TqbNumber::leadingInt(const QString& text) {
    const int n = int(text.size());
    int i = 0;
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool neg = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) neg = text[i++] == u'-';
    long long v = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        v = v * 10 + (text[i].unicode() - u'0');
        // Once past INT_MAX the value sticks at INT_MAX + 1, so "-99999999999" negates to exactly
        // INT_MIN and "99999999999" clamps to INT_MAX.
        if (v > INT_MAX) v = INT_MAX + 1LL;  // saturate instead of overflowing
        ++i;
    }
    v = neg ? -v : v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

QString TqbNumber::fixed(double value, int decimals) {
    if (!std::isfinite(value)) return QString::number(value, 'f', decimals);
    decimals = qBound(0, decimals, 40);
    // The shortest text that reads back as the value: its digits and where the point goes.
    char buf[64];
    // Scientific to_chars gives the shortest digits that read back: 2.675 gives "2.675e+00", so
    // the digits are "2675" and point is 1.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    int point = std::stoi(text.substr(e + 1)) + 1;  // digits before the decimal point
    if (point < 1) {
        // Small values get zeros in front: 0.004 is "4e-03", so point is -2 and the digits become
        // "0004" with point 1.
        digits.insert(0, size_t(1 - point), '0');
        point = 1;
    }
    const size_t keep = size_t(point + decimals);
    if (digits.size() > keep) {
        // Rounds half away from zero on the decimal digits. For 2.675 with 2 decimals, keep is 3
        // and digits[3] is '5', so "267" becomes "268" and the text is "2.68".
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            size_t i = keep;
            while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
            // When every digit is a nine the carry adds a digit: 9.995 goes from "999" to "1000"
            // with point 2, giving "10.00".
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                ++point;
            } else {
                ++digits[i - 1];
            }
        }
    }
    // Pads with zeros when the value has fewer digits than asked for: 3 with 2 decimals gives
    // "300", then "3.00".
    digits.resize(size_t(point + decimals), '0');
    // Leading zeros of the whole part go, one stays.
    size_t lead = 0;
    while (lead + 1 < size_t(point) && digits[lead] == '0') ++lead;
    std::string out = digits.substr(lead, size_t(point) - lead);
    if (decimals > 0) out += '.' + digits.substr(size_t(point));
    // A negative value that rounds to zero, such as -0.004 with 2 decimals, prints "0.00" with no
    // sign.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero) out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

double TqbNumber::rounded(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    return fixed(value, decimals).toDouble();
}

bool TqbNumber::parseAmount(const QString& text, double& value) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    QString plain;
    auto sign = [&] {
        // A sign is taken only while nothing has been kept, so at most one sign is accepted;
        // "-¥-5" fails.
        if (i < n && (t[i] == u'+' || t[i] == u'-') && plain.isEmpty()) {
            if (t[i] == u'-') plain += u'-';
            ++i;
            return true;
        }
        return false;
    };
    auto currency = [&] {
        if (i < n && (t[i] == QChar(0x00A5) || t[i] == QChar(0xFFE5))) {
            ++i;
            return true;
        }
        return false;
    };
    // "-¥5" and "¥-5" both mean minus five.
    const bool signFirst = sign();
    if (currency() && !signFirst) sign();
    auto isDigit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
    int whole = 0;
    int group = -1;  // digits since the last separator; -1 before the first one
    while (i < n) {
        if (isDigit(i)) {
            plain += t[i++];
            ++whole;
            if (group >= 0) ++group;
        } else if (t[i] == u',' && whole > 0 && (group < 0 || group == 3)) {
            // A separator stands between groups of three digits.
            if (group < 0 && whole > 3) return false;
            group = 0;
            ++i;
        } else {
            break;
        }
    }
    if (group >= 0 && group != 3) return false;
    int fraction = 0;
    if (i < n && t[i] == u'.') {
        plain += t[i++];
        while (isDigit(i)) plain += t[i++], ++fraction;
    }
    if (whole + fraction == 0) return false;
    // An exponent is allowed only without separators, so "1,000e3" stops at 'e' and fails the end
    // check.
    if (i < n && (t[i] == u'e' || t[i] == u'E') && group < 0) {
        QString exponent = QStringLiteral("e");
        qsizetype j = i + 1;
        if (j < n && (t[j] == u'+' || t[j] == u'-')) exponent += t[j++];
        const qsizetype start = j;
        while (isDigit(j)) exponent += t[j++];
        if (j == start) return false;
        plain += exponent;
        i = j;
    }
    if (i != n) return false;
    bool ok = false;
    const double v = plain.toDouble(&ok);  // C rules whatever the locale
    // An overflow such as "1e999" is rejected, and value is left untouched.
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}
