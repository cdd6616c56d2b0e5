/*
 * Checks what is typed into a cell editor against the cell's type, and rewrites the input in place
 * as it goes. Currency cells go through the number check and every other kind through the text
 * check. The text check applies the cell's case and then tests each character against its
 * character set. The number check turns the input into a plain '.'-pointed string, rejects
 * anything that more typing could not repair, and leaves partial or out-of-range-but-recoverable
 * numbers Intermediate.
 */
#include "CSpreadGridValidator.h"

#include <cmath>

namespace {

// Full-width forms as a Chinese input method in full-width mode produces them.
QChar Narrow(QChar c) {
    const char16_t u = c.unicode();
    // Each code in this range maps to the ASCII digit at the same distance from u'0', e.g. 0xFF13
    // gives u'3'.
    if (u >= 0xFF10 && u <= 0xFF19) return QChar(char16_t(u'0' + (u - 0xFF10)));
    if (u == 0xFF0E || u == 0x3002) return QChar(u'.');
    if (u == 0xFF0D) return QChar(u'-');
    if (u == 0xFF0C) return QChar(u',');
    return c;
}

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

CSpreadGridValidator::CSpreadGridValidator(const CSpreadGridCellType& type, QObject* parent)
    : QValidator(parent), m_type(type) {}

QValidator::State CSpreadGridValidator::validate(QString& input, int& pos) const {
    Q_UNUSED(pos);
    return m_type.kind == CSpreadGridCellType::Currency ? ValidateNumber(input)
                                                        : ValidateText(input);
}

QValidator::State CSpreadGridValidator::ValidateText(QString& input) const {
    // The case change is written back into the input, so the editor shows the converted text.
    if (m_type.charCase == CSpreadGridCellType::UpperCase) input = input.toUpper();
    if (m_type.charCase == CSpreadGridCellType::LowerCase) input = input.toLower();
    for (QChar& c : input) {
        switch (m_type.charSet) {
            case CSpreadGridCellType::Alpha:
                if (!c.isLetter()) return Invalid;
                break;
            case CSpreadGridCellType::AlphaNumeric:
                if (!c.isLetterOrNumber()) return Invalid;
                break;
            case CSpreadGridCellType::Numeric:
                // Only Numeric narrows its characters; Alpha and AlphaNumeric test them as typed.
                c = Narrow(c);
                if (!IsAsciiDigit(c)) return Invalid;
                break;
            default:
                break;
        }
    }
    return Acceptable;
}

QValidator::State CSpreadGridValidator::ValidateNumber(QString& input) const {
    const QChar point = m_type.decimalPoint.isNull() ? QChar(u'.') : m_type.decimalPoint;
    const QChar group = m_type.thousandsSeparator;
    for (QChar& c : input) {
        c = Narrow(c);
        // A '.' (narrowed or typed) becomes the cell's own point, so the user may type either
        // form.
        if (c == u'.' && point != u'.') c = point;
    }
    QString plain;  // the number without group separators, with '.' as its point
    int points = 0, fraction = 0;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == u'-') {
            if (i != 0 || m_type.minValue >= 0) return Invalid;
            plain += c;
        } else if (c == point) {
            // A second point, or any point when the cell allows no decimals, can never become
            // valid.
            if (++points > 1 || m_type.decimals <= 0) return Invalid;
            plain += u'.';
        } else if (!group.isNull() && c == group && points == 0) {
            continue;
        } else if (IsAsciiDigit(c)) {
            if (points && ++fraction > m_type.decimals) return Invalid;
            plain += c;
        } else {
            return Invalid;
        }
    }
    // Empty input, a lone sign, a lone point or both together may still grow into a number, so
    // they stay Intermediate.
    if (plain.isEmpty() || plain == u"-" || plain == u"." || plain == u"-.") return Intermediate;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return Intermediate;
    // More digits can only move a value further from zero: past a bound on its own side it
    // can never come back, below a positive minimum it still may.
    if (v > m_type.maxValue && v >= 0) return Invalid;
    // With minValue 10, "5" gets here as Intermediate, since "50" may follow; with maxValue 1000,
    // "1,234.5" becomes 1234.5 and is Invalid.
    if (v < m_type.minValue && v < 0) return Invalid;
    if (v < m_type.minValue || v > m_type.maxValue) return Intermediate;
    return Acceptable;
}
