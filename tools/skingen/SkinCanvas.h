#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// One image being drawn, and how it is written to its file.
//  KeyedBmp: 24-bit BMP; what stays (almost) unpainted becomes the colour key 0xFF00FF, the
//            rest is laid over the matte (the colour the picture usually sits on), so smooth
//            edges do not show a magenta fringe.
//  OpaqueBmp: 24-bit BMP, everything laid over the matte.
//  Png:       32-bit PNG with its alpha channel.
//  Jpg:       JPEG laid over the matte.
class SkinCanvas {
public:
    enum Kind { KeyedBmp, OpaqueBmp, Png, Jpg };

    SkinCanvas(int width, int height);
    QImage& image() { return m_image; }
    // The finished picture as it goes into the file.
    QImage finished(Kind kind, const QColor& matte) const;
    bool save(const QString& path, Kind kind, const QColor& matte) const;

    static constexpr QRgb kKey = 0xFFFF00FF;

private:
    QImage m_image;
};
