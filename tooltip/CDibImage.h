#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "TipColor.h"

class QPainter;

// A device-independent bitmap kept in one block laid out as a packed BMP body: the 40-byte
// header, the colour table (blue, green, red, 0), then the pixel rows bottom-up, each padded to
// four bytes. The patterned fills use an 8-bit one as their canvas.
class CDibImage {
public:
    static constexpr int kHeaderSize = 40;
    static constexpr int kFileHeaderSize = 14;

    CDibImage() = default;
    virtual ~CDibImage() = default;
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    void Destroy();
    // The block, or null when it cannot be had (sizes out of range). Colours and pixels are
    // left as they come.
    uchar* Create(int width, int height, quint16 bitCount);
    int GetTotalSize() const;
    int GetPaletteSize() const { return 4 * m_nPaletteCount; }
    uchar* GetBits();
    const uchar* GetBits() const;
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitCount() const { return m_nBitCount; }
    int GetLineWidth() const { return m_nLineWidth; }
    int GetPaletteCount() const { return m_nPaletteCount; }
    const QByteArray& Block() const { return m_block; }

    void SetPaletteEntry(quint8 index, quint8 red, quint8 green, quint8 blue);
    QRgb PaletteEntry(int index) const;
    void TintPalette(COLORREF color, unsigned percent);
    void SetGrayPalette();
    void Fill(quint8 value);
    void SetPixelIndex(int x, int y, quint8 index);
    int PixelIndex(int x, int y) const;  // -1 outside or without a colour table
    void Copy(const CDibImage& other);

    // Draws the picture with its top-left corner at (x, y). The colour table is the one of the
    // first draw after Create.
    void Draw(QPainter& painter, int x, int y);
    // Copies the area (x, y, width, height) of the image into the drawing surface; the pixel
    // rows of the block stay as they are.
    void GrabFromDC(const QImage& source, int x, int y);
    // The drawing surface as the next Draw would paint it.
    QImage ToImage();
    // Writes a BMP file; false when empty or the file cannot be written.
    bool SaveBmp(const QString& path) const;

private:
    void MakeSection();

    QByteArray m_block;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitCount = 0;
    int m_nSizeImage = 0;
    int m_nLineWidth = 0;
    quint16 m_nPaletteCount = 0;
    QImage m_section;
};
