#pragma once

#include <map>
#include <memory>

#include <QPixmap>
#include <QString>

class CSkinImage;

// The process-wide cache of skin images, keyed by the exact path text relative to the program
// folder ("\picfile\Button\btn_set_normal.bmp"). Each path is loaded once per run; a file that
// cannot be loaded is kept as an empty image and never tried again. Images and bitmaps stay
// owned by the cache until ReleaseInstance: callers draw with them and never delete them.
// User-interface thread only.
class CSkinImageCache {
public:
    // Creates the cache on the first call (the program folder is read then).
    static CSkinImageCache* GetInstance();
    // Deletes the cache and every image in it; a later GetInstance starts a new one.
    static void ReleaseInstance();

    // The image's bitmap (made on first need); null for a file that did not load.
    QPixmap GetBitmap(const QString& relativePath);
    // The image object itself, never null; a PNG gets no bitmap until one is asked for.
    CSkinImage* GetImage(const QString& relativePath);
    // Deletes one image and its entry: true when the path was cached.
    bool Remove(const QString& relativePath);

    const QString& ProgramFolder() const { return m_strFolder; }

    virtual ~CSkinImageCache();

private:
    CSkinImageCache();

    std::map<QString, std::unique_ptr<CSkinImage>> m_images;
    QString m_strFolder;
    static CSkinImageCache* s_pInstance;
};
