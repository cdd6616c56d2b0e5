#!/usr/bin/env python3
"""Builds the lunar year table of the month calendar (ui/LunarYearTable.h and .cpp).

Every lunar year from FIRST_YEAR to LAST_YEAR becomes one code: the lengths of its months in
order, the first month in the highest bit used (a set bit is a month of 30 days, a clear bit
one of 29); 12 bits for a year without a leap month, 13 bits for a year with one, and the
number of the month that the leap month follows in the bits from 16 upward.

Sources, both Debian packages:
- python3-lunardate, whose table follows the published Chinese calendar tables, for every
  year it covers (up to 2099);
- ICU's Chinese calendar (libicu-dev, through the small icu_lunar_years.cpp that this script
  compiles) for the years after that. ICU computes the calendar astronomically with a simpler
  model of the moon and misplaces a few new moons that fall close to midnight, so it is only
  used where the published table ends; the years in which the two disagree are listed.
The script refuses to write when the sources do not join up (the first day of ICU's first
year must follow the last day of lunardate's last year) or when a row of the published table
that is known by heart comes out different.

Usage:
    make_lunar_table.py [OUTDIR]
OUTDIR defaults to the ui folder of this source tree. The output is committed, so the build
needs neither this script nor the two packages.
"""

import datetime
import os
import subprocess
import sys
import tempfile

import lunardate

FIRST_YEAR = 1921
LAST_YEAR = 2100
# Rows of the widely published table that must come out the same.
KNOWN_CODES = {1921: 0xA4B, 1922: 0x5164B, 2017: 0x60A57, 2020: 0x40E95}


def lunardate_year(year):
    """(code, first solar day) of a lunar year from lunardate, or None beyond its table."""
    try:
        first = lunardate.LunarDate(year, 1, 1).toSolarDate()
    except ValueError:
        return None
    months = []  # (month, leap, length) in order
    for month in range(1, 13):
        for leap in (False, True):
            try:
                lunardate.LunarDate(year, month, 1, leap).toSolarDate()
            except ValueError:
                continue  # no such (leap) month
            try:
                lunardate.LunarDate(year, month, 30, leap).toSolarDate()
                months.append((month, leap, 30))
            except ValueError:
                months.append((month, leap, 29))
    return encode(year, months), first


def encode(year, months):
    count = len(months)
    leap_after = [m for m, leap, _ in months if leap]
    if count not in (12, 13) or (count == 13) != (len(leap_after) == 1):
        sys.exit("lunar %d: %d months" % (year, count))
    code = 0
    for i, (_, _, length) in enumerate(months):
        if length not in (29, 30):
            sys.exit("lunar %d: a month of %d days" % (year, length))
        if length == 30:
            code |= 1 << (count - 1 - i)
    return code | (leap_after[0] << 16 if leap_after else 0)


def icu_years(first, last):
    """{year: (code, first solar day)} from ICU's Chinese calendar."""
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "icu_lunar_years")
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "icu-i18n", "icu-uc"],
                               check=True, capture_output=True, text=True).stdout.split()
        subprocess.run(["c++", "-std=c++17", "-O1", os.path.join(here, "icu_lunar_years.cpp"),
                        "-o", exe] + flags, check=True)
        out = subprocess.run([exe, str(first), str(last)], check=True, capture_output=True,
                             text=True).stdout
    years = {}
    for line in out.splitlines():
        year, code, day = line.split()
        years[int(year)] = (int(code, 16), datetime.date.fromisoformat(day))
    return years


def year_length(code):
    count = 13 if code >> 16 else 12
    return sum(30 if code >> i & 1 else 29 for i in range(count))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "ui")

    icu = icu_years(FIRST_YEAR, LAST_YEAR)
    rows = {}
    for year in range(FIRST_YEAR, LAST_YEAR + 1):
        found = lunardate_year(year)
        if found:
            rows[year] = found + ("lunardate",)
        else:
            rows[year] = icu[year] + ("ICU",)

    differ = [y for y in rows if rows[y][2] == "lunardate" and rows[y][:2] != icu[y]]
    print("ICU differs from the published table in %d years: %s"
          % (len(differ), " ".join(map(str, differ))))
    for year in range(FIRST_YEAR + 1, LAST_YEAR + 1):
        prev_code, prev_first, _ = rows[year - 1]
        expected = prev_first + datetime.timedelta(days=year_length(prev_code))
        if rows[year][1] != expected:
            sys.exit("lunar %d starts on %s, the year before ends on %s"
                     % (year, rows[year][1], expected - datetime.timedelta(days=1)))
    for year, code in KNOWN_CODES.items():
        if rows[year][0] != code:
            sys.exit("lunar %d: 0x%X, the published table has 0x%X" % (year, rows[year][0], code))

    first_day = rows[FIRST_YEAR][1]
    sources = sorted({r[2] for r in rows.values()})
    last_published = max(y for y in rows if rows[y][2] == "lunardate")
    banner = ("// Generated by tools/lunar/make_lunar_table.py"
              " (python3-lunardate %d-%d, then ICU);\n"
              "// edit the generator, not this file.\n" % (FIRST_YEAR, last_published))
    with open(os.path.join(out_dir, "LunarYearTable.h"), "w", encoding="utf-8") as h:
        h.write(banner)
        h.write("#pragma once\n\n#include <cstdint>\n\n")
        h.write("// One code per lunar year: the month lengths in order from the highest bit used"
                " (set: 30\n// days, clear: 29), 12 bits, or 13 bits in a year with a leap month,"
                " whose place (the\n// month it follows) stands in the bits from 16 upward.\n")
        h.write("inline constexpr int kLunarFirstYear = %d;\n" % FIRST_YEAR)
        h.write("inline constexpr int kLunarLastYear = %d;\n" % LAST_YEAR)
        h.write("inline constexpr int kLunarYearCount = kLunarLastYear - kLunarFirstYear + 1;\n")
        h.write("// The solar date of the first day of kLunarFirstYear.\n")
        h.write("inline constexpr int kLunarFirstDayYear = %d;\n" % first_day.year)
        h.write("inline constexpr int kLunarFirstDayMonth = %d;\n" % first_day.month)
        h.write("inline constexpr int kLunarFirstDayDay = %d;\n" % first_day.day)
        h.write("extern const std::uint32_t g_lunarYearCodes[kLunarYearCount];\n")
    with open(os.path.join(out_dir, "LunarYearTable.cpp"), "w", encoding="utf-8") as cpp:
        cpp.write(banner)
        cpp.write('#include "LunarYearTable.h"\n\n// clang-format off\n')
        cpp.write("const std::uint32_t g_lunarYearCodes[kLunarYearCount] = {\n")
        for year in range(FIRST_YEAR, LAST_YEAR + 1):
            code, first, source = rows[year]
            note = "  // %d, from %s" % (year, first.isoformat())
            if code >> 16:
                note += ", leap month after %d" % (code >> 16)
            if source != "lunardate":
                note += " (%s)" % source
            cpp.write("    0x%05X,%s\n" % (code, note))
        cpp.write("};\n// clang-format on\n")
    print("%d lunar years written to %s (%s)" % (len(rows), out_dir, ", ".join(sources)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
