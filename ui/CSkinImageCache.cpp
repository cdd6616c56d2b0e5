/*
 * Creates one cache object on first use and keeps one CSkinImage per path text; GetImage loads a
 * path on its first request and stores the object whether or not Load succeeded, so a failed file
 * is not retried until Remove drops it.
 */
#include "CSkinImageCache.h"

#include "CPlatform.h"
#include "CSkinImage.h"

CSkinImageCache* CSkinImageCache::s_pInstance = nullptr;

CSkinImageCache::CSkinImageCache() : m_strFolder(CPlatform::ProgramFolder()) {}

CSkinImageCache::~CSkinImageCache() = default;

CSkinImageCache* CSkinImageCache::GetInstance() {
    if (!s_pInstance) s_pInstance = new CSkinImageCache();
    return s_pInstance;
}

void CSkinImageCache::ReleaseInstance() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

CSkinImage* CSkinImageCache::GetImage(const QString& relativePath) {
    auto it = m_images.find(relativePath);
    if (it != m_images.end()) return it->second.get();
    auto image = std::make_unique<CSkinImage>();
    // The folder has a trailing '/', the relative path a leading '\'.
    QString rel = relativePath;
    while (rel.startsWith(u'\\') || rel.startsWith(u'/')) rel.remove(0, 1);
    image->Load(m_strFolder + rel);
    CSkinImage* result = image.get();
    m_images.emplace(relativePath, std::move(image));
    return result;
}

QPixmap CSkinImageCache::GetBitmap(const QString& relativePath) {
    return GetImage(relativePath)->GetHBitmap();
}

bool CSkinImageCache::Remove(const QString& relativePath) {
    return m_images.erase(relativePath) > 0;
}
