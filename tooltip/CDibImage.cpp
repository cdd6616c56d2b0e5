/*
 * Keeps a bitmap as one byte block laid out like the body of a BMP file (header, colour table,
 * bottom-up padded rows) and turns it into a QImage for drawing. Create sizes the block and writes
 * the header; the palette setters and pixel accessors then index into the block by offsets built
 * from kHeaderSize and the palette size. MakeSection builds a cached QImage only while none
 * exists, ToImage rewrites that image's rows from the block on every call, and GrabFromDC replaces
 * the cached image without touching the block. SaveBmp puts the 14-byte file header in front and
 * writes the block through QSaveFile.
 */
#include "CDibImage.h"

#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace {

// Writes in little-endian order, the byte order of BMP header fields, whatever the host order is.
void Put16(uchar* p, quint16 v) { qToLittleEndian(v, p); }
void Put32(uchar* p, quint32 v) { qToLittleEndian(v, p); }

}  // namespace

// Every accessor treats an empty block as no image. Clearing the cached surface makes the next
// draw rebuild it with the current colour table.
void CDibImage::Destroy() {
    m_block.clear();
    m_section = QImage();
    m_nWidth = m_nHeight = m_nBitCount = m_nSizeImage = m_nLineWidth = 0;
    m_nPaletteCount = 0;
}

uchar* CDibImage::Create(int width, int height, quint16 bitCount) {
    Destroy();
    if (width <= 0 || height <= 0 || bitCount == 0 || bitCount > 32) return nullptr;
    // Row stride is the bit width rounded up to whole 32-bit words, in bytes. Example: width 5 at
    // 24 bits is 120 bits, (120 + 31) >> 5 = 4 words, so 16 bytes.
    const qint64 line = ((qint64(width) * bitCount + 31) >> 5) << 2;
    // Only 1, 4 and 8 bits per pixel get a colour table; any other depth has none, so its pixels
    // follow the header directly.
    const int palette = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    // Example: 10x2 at 8 bits gives line (80 + 31) >> 5 << 2 = 12, so total = 40 + 1024 + 24 =
    // 1088 bytes.
    const qint64 total = kHeaderSize + 4 * palette + line * height;
    // Keeps every size a 32-bit field of the file header can hold.
    if (line * height > 0x3FFFFFFF || total > 0x3FFFFFFF) return nullptr;
    // The block is zero-filled, so every palette entry starts black and every pixel starts at
    // index 0.
    m_block = QByteArray(qsizetype(total), '\0');
    m_nWidth = width;
    m_nHeight = height;
    m_nBitCount = bitCount;
    m_nLineWidth = int(line);
    m_nSizeImage = int(line * height);
    m_nPaletteCount = quint16(palette);
    uchar* h = reinterpret_cast<uchar*>(m_block.data());
    // Header fields at fixed offsets: header size, width, a positive height (rows stored
    // bottom-up), one plane, bit count, compression, image size; bytes 24 to 39 stay zero.
    Put32(h, kHeaderSize);
    Put32(h + 4, quint32(width));
    Put32(h + 8, quint32(height));
    Put16(h + 12, 1);
    Put16(h + 14, bitCount);
    Put32(h + 16, 0);  // uncompressed
    Put32(h + 20, quint32(m_nSizeImage));
    return h;
}

int CDibImage::GetTotalSize() const {
    return m_block.isEmpty() ? 0 : kHeaderSize + GetPaletteSize() + m_nSizeImage;
}

uchar* CDibImage::GetBits() {
    if (m_block.isEmpty()) return nullptr;
    // Pixels start after the header and the four-byte palette entries.
    return reinterpret_cast<uchar*>(m_block.data()) + kHeaderSize + GetPaletteSize();
}

const uchar* CDibImage::GetBits() const {
    if (m_block.isEmpty()) return nullptr;
    return reinterpret_cast<const uchar*>(m_block.constData()) + kHeaderSize + GetPaletteSize();
}

void CDibImage::SetPaletteEntry(quint8 index, quint8 red, quint8 green, quint8 blue) {
    // The index is checked against the palette count, so on a depth without a table this does
    // nothing. Entries are stored blue, green, red, then a zero byte.
    if (m_block.isEmpty() || index >= m_nPaletteCount) return;
    uchar* e = reinterpret_cast<uchar*>(m_block.data()) + kHeaderSize + 4 * index;
    e[0] = blue;
    e[1] = green;
    e[2] = red;
    e[3] = 0;
}

QRgb CDibImage::PaletteEntry(int index) const {
    if (m_block.isEmpty() || index < 0 || index >= m_nPaletteCount) return 0;
    const uchar* e = reinterpret_cast<const uchar*>(m_block.constData()) + kHeaderSize + 4 * index;
    return qRgb(e[2], e[1], e[0]);
}

void CDibImage::TintPalette(COLORREF color, unsigned percent) {
    if (m_block.isEmpty()) return;
    // Each entry moves toward color by percent, capped at 100: new = (old * (100 - p) + color * p)
    // / 100. Example: old 200, color 0, 25 percent gives 150. The fourth byte is left alone.
    percent = qMin(percent, 100u);
    const int keep = 100 - int(percent), p = int(percent);
    uchar* e = reinterpret_cast<uchar*>(m_block.data()) + kHeaderSize;
    for (int i = 0; i < m_nPaletteCount; ++i, e += 4) {
        e[0] = uchar((e[0] * keep + TipBlue(color) * p) / 100);
        e[1] = uchar((e[1] * keep + TipGreen(color) * p) / 100);
        e[2] = uchar((e[2] * keep + TipRed(color) * p) / 100);
    }
}

void CDibImage::SetGrayPalette() {
    if (m_block.isEmpty() || m_nPaletteCount == 0) return;
    // Grey ramp by index, then the ends are forced to black and white; for 16 entries index 15
    // would otherwise be grey 15, not white.
    for (int i = 0; i < m_nPaletteCount; ++i)
        SetPaletteEntry(quint8(i), quint8(i), quint8(i), quint8(i));
    SetPaletteEntry(0, 0, 0, 0);
    SetPaletteEntry(quint8(m_nPaletteCount - 1), 255, 255, 255);
}

void CDibImage::Fill(quint8 value) {
    // The fill covers the padding bytes at the row ends as well.
    if (uchar* bits = GetBits()) std::memset(bits, value, size_t(m_nSizeImage));
}

void CDibImage::SetPixelIndex(int x, int y, quint8 index) {
    // Only 8-bit images with a table; other depths are left untouched.
    if (m_block.isEmpty() || m_nPaletteCount == 0 || m_nBitCount != 8) return;
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
    // y counts from the top but rows are stored bottom-up, so y = 0 in a 4-row image lands in
    // stored row 3.
    GetBits()[qsizetype(m_nHeight - y - 1) * m_nLineWidth + x] = index;
}

int CDibImage::PixelIndex(int x, int y) const {
    if (m_block.isEmpty() || m_nPaletteCount == 0 || m_nBitCount != 8) return -1;
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return -1;
    return GetBits()[qsizetype(m_nHeight - y - 1) * m_nLineWidth + x];
}

void CDibImage::Copy(const CDibImage& other) {
    if (other.m_block.isEmpty()) {
        Destroy();
        return;
    }
    // Create resets the fields and the cached surface, then the whole block, palette and pixels
    // included, is taken from other. If Create fails this object stays empty.
    if (Create(other.m_nWidth, other.m_nHeight, quint16(other.m_nBitCount)))
        m_block = other.m_block;
}

void CDibImage::MakeSection() {
    // Builds the surface only while none exists. An 8-bit one takes the colour table as it is now;
    // later palette changes do not reach it until Create or Destroy clears it.
    if (!m_section.isNull() || m_block.isEmpty()) return;
    if (m_nBitCount == 8) {
        m_section = QImage(m_nWidth, m_nHeight, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < m_nPaletteCount; ++i) table.append(PaletteEntry(i));
        m_section.setColorTable(table);
    } else {
        m_section = QImage(m_nWidth, m_nHeight, QImage::Format_RGB32);
    }
}

QImage CDibImage::ToImage() {
    MakeSection();
    // The rows are copied from the block on every call; 8-bit rows are copied as indices and
    // 24/32-bit pixels are reordered from blue, green, red. At other depths the surface pixels are
    // not written here.
    if (m_section.isNull()) return {};
    const uchar* bits = GetBits();
    for (int y = 0; y < m_nHeight; ++y) {
        // Display row y reads stored row height - 1 - y because the block keeps rows bottom-up.
        const uchar* row = bits + qsizetype(m_nHeight - y - 1) * m_nLineWidth;
        if (m_nBitCount == 8) {
            std::memcpy(m_section.scanLine(y), row, size_t(m_nWidth));
        } else if (m_nBitCount == 24 || m_nBitCount == 32) {
            QRgb* out = reinterpret_cast<QRgb*>(m_section.scanLine(y));
            const int step = m_nBitCount / 8;
            for (int x = 0; x < m_nWidth; ++x)
                out[x] = qRgb(row[x * step + 2], row[x * step + 1], row[x * step]);
        }
    }
    return m_section;
}

void CDibImage::Draw(QPainter& painter, int x, int y) {
    const QImage image = ToImage();
    if (!image.isNull()) painter.drawImage(x, y, image);
}

void CDibImage::GrabFromDC(const QImage& source, int x, int y) {
    MakeSection();
    if (m_section.isNull()) return;
    // For 8-bit surfaces the grabbed area is mapped onto the surface's colour table; otherwise it
    // is converted to the surface format.
    const QImage area = source.copy(x, y, m_nWidth, m_nHeight);
    m_section = m_section.format() == QImage::Format_Indexed8
                    ? area.convertToFormat(QImage::Format_Indexed8, m_section.colorTable())
                    : area.convertToFormat(m_section.format());
}

bool CDibImage::SaveBmp(const QString& path) const {
    if (path.isEmpty() || m_block.isEmpty()) return false;
    // The zero-initialised rest of the array leaves the reserved fields at zero. Offset 2 takes
    // the file size, offset 10 the offset of the pixels.
    uchar head[kFileHeaderSize] = {'B', 'M'};
    Put32(head + 2, quint32(GetTotalSize() + kFileHeaderSize));
    Put32(head + 10, quint32(kFileHeaderSize + kHeaderSize + GetPaletteSize()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(reinterpret_cast<const char*>(head), kFileHeaderSize);
    file.write(m_block.constData(), GetTotalSize());
    // QSaveFile replaces the target only when commit succeeds, so a failed save leaves any earlier
    // file as it was.
    return file.commit();
}
