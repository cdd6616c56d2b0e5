#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The program's interface fonts, chosen in this one place. The dialogs name the Windows families
// "宋体", "Tahoma" and "Arial"; each is mapped onto fonts of the Debian packages the set-up
// installs, loaded from their files at start, so a book shows the same texts in the same widths
// on every desktop, whatever else fontconfig would pick (a wider CJK font, the desktop's own).
//   宋体, SimSun, 宋体_GB2312  ->  WenQuanYi Micro Hei (fonts-wqy-microhei)
//   Tahoma, Arial             ->  DejaVu Sans (fonts-dejavu-core), its CJK from WenQuanYi
// A font file that is missing leaves its family to fontconfig's own choice.
class CUiFonts {
public:
    // Loads the font files, maps the Windows families and makes 12-pixel 宋体 the font of every
    // widget that names none. Once, after the application object exists, before any window.
    static void Install();

    // The families a face stands for, in the order they are tried. An unmapped face stands for
    // itself, then for 宋体's families.
    static QStringList Families(const QString& face);
    // Maps a face onto other families from now on (fonts made after the call use them).
    static void MapFamily(const QString& face, const QStringList& families);

    // The face at a pixel height; weight on the 100..900 scale, 0 for normal.
    static QFont Font(const QString& face, int pixelHeight, int weight = 0);

    // The font files loaded by Install that were there.
    static QStringList LoadedFiles();
};
