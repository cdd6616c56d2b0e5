/*
 * Compares cell types, derives a cell's horizontal alignment from its kind and style bits, and
 * converts currency texts both ways. NormaliseCurrency turns typed text into the stored form, and
 * FormatCurrency turns the stored form into what is shown; both read the number through
 * ParseNumber.
 */
#include "CSpreadGridCellType.h"

#include <QLocale>

#include <cmath>

bool CSpreadGridCellType::operator==(const CSpreadGridCellType& o) const {
    return kind == o.kind && style == o.style && maxLength == o.maxLength && charSet == o.charSet &&
           charCase == o.charCase && decimals == o.decimals && minValue == o.minValue &&
           maxValue == o.maxValue && showSeparator == o.showSeparator &&
           decimalPoint == o.decimalPoint && thousandsSeparator == o.thousandsSeparator &&
           currencySymbol == o.currencySymbol && textStyle == o.textStyle && text == o.text &&
           picture.cacheKey() == o.picture.cacheKey() &&
           pictureDown.cacheKey() == o.pictureDown.cacheKey() && buttonType == o.buttonType &&
           shadowSize == o.shadowSize && colors == o.colors;
}

CSpreadGridCellType::Align CSpreadGridCellType::Alignment() const {
    switch (kind) {
        case Edit:
            // Edit styles carry the edit control's alignment bits.
            if (style & 0x1) return AlignCenter;
            // Bit 0x1 wins when both bits are set, so style 3 centres.
            if (style & 0x2) return AlignRight;
            return AlignLeft;
        case Currency:
            return AlignRight;
        case StaticText:
            // Centre (0x4) is tested before right (0x2), so text style 6 centres.
            if (textStyle & 0x4) return AlignCenter;
            if (textStyle & 0x2) return AlignRight;
            return AlignLeft;
        case CheckBox:
        case Button:
            return AlignCenter;
    }
    return AlignDefault;
}

bool CSpreadGridCellType::ParseNumber(const QString& text, double* value) {
    QString t;
    t.reserve(text.size());
    for (const QChar c : text) {
        // Money texts arrive with signs and separators as they were shown.
        if (c == u',' || c == u'$' || c == QChar(0xFFE5) || c == QChar(0x00A5) || c.isSpace())
            continue;
        t.append(c);
    }
    // A text made only of stripped characters is no number.
    if (t.isEmpty()) return false;
    bool ok = false;
    // The C locale reads '.' as the point: '$1,234.50' becomes '1234.50' and then 1234.5;
    // infinities and NaN are refused.
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return false;
    if (value) *value = v;
    return true;
}

QString CSpreadGridCellType::FormatCurrency(const QString& stored) const {
    double v = 0;
    if (!ParseNumber(stored, &v)) return stored;
    // With decimals 2, the value -1234567.891 gives digits '1234567.89'; separators go in from the
    // right at index 4 and then 1, and the result is '-' plus the symbol plus '1,234,567.89', with
    // the minus before the symbol.
    const int places = qBound(0, decimals, 15);
    QString digits = QString::number(std::fabs(v), 'f', places);
    bool negative = v < 0;
    // A value that rounds to zero shows no sign.
    if (negative) {
        // For example, -0.004 with 2 decimals gives '0.00', which is shown without a minus.
        bool allZero = true;
        for (const QChar c : digits)
            if (c.isDigit() && c != u'0') allZero = false;
        if (allZero) negative = false;
    }
    int point = digits.indexOf(u'.');
    QString intPart = point < 0 ? digits : digits.left(point);
    const QString fracPart = point < 0 ? QString() : digits.mid(point + 1);
    if (showSeparator && !thousandsSeparator.isNull()) {
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3) intPart.insert(i, thousandsSeparator);
    }
    QString out;
    if (negative) out += u'-';
    out += currencySymbol;
    out += intPart;
    // With 0 decimals there is no fraction and no point.
    if (!fracPart.isEmpty()) {
        out += decimalPoint.isNull() ? QChar(u'.') : decimalPoint;
        out += fracPart;
    }
    return out;
}

QString CSpreadGridCellType::NormaliseCurrency(const QString& typed, bool* ok) const {
    if (ok) *ok = true;
    // Whitespace-only input is accepted and stored empty.
    if (typed.trimmed().isEmpty()) return QString();
    QString t = typed;
    // The cell's own point becomes '.' before parsing, so a ',' point is not stripped as a
    // separator.
    if (!decimalPoint.isNull() && decimalPoint != u'.') t.replace(decimalPoint, u'.');
    double v = 0;
    if (!ParseNumber(t, &v)) {
        if (ok) *ok = false;
        return QString();
    }
    // A reversed range turns clamping off. With decimals 2 and maximum 100, '1,234.5' is stored as
    // '100.00'.
    if (minValue <= maxValue) v = qBound(minValue, v, maxValue);
    return QString::number(v, 'f', qBound(0, decimals, 15));
}
