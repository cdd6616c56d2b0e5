#include "TqbNumber.h"

#include <climits>
#include <cmath>

double TqbNumber::leadingDouble(const QString& text) {
    const int n = int(text.size());
    int i = 0;
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    const int start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i, ++digits;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].unicode() < 128 && text[i].isDigit()) ++i, ++digits;
    }
    if (digits == 0) {
        // inf and nan are numbers to strtod too.
        const QString rest = text.mid(i).toLower();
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
        if (v > INT_MAX) v = INT_MAX + 1LL;  // saturate instead of overflowing
        ++i;
    }
    v = neg ? -v : v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

QString TqbNumber::fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}
