#pragma once

// Encoding names and the code pages they stand for (Windows numbering), and the iconv name
// under which each code page is converted here.
class CXmlCodePageTable {
public:
    // Code page marking UTF-32 code points ("UTF-32..." names); not a Windows code page.
    static constexpr int kUtf32Marker = 65005;

    // The code page of an encoding name in small letters, or -1 when unknown; hashed in 155
    // buckets by the sum of the UTF-16 units of the name.
    static int Lookup(const char16_t* pName, int nLength);
    // The iconv name of a code page, or null when iconv here has no converter for it.
    // Code page 0 is the ANSI code page of the systems the program is made for, 936.
    static const char* IconvName(int nCodePage);
};
