#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// A hidden folder of the program's own in the program folder (.tqb-check-XXXXXX) for a copy of
// the book that is not to be taken for a book while it is being made: the copy a start checks,
// the book kept in a file of its own once data.info is no longer it. The process working in it
// holds a lock on it, which the kernel lets go of however the process ends, so a later start
// removes a folder that a process cut short left behind (RemoveLeftovers), never one in use.
class CWorkFolder {
public:
    // Made and locked in folder (with its trailing '/'); see IsValid.
    explicit CWorkFolder(const QString& folder);
    // Removed with everything in it, then unlocked.
    ~CWorkFolder();
    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString ErrorString() const { return m_dir.errorString(); }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }

    // Removes from folder the work folders that no live process holds and that hold nothing but
    // files whose names isWorkFile takes for the work's own: a folder of such a name that holds
    // anything more is the owner's, and keeps it all. The names of the folders removed.
    static QStringList RemoveLeftovers(const QString& folder,
                                       const std::function<bool(const QString&)>& isWorkFile);

private:
    QTemporaryDir m_dir;
    int m_nLock = -1;
};
