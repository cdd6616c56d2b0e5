/*
 * Small stand-alone helpers for text, numbers, file lookup and "~"-separated record lists, sharing
 * no state. Results come back as return values or through the pointers passed in; where a pointer
 * argument is null, the function skips that work.
 */
#include "CommonHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "CCodePage.h"
#include "CSheetReader.h"
#include "TqbNumber.h"

// There is always at least one part: "" gives one empty part, and "a,,b" split on "," gives "a",
// "", "b" and returns 3.
int SplitString(const QString& text, QChar separator, QStringList* out) {
    if (!out) return 0;
    out->clear();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0) break;
        out->append(text.mid(from, at - from));
        from = at + 1;
    }
    out->append(text.mid(from));
    return int(out->size());
}

QString FormatDecimal(double value, int decimals) {
    // Halves rounded away from zero on the value as written, without the locale's comma.
    return TqbNumber::fixed(value, decimals);
}

// Returns how many commas were removed, e.g. 2 for "1,234,567".
int RemoveThousandsSeparators(QString* text) {
    if (!text) return 0;
    const qsizetype before = text->size();
    text->remove(u',');
    return int(before - text->size());
}

// Returns 1 and stores 0 when text is null or empty. The parse works on a trimmed copy, while the
// text itself loses every "$", comma and currency sign whatever the parse result, e.g. "$1,200"
// becomes "1200".
int ParseMoneyText(QString* text, double* value) {
    double v = 0;
    bool ok = true;
    if (text && !text->isEmpty()) {
        // Read by the library's one rule for amounts; a dollar sign counts as a currency sign.
        QString amount = text->trimmed();
        if (amount.startsWith(u'$')) amount[0] = QChar(0xFFE5);
        ok = TqbNumber::parseAmount(amount, v);
        if (!ok) v = 0;
        text->remove(u'$');
        text->remove(QChar(0xFFE5));  // ￥
        text->remove(u',');
    }
    if (value) *value = v;
    return ok ? 1 : 0;
}

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool isAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Accepts an optional leading "-" followed only by ASCII digits and dots; a second dot is refused
// unless manyDots, so "1.2.3" passes only IsDigitsAndDotsText.
int numberText(const QString& text, bool manyDots) {
    if (text.isEmpty()) return 0;
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    int dots = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            if (++dots > 1 && !manyDots) return 0;
        } else if (!isAsciiDigit(c)) {
            return 0;
        }
    }
    return 1;
}

// "*" and "?" as the only wildcards; everything else, "[" included, matches itself.
QRegularExpression wildcardPattern(const QString& pattern) {
    QString rx;
    for (QChar c : pattern) {
        if (c == u'*')
            rx += QStringLiteral(".*");
        else if (c == u'?')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // Anchored so the whole entry name must match: "*.txt" becomes ".*\.txt", which does not match
    // "a.txt.bak".
    return QRegularExpression(QRegularExpression::anchoredPattern(rx));
}

}  // namespace

int IsNumberText(const QString& text) { return numberText(text, false); }

int IsDigitsAndDotsText(const QString& text) { return numberText(text, true); }

int FileExists(const QString& pathOrPattern) {
    if (pathOrPattern.isEmpty()) return 0;
    const QFileInfo info(pathOrPattern);
    const QString name = info.fileName();
    // Wildcards count only in the last path component; the directory part is taken literally.
    if (!name.contains(u'*') && !name.contains(u'?'))
        return (info.exists() || info.isSymLink()) ? 1 : 0;
    const QDir dir = info.dir();
    if (!dir.exists()) return 0;
    const QRegularExpression rx = wildcardPattern(name);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (rx.match(e).hasMatch()) return 1;
    return 0;
}

int IsEmailChar(QChar c) {
    return (isAsciiLetterOrDigit(c) || c == u'-' || c == u'.' || c == u'@' || c == u'_') ? 1 : 0;
}

int IsValidEmail(const QString& text) {
    if (text.size() < 5) return 0;
    if (!isAsciiLetterOrDigit(text[0])) return 0;
    for (qsizetype i = 1; i < text.size(); ++i)
        if (!IsEmailChar(text[i])) return 0;
    if (text.count(u'@') != 1) return 0;
    const qsizetype dotsAfterAt = text.mid(text.indexOf(u'@') + 1).count(u'.');
    if (dotsAfterAt < 1 || dotsAfterAt > 3) return 0;
    if (text.endsWith(u'.')) return 0;
    if (text.contains(QStringLiteral("@.")) || text.contains(QStringLiteral(".@"))) return 0;
    return 1;
}

namespace {

QString fieldOf(const QString& record, int field) {
    QStringList parts;
    SplitString(record, u'~', &parts);
    // A field index outside the record gives an empty string.
    return (field >= 0 && field < parts.size()) ? parts.at(field) : QString();
}

}  // namespace

// Orders by the number read from the field, largest first; stable_sort keeps records with equal
// keys in their input order.
void SortArrayByField(QStringList* records, int field) {
    if (!records || records->size() < 2) return;
    std::vector<std::pair<double, QString>> keyed;
    keyed.reserve(size_t(records->size()));
    for (const QString& r : *records)
        keyed.emplace_back(TqbNumber::leadingDouble(fieldOf(r, field)), r);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    for (qsizetype i = 0; i < records->size(); ++i) (*records)[i] = keyed[size_t(i)].second;
}

void SortArrayByFields(QStringList* records, int a, int b, int c) {
    if (!records || records->size() < 2) return;
    struct Keyed {
        int group, first, second;
        QString record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(records->size()));
    for (const QString& r : *records) {
        QStringList parts;
        SplitString(r, u'~', &parts);
        auto intAt = [&parts](int i) {
            return (i >= 0 && i < parts.size()) ? TqbNumber::leadingInt(parts.at(i)) : 0;
        };
        const int va = intAt(a), vb = intAt(b), vc = intAt(c);
        // Three groups in this order: records whose field a reads non-negative, keyed by a then c;
        // then those with b non-negative, keyed by b then c; then the rest, keyed by c. A field
        // index beyond the record reads as 0, which counts as non-negative.
        if (va >= 0)
            keyed.push_back({0, va, vc, r});
        else if (vb >= 0)
            keyed.push_back({1, vb, vc, r});
        else
            keyed.push_back({2, vc, 0, r});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
        if (x.group != y.group) return x.group < y.group;
        if (x.first != y.first) return x.first < y.first;
        return x.second < y.second;
    });
    for (qsizetype i = 0; i < records->size(); ++i) (*records)[i] = keyed[size_t(i)].record;
}

void RemoveDuplicateStrings(QStringList* list) {
    if (!list) return;
    // Qt keeps the first occurrence of each string and the order of the survivors.
    list->removeDuplicates();
}

std::string CStringToStdString(const QString& text) {
    // Empty text returns an empty string without calling the converter.
    if (text.isEmpty()) return {};
    return CCodePage::ToCP936(text).toStdString();
}

QString GetRangeCellTextEx(const CSheetReader& sheet, int row, int column, int maxLength) {
    const QString text = sheet.CellText(row, column);
    // maxLength at or below 0 means no limit; longer text is cut to its first maxLength UTF-16
    // units.
    return (maxLength > 0 && text.size() > maxLength) ? text.left(maxLength) : text;
}

QString GetRangeCellText(const CSheetReader& sheet, int row, int column) {
    // Caps the cell text at 50 units.
    return GetRangeCellTextEx(sheet, row, column, 50);
}
