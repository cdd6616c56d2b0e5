/*
 * Grows, frees and copies the segmented record table. Full segments keep their address, while the
 * last segment is sized to the exact capacity, so growth within it reallocates and copies that one
 * segment. CopyFrom calls Reserve repeatedly, because each call adds at most one segment.
 */
#include "CXmlElementTable.h"

#include <algorithm>

CXmlElementTable::~CXmlElementTable() { Free(); }

void CXmlElementTable::Free() {
    for (CXmlElementRecord* seg : m_segments) delete[] seg;
    m_segments.clear();
    m_nCapacity = 0;
}

void CXmlElementTable::Reserve(int nCapacity) {
    if (nCapacity <= m_nCapacity) return;
    // b is the index of the last existing segment, and d the segment that would hold the new last
    // record.
    const int b = m_nCapacity > 0 ? (m_nCapacity - 1) >> kSegmentBits : 0;
    int d = (nCapacity - 1) >> kSegmentBits;
    // Growth is capped to one new segment. From 0 capacity, a request of 200000 gives d = 3, which
    // is cut to 1, and the capacity becomes 131072.
    if (d > b + 1) {
        d = b + 1;
        nCapacity = (b + 2) * kSegmentSize;
    }
    if (m_segments.size() <= size_t(d)) {
        m_segments.reserve(size_t(2 * d + 4));
        m_segments.resize(size_t(d) + 1, nullptr);
    }
    // A partly filled last segment becomes a full one before the next segment is started.
    if (b < d && m_nCapacity - b * kSegmentSize < kSegmentSize) {
        const int held = m_nCapacity - b * kSegmentSize;
        auto* full = new CXmlElementRecord[kSegmentSize]();
        if (m_segments[b]) std::copy(m_segments[b], m_segments[b] + held, full);
        delete[] m_segments[b];
        m_segments[b] = full;
    }
    // The target segment gets exactly the records it needs, e.g. 131072 - 65536 = 65536.
    const int size = nCapacity - kSegmentSize * d;
    auto* seg = new CXmlElementRecord[size_t(size)]();
    if (d == b && m_segments[d]) {
        const int held = m_nCapacity - b * kSegmentSize;
        std::copy(m_segments[d], m_segments[d] + held, seg);
        delete[] m_segments[d];
    }
    m_segments[d] = seg;
    m_nCapacity = nCapacity;
}

void CXmlElementTable::CopyFrom(const CXmlElementTable& other, int nCount, int nCapacity) {
    Free();
    nCount = std::min(nCount, other.Capacity());
    nCapacity = std::max(nCapacity, nCount);
    while (m_nCapacity < nCapacity) Reserve(nCapacity);
    for (int i = 0; i < nCount; ++i) (*this)[i] = other[i];
}
