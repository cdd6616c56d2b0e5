/*
 * Registers font files with Qt and maps the face names the dialogs use onto fixed family lists
 * held in one static table. Install loads each existing file once, recording successes in Loaded,
 * then sets a Qt substitution for every mapped face and sets the application font. Families and
 * Font read the same table, and MapFamily changes an entry and its substitution together. Install
 * needs the QApplication object.
 */
#include "CUiFonts.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QList>
#include <QPair>

namespace {

const QString kSong = QStringLiteral("宋体");
const QString kCjk = QStringLiteral("WenQuanYi Micro Hei");
const QString kLatin = QStringLiteral("DejaVu Sans");

// Where Debian's packages put the files.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

// Face -> families, the face as the code names it.
QList<QPair<QString, QStringList>>& Map() {
    // The table is built on first use, once, by the static initializer.
    static QList<QPair<QString, QStringList>> map = [] {
        QList<QPair<QString, QStringList>> m;
        for (const char* face : {"宋体", "SimSun", "宋体_GB2312", "新宋体", "NSimSun"})
            m.append({QString::fromUtf8(face), {kCjk}});
        for (const char* face : {"Tahoma", "Arial"})
            m.append({QString::fromUtf8(face), {kLatin, kCjk}});
        return m;
    }();
    return map;
}

const QStringList* Mapped(const QString& face) {
    for (const auto& [name, families] : Map())
        if (name.compare(face, Qt::CaseInsensitive) == 0) return &families;
    return nullptr;
}

QStringList& Loaded() {
    static QStringList files;
    return files;
}

// Qt tries a font's own families first and the substitutes after them; a face not on the
// machine then takes its mapped families instead of fontconfig's nearest match.
void Substitute(const QString& face, const QStringList& families) {
    QFont::removeSubstitutions(face);
    QFont::insertSubstitutions(face, families);
}

}  // namespace

void CUiFonts::Install() {
    for (const char* file : kFontFiles) {
        const QString path = QString::fromUtf8(file);
        // A repeated Install skips files already loaded; a missing file is skipped silently.
        if (Loaded().contains(path) || !QFileInfo::exists(path)) continue;
        // A failed load returns a negative id and is not recorded, so a later Install tries that
        // file again.
        if (QFontDatabase::addApplicationFont(path) >= 0) Loaded() << path;
    }
    for (const auto& [face, families] : Map()) Substitute(face, families);
    QApplication::setFont(Font(kSong, 12));
}

QStringList CUiFonts::Families(const QString& face) {
    if (const QStringList* mapped = Mapped(face)) return *mapped;
    QStringList families{face};
    // An unmapped face is followed by 宋体's families with no duplicates: "Foo" gives Foo, WenQuanYi
    // Micro Hei.
    for (const QString& f : *Mapped(kSong))
        if (!families.contains(f)) families << f;
    return families;
}

void CUiFonts::MapFamily(const QString& face, const QStringList& families) {
    bool known = false;
    for (auto& [name, mapped] : Map())
        if (name.compare(face, Qt::CaseInsensitive) == 0) {
            mapped = families;
            known = true;
        }
    if (!known) Map().append({face, families});
    Substitute(face, families);
}

QFont CUiFonts::Font(const QString& face, int pixelHeight, int weight) {
    QFont f;
    f.setFamilies(Families(face));
    f.setPixelSize(qMax(1, pixelHeight));
    // Zero or negative weights mean 400; others are clamped, so 50 gives 100 and 1000 gives 900.
    f.setWeight(QFont::Weight(weight <= 0 ? 400 : qBound(100, weight, 900)));
    return f;
}

QStringList CUiFonts::LoadedFiles() { return Loaded(); }
