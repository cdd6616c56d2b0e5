#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One element of an XML document, as offsets into the document text (UTF-16 units).
// The start-tag and end-tag lengths have a field each, so that neither a huge start tag nor a
// long end-tag name can spill into the other.
struct CXmlElementRecord {
    int32_t nStart = 0;        // offset of the element's "<"
    int32_t nLength = 0;       // whole element, start tag to the end of the end tag
    int32_t nStartTagLen = 0;  // "<" to ">" of the start tag, inclusive
    int32_t nEndTagLen = 0;    // 0 for an element written as one tag
    uint32_t nFlags = 0;
    int32_t iParent = 0;  // 0 = document level
    int32_t iFirstChild = 0;
    int32_t iNext = 0;  // 0 = last sibling
    int32_t iPrev = 0;  // for the first child: the last child (the previous links form a ring)

    int32_t ContentStart() const { return nStart + nStartTagLen; }
    int32_t ContentLength() const { return nLength - nStartTagLen - nEndTagLen; }
    int32_t End() const { return nStart + nLength; }
    bool IsOneTag() const { return nStartTagLen == nLength; }
};

// Record flags.
enum : uint32_t {
    XMLREC_DELETED = 0x20000,
    XMLREC_FIRST = 0x80000,
    XMLREC_UNENDED = 0x100000,
    XMLREC_ILLFORMED = 0x800000,
};

// Element records in segments of 65536, so that a grown table does not move the records of
// its full segments.
class CXmlElementTable {
public:
    static constexpr int kSegmentBits = 16;
    static constexpr int kSegmentSize = 1 << kSegmentBits;

    CXmlElementTable() = default;
    ~CXmlElementTable();
    CXmlElementTable(const CXmlElementTable&) = delete;
    CXmlElementTable& operator=(const CXmlElementTable&) = delete;

    int Capacity() const { return m_nCapacity; }
    // Grows the table to hold nCapacity records; one call adds at most one segment.
    void Reserve(int nCapacity);
    // Frees every segment; the capacity becomes 0.
    void Free();
    // Copies the first nCount records of another table into this one (freed first), with a
    // capacity of at least nCapacity.
    void CopyFrom(const CXmlElementTable& other, int nCount, int nCapacity);

    CXmlElementRecord& operator[](int i) {
        return m_segments[size_t(i) >> kSegmentBits][i & (kSegmentSize - 1)];
    }
    const CXmlElementRecord& operator[](int i) const {
        return m_segments[size_t(i) >> kSegmentBits][i & (kSegmentSize - 1)];
    }

private:
    std::vector<CXmlElementRecord*> m_segments;  // the segment-pointer array
    int m_nCapacity = 0;
};
