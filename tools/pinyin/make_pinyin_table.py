#!/usr/bin/env python3
"""Builds the pinyin initial tables of the search codes from the Unihan database.

Every character of GB2312 (both levels) goes into the table of each initial letter that one
of its Mandarin readings begins with; a character of several readings with different initials
stands in several tables, and the lookup takes the first table that holds it (A, B, C ... Z).
Inside a table the characters are grouped by syllable in pinyin order, and by GB2312 code
within a syllable.

Readings come from three Unihan fields, merged: kXHC1983 (the modern standard dictionary),
kTGHZ2013 (the table of general standard characters) and kMandarin (the customary reading);
kHanyuPinyin is used only for a character that has none of them. The GB2312 code of a
character is its kGB0 field.

Usage:
    make_pinyin_table.py [UNIHAN] [OUTDIR]

UNIHAN is a folder holding Unihan_Readings.txt and Unihan_OtherMappings.txt (plain or .bz2,
as Debian's unicode-data package installs them in /usr/share/unicode) or a Unihan.zip file;
it defaults to /usr/share/unicode. OUTDIR defaults to the ZelBLL folder of this source tree.
The output (PinyinTable.h and PinyinTable.cpp) is committed, so the build needs neither this
script nor the data package.
"""

import bz2
import collections
import io
import os
import sys
import unicodedata
import zipfile

LETTERS = "ABCDEFGHJKLMNOPQRSTWXYZ"
READING_FIELDS = ("kXHC1983", "kTGHZ2013", "kMandarin", "kHanyuPinyin")


def open_unihan_file(source, name):
    """Text stream of one Unihan file from a folder (plain or .bz2) or from Unihan.zip."""
    if os.path.isfile(source) and source.endswith(".zip"):
        archive = zipfile.ZipFile(source)
        return io.TextIOWrapper(archive.open(name), encoding="utf-8")
    plain = os.path.join(source, name)
    if os.path.exists(plain):
        return open(plain, encoding="utf-8")
    packed = plain + ".bz2"
    if os.path.exists(packed):
        return bz2.open(packed, "rt", encoding="utf-8")
    zipped = os.path.join(source, "Unihan.zip")
    if os.path.exists(zipped):
        return open_unihan_file(zipped, name)
    sys.exit("cannot find %s in %s" % (name, source))


def read_fields(source, name, fields):
    """{code point: {field: value}} for the wanted fields, and the file's date line."""
    values = collections.defaultdict(dict)
    date = ""
    with open_unihan_file(source, name) as stream:
        for line in stream:
            if line.startswith("#"):
                if line.startswith("# Date:"):
                    date = line[2:].strip()
                continue
            parts = line.rstrip("\n").split("\t", 2)
            if len(parts) == 3 and parts[1] in fields:
                values[int(parts[0][2:], 16)][parts[1]] = parts[2]
    return values, date


def toneless(syllable):
    """A reading without tone marks, with ü written as v (so it sorts after u)."""
    decomposed = unicodedata.normalize("NFD", syllable.lower())
    plain = "".join(c for c in decomposed if not unicodedata.combining(c))
    return plain.replace("u\u0308", "v").replace("ü", "v")


def readings_of(fields):
    """The toneless readings of one character, most standard source first, no repeats."""
    found = []

    def add(values):
        for value in values:
            syllable = toneless(value)
            if syllable and syllable not in found:
                found.append(syllable)

    if "kXHC1983" in fields:
        add(entry.split(":", 1)[1] for entry in fields["kXHC1983"].split())
    if "kTGHZ2013" in fields:
        add(entry.split(":", 1)[1] for entry in fields["kTGHZ2013"].split())
    if "kMandarin" in fields:
        add(fields["kMandarin"].split())
    if not found and "kHanyuPinyin" in fields:
        add(r for entry in fields["kHanyuPinyin"].split() for r in entry.split(":", 1)[1].split(","))
    return found


def build(source):
    readings, date = read_fields(source, "Unihan_Readings.txt", set(READING_FIELDS))
    mappings, _ = read_fields(source, "Unihan_OtherMappings.txt", {"kGB0"})
    gb_code = {cp: int(f["kGB0"]) for cp, f in mappings.items()}

    # The GB2312 code in Unihan must agree with the code page's own bytes.
    for cp, code in gb_code.items():
        raw = chr(cp).encode("gb2312")
        if (raw[0] - 160) * 100 + (raw[1] - 160) != code:
            sys.exit("GB2312 code of U+%04X disagrees: %d" % (cp, code))

    tables = {letter: collections.defaultdict(list) for letter in LETTERS}
    missing = []
    for cp, code in sorted(gb_code.items(), key=lambda item: item[1]):
        if code < 1601:  # symbols and punctuation, zones 1 to 15
            continue
        syllables = readings_of(readings.get(cp, {}))
        if not syllables:
            missing.append(cp)
        seen_letters = set()
        for syllable in syllables:
            letter = syllable[0].upper()
            if letter not in tables:
                continue
            # One place per character and table: its first reading with that initial.
            if letter in seen_letters:
                continue
            seen_letters.add(letter)
            tables[letter][syllable].append((code, chr(cp)))
    if missing:
        sys.exit("no reading for " + " ".join("U+%04X" % cp for cp in missing))
    return tables, date


def write(tables, date, outdir):
    header = os.path.join(outdir, "PinyinTable.h")
    source = os.path.join(outdir, "PinyinTable.cpp")
    banner = (
        "// Generated by tools/pinyin/make_pinyin_table.py from the Unihan database\n"
        "// (%s); edit the generator, not this file.\n" % date
    )
    with open(header, "w", encoding="utf-8", newline="\n") as out:
        out.write(banner)
        out.write(
            "#pragma once\n\n"
            "// One initial letter and the GB2312 characters whose pinyin begins with it, grouped by\n"
            "// syllable in pinyin order.\n"
            "struct PinyinInitialTable {\n"
            "    char letter;\n"
            "    const char16_t* chars;\n"
            "    int size;\n"
            "};\n\n"
            "// The tables of A..Z without I, U and V (no syllable begins with them), in lookup order.\n"
            "inline constexpr int kPinyinInitialTableCount = %d;\n"
            "extern const PinyinInitialTable g_pinyinInitialTables[kPinyinInitialTableCount];\n"
            % len(LETTERS)
        )
    total = 0
    with open(source, "w", encoding="utf-8", newline="\n") as out:
        out.write(banner)
        out.write('#include "PinyinTable.h"\n\n')
        out.write("// clang-format off\n")
        out.write("namespace {\n\n")
        for letter in LETTERS:
            groups = tables[letter]
            out.write("const char16_t kTable%s[] =\n" % letter)
            size = 0
            for syllable in sorted(groups):
                chars = "".join(ch for _, ch in sorted(groups[syllable]))
                size += len(chars)
                out.write('    u"%s"  // %s\n' % (chars, syllable))
            out.write("    ;\n\n")
            total += size
        out.write("}  // namespace\n\n")
        out.write("const PinyinInitialTable g_pinyinInitialTables[kPinyinInitialTableCount] = {\n")
        for letter in LETTERS:
            out.write("    {'%s', kTable%s, int(sizeof(kTable%s) / sizeof(char16_t)) - 1},\n"
                      % (letter, letter, letter))
        out.write("};\n")
        out.write("// clang-format on\n")
    return total


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    outdir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "ZelBLL")
    tables, date = build(source)
    total = write(tables, date, os.path.normpath(outdir))
    distinct = len({ch for groups in tables.values() for chars in groups.values() for _, ch in chars})
    print("%d entries, %d characters" % (total, distinct))


if __name__ == "__main__":
    main()
