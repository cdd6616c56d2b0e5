// Prints the lunar years FIRST..LAST of ICU's Chinese calendar, one line each:
//   year code first-day
// code: the month lengths in order from the highest bit used (set: 30 days, clear: 29), 12 bits,
// or 13 bits in a year with a leap month, whose place (the month it follows) stands in the bits
// from 16 upward; first-day: the solar date of the year's first day, YYYY-MM-DD.
//
// A helper of make_lunar_table.py, which compiles and runs it.
// Usage: icu_lunar_years FIRST LAST

#include <unicode/ucal.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// ICU counts Chinese years from 2637 BCE.
constexpr int kEpochOffset = 2637;
constexpr double kDayMs = 86400000.0;

struct Month {
    int number;
    bool leap;
    int length;
};

struct Year {
    std::vector<Month> months;
    int firstY = 0, firstM = 0, firstD = 0;
};

void check(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "%s: %s\n", what, u_errorName(status));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FIRST LAST\n", argv[0]);
        return 2;
    }
    const int firstYear = std::atoi(argv[1]);
    const int lastYear = std::atoi(argv[2]);

    UErrorCode status = U_ZERO_ERROR;
    const UChar utc[] = {'U', 'T', 'C', 0};
    UCalendar* greg = ucal_open(utc, -1, "en@calendar=gregorian", UCAL_GREGORIAN, &status);
    check(status, "gregorian calendar");
    UCalendar* chinese = ucal_open(utc, -1, "zh@calendar=chinese", UCAL_TRADITIONAL, &status);
    check(status, "chinese calendar");

    // Noon of each solar day from a little before the first lunar year to a little after the
    // last one: a lunar year starts between 21 January and 20 February.
    std::map<int, Year> years;
    ucal_clear(greg);
    ucal_setDateTime(greg, firstYear, UCAL_JANUARY, 1, 12, 0, 0, &status);
    check(status, "start date");
    for (double ms = ucal_getMillis(greg, &status);; ms += kDayMs) {
        ucal_setMillis(greg, ms, &status);
        ucal_setMillis(chinese, ms, &status);
        const int gy = ucal_get(greg, UCAL_YEAR, &status);
        const int gm = ucal_get(greg, UCAL_MONTH, &status) + 1;
        const int gd = ucal_get(greg, UCAL_DATE, &status);
        const int year = ucal_get(chinese, UCAL_EXTENDED_YEAR, &status) - kEpochOffset;
        const int month = ucal_get(chinese, UCAL_MONTH, &status) + 1;
        const int day = ucal_get(chinese, UCAL_DATE, &status);
        const bool leap = ucal_get(chinese, UCAL_IS_LEAP_MONTH, &status) != 0;
        check(status, "fields");
        if (gy > lastYear + 1 && year > lastYear) break;
        if (year < firstYear || year > lastYear) continue;
        Year& y = years[year];
        if (day == 1) {
            if (month == 1 && !leap) {
                y.firstY = gy;
                y.firstM = gm;
                y.firstD = gd;
            }
            y.months.push_back({month, leap, 0});
        }
        if (y.months.empty()) {
            std::fprintf(stderr, "lunar %d starts mid-month\n", year);
            return 1;
        }
        y.months.back().length = day;
    }

    for (int year = firstYear; year <= lastYear; ++year) {
        const Year& y = years[year];
        const size_t count = y.months.size();
        unsigned code = 0;
        int leapAfter = 0;
        for (size_t i = 0; i < count; ++i) {
            const Month& m = y.months[i];
            if (m.length != 29 && m.length != 30) {
                std::fprintf(stderr, "lunar %d month %d has %d days\n", year, m.number, m.length);
                return 1;
            }
            if (m.leap) leapAfter = m.number;
            if (m.length == 30) code |= 1u << (count - 1 - i);
        }
        if ((count != 12 && count != 13) || (count == 13) != (leapAfter != 0)) {
            std::fprintf(stderr, "lunar %d has %zu months\n", year, count);
            return 1;
        }
        code |= static_cast<unsigned>(leapAfter) << 16;
        std::printf("%d 0x%05X %04d-%02d-%02d\n", year, code, y.firstY, y.firstM, y.firstD);
    }
    ucal_close(chinese);
    ucal_close(greg);
    return 0;
}
