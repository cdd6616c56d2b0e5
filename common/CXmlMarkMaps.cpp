/*
 * Stores named positions in numbered maps, each a fixed array of buckets chosen by the raw sum of
 * the name's UTF-16 units. A map must exist through MakeMap before Set or Find use it; Set updates
 * a same-named entry, reuses a free slot or grows the bucket, and DropIf compacts buckets so freed
 * slots are reused. The kLast flag marks the final slot of each bucket array and is kept on the
 * back slot through every change.
 */
#include "CXmlMarkMaps.h"

bool CXmlMarkMaps::MakeMap(int nMap, int nBuckets) {
    if (nMap < 0 || nMap >= kMaxMaps || nBuckets < 1 || nBuckets > kMaxBuckets) return false;
    if (nMap < int(m_maps.size())) return false;
    // Gaps below nMap are filled with maps of kDefaultBuckets buckets, so a map's number is always
    // its index in m_maps.
    while (int(m_maps.size()) < nMap) {
        Map lower;
        lower.buckets.resize(size_t(lower.nBuckets));
        m_maps.push_back(std::move(lower));
    }
    Map map;
    map.nBuckets = nBuckets;
    map.buckets.resize(size_t(nBuckets));
    m_maps.push_back(std::move(map));
    return true;
}

bool CXmlMarkMaps::HasMap(int nMap) const { return nMap >= 0 && nMap < int(m_maps.size()); }

int CXmlMarkMaps::BucketOf(const Map& map, const QString& name) const {
    unsigned sum = 0;
    for (QChar c : name) sum += c.unicode();
    // No case folding, so names match case-sensitively; e.g. "ab" gives 97 + 98 = 195 and 195 % 7
    // = 6 with the default count.
    return int(sum % unsigned(map.nBuckets));
}

void CXmlMarkMaps::Set(int nMap, const QString& name, int iPos, unsigned nWhat) {
    if (!HasMap(nMap)) return;
    Map& map = m_maps[size_t(nMap)];
    std::vector<Entry>& bucket = map.buckets[size_t(BucketOf(map, name))];
    Entry* pFree = nullptr;
    for (Entry& e : bucket) {
        if (!(e.nFlags & kInUse)) {
            if (!pFree) pFree = &e;
            continue;
        }
        if (e.strName == name) {
            e.iPos = iPos;
            // The kLast bit is kept; nWhat replaces the previous kWasCurrent and kWasChild bits.
            e.nFlags = (e.nFlags & kLast) | kInUse | nWhat;
            return;
        }
    }
    if (!pFree) {
        // A full bucket grows to twice the index of its last entry plus 12 entries.
        const size_t old = bucket.size();
        // Sizes run 0, 2, 14, 38; new slots start unused, and pFree is taken only after the resize
        // because resizing may move the entries.
        bucket.resize(old == 0 ? 2 : 2 * (old - 1) + 12);
        for (Entry& e : bucket) e.nFlags &= ~unsigned(kLast);
        bucket.back().nFlags |= kLast;
        pFree = &bucket[old];
    }
    pFree->strName = name;
    pFree->iPos = iPos;
    pFree->nFlags = (pFree->nFlags & kLast) | kInUse | nWhat;
}

// The result points into the bucket's vector; a later Set that grows that bucket may move it.
const CXmlMarkMaps::Entry* CXmlMarkMaps::Find(int nMap, const QString& name) const {
    if (!HasMap(nMap)) return nullptr;
    const Map& map = m_maps[size_t(nMap)];
    for (const Entry& e : map.buckets[size_t(BucketOf(map, name))])
        if ((e.nFlags & kInUse) && e.strName == name) return &e;
    return nullptr;
}

void CXmlMarkMaps::DropIf(const std::function<bool(int)>& isReleased) {
    for (Map& map : m_maps) {
        for (std::vector<Entry>& bucket : map.buckets) {
            if (bucket.empty()) continue;
            // Live entries move to the front in their order; the rest fall out of use.
            size_t keep = 0;
            for (size_t i = 0; i < bucket.size(); ++i) {
                if ((bucket[i].nFlags & kInUse) && !isReleased(bucket[i].iPos)) {
                    if (keep != i) bucket[keep] = bucket[i];
                    ++keep;
                }
            }
            for (size_t i = keep; i < bucket.size(); ++i) bucket[i] = Entry();
            // Moved entries carry their old kLast bit along, so it is cleared everywhere and set
            // again on the back slot.
            for (Entry& e : bucket) e.nFlags &= ~unsigned(kLast);
            bucket.back().nFlags |= kLast;
        }
    }
}
