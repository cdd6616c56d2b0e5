#include "CSysBLL.h"

#include <QDate>
#include <QTime>
#include <QUuid>

#include <algorithm>

#include <cmath>

#include "CClock.h"
#include "CErrorReporter.h"
#include "CPlatform.h"
#include "TqbNumber.h"

namespace {

// The month key of the bill counters: the date's digits up to year and month (201110).
QString BillMonthKey(QString date) {
    date.remove(u'-');
    return date.size() < 7 ? date : date.left(6);
}

// The decimal digits at the start of a text, as atoi reads them (0 when there are none).
int LeadingNumber(const QString& text) { return TqbNumber::leadingInt(text); }

struct DateParts {
    int year = 1970;
    int month = 1;
    int day = 1;
    bool shortText = true;
};

// Year before the first '-', month after it, day after the second; a text of 7 characters or
// fewer stands for the start date. A part that is missing counts as 1.
DateParts SplitDate(const QString& text) {
    DateParts p;
    if (text.size() <= 7) return p;
    p.shortText = false;
    const qsizetype first = text.indexOf(u'-');
    if (first < 0) {
        p.year = LeadingNumber(text);
        return p;
    }
    p.year = LeadingNumber(text.left(first));
    const qsizetype second = text.indexOf(u'-', first + 1);
    p.month = LeadingNumber(text.mid(first + 1));
    if (second >= 0) p.day = LeadingNumber(text.mid(second + 1));
    return p;
}

QString DateText(int year, int month, int day) {
    return QString::asprintf("%d-%02d-%02d", year, month, day);
}

}  // namespace

void CSysBLL::GetCurrentDirectoryW(QString& folder) { folder = CPlatform::ProgramFolder(); }

QString CSysBLL::GetTimeNowLong() {
    const QDateTime now = CClock::Now();
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

QString CSysBLL::GetTimeNowShort() {
    const QDate d = CClock::Today();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

QString CSysBLL::GetSysStartDate() { return QStringLiteral("1970-01-01"); }

QString CSysBLL::GetBillCode(CppSQLite3DB& db, QString billType, QString date) {
    const QString month = BillMonthKey(date);
    QString prefix;
    int number = 0;
    try {
        // Bound values: the kind and the date never become part of the statement text.
        CppSQLite3Statement last =
            db.compileStatement(QStringLiteral(" SELECT * FROM BillCode WHERE BillType=? AND "
                                               "YearMonth=?  ORDER BY LastNO DESC LIMIT 1;"));
        last.bind(1, billType);
        last.bind(2, month);
        CppSQLite3Query q = last.execQuery();
        if (!q.eof()) {
            number = q.getIntField(QStringLiteral("LastNO")) + 1;
            prefix = q.getStringField(QStringLiteral("PreCode"));
            q.finalize();
        } else {
            q.finalize();
            number = 1;
            CppSQLite3Statement pre = db.compileStatement(
                QStringLiteral("SELECT PreCode FROM BillCode WHERE BillType=? LIMIT 1;"));
            pre.bind(1, billType);
            CppSQLite3Query pq = pre.execQuery();
            if (!pq.eof()) prefix = pq.getStringField(0);
            pq.finalize();
            CppSQLite3Statement ins = db.compileStatement(QStringLiteral(
                "INSERT INTO BillCode(BillType,PreCode,YearMonth,LastNO) VALUES(?, ?, ?, ?) ; "));
            ins.bind(1, billType);
            ins.bind(2, prefix);
            ins.bind(3, month);
            ins.bind(4, 0);
            ins.execDML();
        }
    } catch (const CppSQLite3Exception& e) {
        CErrorReporter::Report(e.errorMessage());
    }
    return prefix + month + QString::asprintf("%04d", number);
}

int CSysBLL::UpDateBillCode(CppSQLite3DB& db, QString billType, QString date) {
    CppSQLite3Statement st = db.compileStatement(
        QStringLiteral("UPDATE BillCode SET LastNO=LastNO+1 WHERE BillType=? AND YearMonth=?;"));
    st.bind(1, billType);
    st.bind(2, BillMonthKey(date));
    return st.execDML();
}

QString CSysBLL::CTime2CString(const QDateTime& time) {
    const QDate d = (!time.isValid() || time.toSecsSinceEpoch() < 0) ? CClock::Today()
                                                                     : time.toLocalTime().date();
    return DateText(d.year(), d.month(), d.day());
}

QDateTime CSysBLL::CString2CTime(QString text) {
    const DateParts p = SplitDate(text);
    const int year = std::clamp(p.year, 1970, 2038);
    // Month and day out of range roll over into the next ones, as the C library's mktime
    // does with a broken-down time.
    const QDate date = QDate(year, 1, 1).addMonths(p.month - 1).addDays(p.day - 1);
    return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

QDateTime CSysBLL::CString2COleDateTime(QString text) {
    const DateParts p = SplitDate(text);
    const QDate date(p.year, p.month, p.day);
    if (!date.isValid()) return QDateTime();
    return QDateTime(date, QTime(0, 0), Qt::LocalTime);
}

QString CSysBLL::COleDateTime2CString(const QDateTime& time) {
    if (!time.isValid()) return QString();
    const QDate d = time.date();
    return DateText(d.year(), d.month(), d.day());
}

QString CSysBLL::GetNewCode(QString sample) {
    sample = sample.trimmed();
    if (sample.isEmpty()) return QString();
    qsizetype start = sample.size();
    while (start > 0 && sample[start - 1] >= u'0' && sample[start - 1] <= u'9') --start;
    const qsizetype n = sample.size() - start;
    if (n == 0) return QString();
    // Count on the digit text itself, so a run longer than any integer still carries over.
    QString digits = sample.mid(start);
    qsizetype i = digits.size() - 1;
    while (i >= 0 && digits[i] == u'9') digits[i--] = u'0';
    if (i >= 0)
        digits[i] = QChar(digits[i].unicode() + 1);
    else
        digits.prepend(u'1');
    const QString result = sample.left(start) + digits;
    return result == sample ? QString() : result;
}

int CSysBLL::splitString(const QString& text, char separator, QStringList& parts) {
    parts = text.split(QChar(char16_t(static_cast<unsigned char>(separator))), Qt::KeepEmptyParts);
    return int(parts.size());
}

QString CSysBLL::Double2RMB(double amount) {
    static const char16_t* const kDigits[] = {u"零", u"壹", u"贰", u"叁", u"肆",
                                              u"伍", u"陆", u"柒", u"捌", u"玖"};
    static const char16_t* const kUnits[] = {u"分",     u"角",     u"元",     u"拾",    u"佰",
                                             u"仟",     u"万",     u"拾万",   u"佰万",  u"仟万",
                                             u"亿",     u"拾亿",   u"佰亿",   u"仟亿",  u"万亿",
                                             u"拾万亿", u"佰万亿", u"仟万亿", u"万万亿"};
    const QString tooLarge = QStringLiteral("数值过大，不能转换");
    if (amount == 0) return QStringLiteral("零元整");
    if (!std::isfinite(amount)) return tooLarge;
    const bool negative = amount < 0;
    // Fen rounded half away from zero on the amount as it is written (1.005 is one yuan and
    // one fen), not on its binary value, which may lie just below the half.
    QString digits = TqbNumber::fixed(std::fabs(amount), 2).remove(u'.');
    while (digits.size() > 1 && digits[0] == u'0') digits.remove(0, 1);
    // An amount below half a fen rounds to nothing at all: it reads as zero.
    if (digits == u"0") return QStringLiteral("零元整");
    if (digits.size() > 19) return tooLarge;

    const QString wan = QStringLiteral("万");
    const QString yi = QStringLiteral("亿");
    const QString wanYi = QStringLiteral("万亿");
    QString result;
    const qsizetype n = digits.size();
    for (qsizetype pos = 0; pos < n; ++pos) {
        const int d = digits[n - 1 - pos].unicode() - u'0';
        if (d != 0) {
            const QString unit = QString::fromUtf16(kUnits[pos]);
            const bool shortUnit = (pos >= 7 && pos <= 9 && result.contains(wan)) ||
                                   (pos >= 11 && pos <= 13 && result.contains(yi)) ||
                                   (pos >= 15 && pos <= 18 && result.contains(wanYi));
            result.prepend(QString::fromUtf16(kDigits[d]) + (shortUnit ? unit.left(1) : unit));
            continue;
        }
        if (pos == 2) {
            const bool jiaoZero = digits[n - 2] == u'0';
            result.prepend(jiaoZero ? QStringLiteral("元") : QStringLiteral("元零"));
        }
        if (!result.isEmpty() && result[0] != u'零' && result[0] != u'元') result.prepend(u'零');
    }
    if (result.endsWith(u'元')) result += u'整';
    if (negative) result.prepend(u'负');
    return result;
}

QString CSysBLL::GetNewSKUID() {
    const QUuid id = QUuid::createUuid();
    if (id.isNull()) return QString();
    return QString::asprintf("%x%x%x%02x%02x%02x%02x%02x%02x%02x%02x", uint(id.data1),
                             uint(id.data2), uint(id.data3), id.data4[0], id.data4[1], id.data4[2],
                             id.data4[3], id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
}
