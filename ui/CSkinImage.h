#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

class QPainter;

// One skin image file, loaded once and drawn in the ways the controls need: whole, a block,
// with the magenta colour key, or stretched as a nine-slice frame.
//
// Like the image files themselves it has two forms: the bitmap (the blitting form, made from
// ".bmp" files at once and from other formats on first need) and the decoded image (".png"
// and ".jpg" files, drawn with their own alpha). Drawing operations answer 1 when they drew
// and 0 when they had nothing to draw with. The image cache creates and owns every instance.
class CSkinImage {
public:
    CSkinImage() = default;
    virtual ~CSkinImage() = default;
    CSkinImage(const CSkinImage&) = delete;
    CSkinImage& operator=(const CSkinImage&) = delete;

    // Loads a file by the last three letters of its name, whatever their case: "BMP" as a
    // bitmap (another format under a ".bmp" name is still decoded by its content), "PNG" as
    // an image only, "JPG" as an image and a bitmap. Anything else is not loaded.
    // Answers whether something was loaded.
    bool Load(const QString& fullPath);

    // The bitmap, made from the decoded image on first need; null when there is none.
    QPixmap GetHBitmap();
    bool HasBitmap() const { return !m_bitmap.isNull(); }
    // The decoded image (".png", ".jpg" and ".bmp" files read by content).
    const QImage& GetImage() const { return m_image; }
    bool IsValid() const { return !m_image.isNull(); }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

    int Draw(QPainter* p, int x, int y);
    // Copies a cx x cy block from (sx, sy) of the bitmap, unscaled and without a key.
    int DrawPart(QPainter* p, int x, int y, int cx, int cy, int sx, int sy);
    int DrawTransparent(QPainter* p, int x, int y);
    // With a bitmap: the block unscaled, key 0xFF00FF left out. Without one: the decoded image
    // scaled into (x, y, cx, cy) with its alpha, answering 0 although it drew.
    int DrawTransparentPart(QPainter* p, int x, int y, int cx, int cy, int sx, int sy);
    // The decoded image at its natural size with its alpha; 0 when there is none.
    int DrawImage(QPainter* p, int x, int y);
    // Nine-slice of the bitmap into the rectangle (left, top, right, bottom exclusive): the
    // corners unscaled, edges and centre stretched; opaque.
    int DrawFrame(QPainter* p, int left, int top, int right, int bottom, int cornerLeft,
                  int cornerTop, int cornerRight, int cornerBottom);
    // The same nine pieces, each drawn with the key colour left out.
    int DrawFrameTransparent(QPainter* p, int left, int top, int right, int bottom, int cornerLeft,
                             int cornerTop, int cornerRight, int cornerBottom);

private:
    int DrawNineSlice(QPainter* p, int left, int top, int right, int bottom, int cl, int ct, int cr,
                      int cb, bool keyed);

    QPixmap m_bitmap;
    QImage m_image;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
