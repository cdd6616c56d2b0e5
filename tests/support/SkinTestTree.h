#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include "TestFolder.h"

// Makes the skin images drawn at build time (picfile/, Skin2/ in the build tree) part of this
// test's fresh program folder, as links: tests never write into them. A test folder that uses
// it makes its targets depend on skin_images.
inline bool LinkGeneratedSkin() {
    const QString folder = TestProgramFolder();
    for (const char* name : {"picfile", "Skin2"}) {
        const QString target = QStringLiteral(TQB_BUILD_DIR "/") + QLatin1String(name);
        const QString link = folder + QLatin1String(name);
        if (!QFileInfo::exists(link)) QFile::link(target, link);
    }
    return QFileInfo::exists(folder + QStringLiteral("picfile/Button/btn_set_normal.bmp"));
}
