/*
 * Builds statement texts by pasting ready-made pieces into a template: Format does the pasting in
 * one left-to-right pass, and the other methods make the pieces (quoted texts, numbers, LIKE
 * patterns, id lists). Contains applies LikeLiteral before Esc, so the backslash escapes go in
 * first and the quotes are doubled afterwards; a statement using such a pattern must end its LIKE
 * with kLikeEscape.
 */
#include "CSqlText.h"

#include <QStringList>

#include <cmath>

#include "CSysBLL.h"
#include "TqbNumber.h"

QString CSqlText::Format(const QString& tmpl, std::initializer_list<QString> args) {
    QString out;
    out.reserve(tmpl.size() + 64);
    auto next = args.begin();
    const qsizetype n = tmpl.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = tmpl[i];
        // A "%" as the template's last character, or one followed by any other letter, is copied
        // as it stands.
        if (c == u'%' && i + 1 < n) {
            const QChar k = tmpl[i + 1];
            if (k == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (k == u's' || k == u'd') {
                Q_ASSERT(next != args.end());
                // When the arguments have run out, the placeholder yields nothing.
                if (next != args.end()) out += *next++;
                ++i;
                continue;
            }
        }
        out += c;
    }
    Q_ASSERT(next == args.end());
    return out;
}

QString CSqlText::Esc(const QString& text) {
    // Without a quote the text is returned without a copy.
    if (!text.contains(u'\'')) return text;
    QString out = text;
    out.replace(QStringLiteral("'"), QStringLiteral("''"));
    return out;
}

QString CSqlText::Fixed(double value, int decimals) {
    return TqbNumber::fixed(std::isfinite(value) ? value : 0.0, decimals);
}

QString CSqlText::Int(int value) { return QString::number(value); }

const QString CSqlText::kLikeEscape = QStringLiteral(" escape '\\' ");

QString CSqlText::LikeLiteral(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Example: "50%_a" becomes "50\%\_a".
        if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
        out += c;
    }
    return out;
}

QString CSqlText::Contains(const QString& text) {
    return QStringLiteral("%") + Esc(LikeLiteral(text)) + QStringLiteral("%");
}

bool CSqlText::IdList(const QString& ids, QString& out) {
    if (!CSysBLL::IsIdList(ids)) return false;
    // Example: "1,,2," becomes "1,2".
    out = ids.split(u',', Qt::SkipEmptyParts).join(u',');
    return true;
}
