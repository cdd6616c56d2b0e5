#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CPlatform.h"

TestFolder::TestFolder() : m_dir(QDir::tempPath() + QStringLiteral("/tqb-case.XXXXXX")) {}

QString TestFolder::path() const { return m_dir.path() + u'/'; }

QString TestFolder::file(const QString& name) const { return path() + name; }

bool TestFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    QDir().mkpath(QFileInfo(f).absolutePath());
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray TestFolder::read(const QString& name) const {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString TestProgramFolder() { return CPlatform::ProgramFolder(); }

void RemoveTestBook() {
    QFile::remove(TestProgramFolder() + "data.info");
    QFile::remove(TestProgramFolder() + "web.info");
    QDir(TestProgramFolder() + "Backup/Auto").removeRecursively();
}

QString ScreenshotPath(const QString& name) {
#ifdef TQB_SCREENSHOT_DIR
    const QString dir = QStringLiteral(TQB_SCREENSHOT_DIR);
#else
    const QString dir = QDir::tempPath() + QStringLiteral("/tqb-screenshots");
#endif
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

QString TestLogText() {
    QString all;
    for (int i = 1; i <= 3; ++i) {
        QFile f(CPlatform::ProgramFolder() + QStringLiteral("log%1.txt").arg(i));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray b = f.readAll();
        if (b.size() > 2)
            all += QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + 2),
                                      (b.size() - 2) / 2);
    }
    return all;
}
