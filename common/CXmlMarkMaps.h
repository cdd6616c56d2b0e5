#pragma once

#include <QString>

#include <functional>
#include <vector>

// Named cursor positions of an XML document, in numbered maps of hashed buckets.
class CXmlMarkMaps {
public:
    enum : unsigned {
        kWasCurrent = 1,  // the record saved was the current element
        kWasChild = 2,    // ... the child; neither: the parent
        kInUse = 4,
        kLast = 8,  // last entry of its bucket's array
    };
    static constexpr int kDefaultBuckets = 7;
    // Map numbers and bucket counts are bounded so that a wild argument cannot exhaust memory.
    static constexpr int kMaxMaps = 256;
    static constexpr int kMaxBuckets = 65536;

    struct Entry {
        QString strName;
        int iPos = 0;
        unsigned nFlags = 0;
    };

    // Makes map nMap, and every missing map below it, with nBuckets buckets; true when nMap
    // was made, false when it existed or the arguments are out of range.
    bool MakeMap(int nMap, int nBuckets);
    bool HasMap(int nMap) const;
    // Saves a position under a name (overwriting an entry of the same name).
    void Set(int nMap, const QString& name, int iPos, unsigned nWhat);
    // The entry of that name, or null.
    const Entry* Find(int nMap, const QString& name) const;
    // Drops the entries whose record the predicate calls released.
    void DropIf(const std::function<bool(int)>& isReleased);

private:
    struct Map {
        int nBuckets = kDefaultBuckets;
        std::vector<std::vector<Entry>> buckets;  // an empty bucket holds no array yet
    };
    int BucketOf(const Map& map, const QString& name) const;
    std::vector<Map> m_maps;
};
