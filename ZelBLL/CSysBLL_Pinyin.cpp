#include "CSysBLL.h"

#include <QStringView>

#include "CCodePage.h"
#include "PinyinTable.h"

namespace {

// The first level of GB2312 is sorted by pinyin, so contiguous zone-position ranges give the
// initial of its 3,755 characters without any table search.
struct ZoneRange {
    int first;
    int last;
    char letter;
};

constexpr ZoneRange kZoneRanges[] = {
    {1601, 1636, 'A'}, {1637, 1832, 'B'}, {1833, 2077, 'C'}, {2078, 2273, 'D'}, {2274, 2301, 'E'},
    {2302, 2432, 'F'}, {2433, 2593, 'G'}, {2594, 2786, 'H'}, {2787, 3105, 'J'}, {3106, 3211, 'K'},
    {3212, 3471, 'L'}, {3472, 3634, 'M'}, {3635, 3721, 'N'}, {3722, 3729, 'O'}, {3730, 3857, 'P'},
    {3858, 4026, 'Q'}, {4027, 4085, 'R'}, {4086, 4389, 'S'}, {4390, 4557, 'T'}, {4558, 4683, 'W'},
    {4684, 4924, 'X'}, {4925, 5248, 'Y'}, {5249, 5589, 'Z'},
};

constexpr int kFirstLevelStart = 1601;
constexpr int kFirstLevelEnd = 5589;

}  // namespace

int CSysBLL::GetFirstPY(const QString& text, QString& code) {
    std::u16string out;
    GetFirstPY(text.toStdU16String(), out);
    code = QString::fromStdU16String(out);
    return 1;
}

int CSysBLL::GetFirstPY(const std::u16string& text, std::u16string& code) {
    // Code page 936 both ways, whatever the user's locale; a character it lacks becomes '?'.
    const QByteArray narrow = CCodePage::ToCP936(QString::fromStdU16String(text));
    std::string narrowCode;
    const int result = GetFirstPY(narrow.toStdString(), narrowCode);
    code = CCodePage::FromCP936(QByteArray::fromStdString(narrowCode)).toStdU16String();
    return result;
}

int CSysBLL::GetFirstPY(const std::string& text, std::string& code) {
    code.clear();
    if (text.empty()) return 0;
    const int result = static_cast<unsigned char>(text[0]) < 128 ? 1 : 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 128) {
            code += char(lead);
            ++i;
            continue;
        }
        const unsigned char trail = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0;
        std::string letter;
        // Only a true GB2312 pair (both bytes 0xA1 or above) has a zone-position code; the
        // GBK additions share lead bytes with the first level and must not fall into it.
        if (lead >= 0xA1 && trail >= 0xA1) {
            const int zone = (lead - 160) * 100 + (trail - 160);
            if (zone >= kFirstLevelStart && zone <= kFirstLevelEnd) FirstLetter(zone, letter);
        }
        if (letter.empty()) {
            const QByteArray bytes =
                i + 1 < n ? QByteArray(text.data() + i, 2) : QByteArray(text.data() + i, 1);
            letter = std::string(1, FirstLetter(CCodePage::FromCP936(bytes)));
        }
        code += letter;
        i += 2;
    }
    return result;
}

QString CSysBLL::GetFirstLetter(QString text) {
    QString code;
    code.reserve(text.size());
    for (const QChar c : text) code += QChar(FirstLetter(QString(c)));
    return code;
}

void CSysBLL::FirstLetter(int zoneCode, std::string& letter) {
    for (const ZoneRange& r : kZoneRanges) {
        if (zoneCode >= r.first && zoneCode <= r.last) {
            letter = std::string(1, r.letter);
            return;
        }
    }
}

char CSysBLL::FirstLetter(const QString& character) {
    if (character.size() != 1) return ' ';
    const char16_t c = character.at(0).unicode();
    for (const PinyinInitialTable& t : g_pinyinInitialTables) {
        if (QStringView(t.chars, t.size).contains(QChar(c))) return t.letter;
    }
    return ' ';
}
