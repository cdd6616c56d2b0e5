#include "CFileChooser.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMimeDatabase>
#include <QSize>
#include <QStyle>
#include <QTreeView>

namespace {

// Types and icons from what a name and the file system's entry say, never from the content.
class CNameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override {
        QStyle* style = QApplication::style();
        switch (type) {
            case Computer:
                return style->standardIcon(QStyle::SP_ComputerIcon);
            case Desktop:
                return style->standardIcon(QStyle::SP_DesktopIcon);
            case Trashcan:
                return style->standardIcon(QStyle::SP_TrashIcon);
            case Network:
                return style->standardIcon(QStyle::SP_DriveNetIcon);
            case Drive:
                return style->standardIcon(QStyle::SP_DriveHDIcon);
            case Folder:
                return style->standardIcon(QStyle::SP_DirIcon);
            case File:
                break;
        }
        return style->standardIcon(QStyle::SP_FileIcon);
    }

    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return icon(Drive);
        if (info.isDir()) return icon(Folder);
        // The desktop's icon for the type its name gives, where the icon theme has one.
        const QMimeType mime = mimeOf(info);
        if (mime.isValid() && !mime.isDefault()) {
            for (const QString& name : {mime.iconName(), mime.genericIconName()}) {
                const QIcon themed = QIcon::fromTheme(name);
                if (!themed.isNull()) return themed;
            }
        }
        return icon(File);
    }

    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QApplication::translate("QAbstractFileIconProvider", "Drive");
        if (info.isDir()) return QApplication::translate("QAbstractFileIconProvider", "Folder");
        const QMimeType mime = mimeOf(info);
        if (mime.isValid() && !mime.isDefault() && !mime.comment().isEmpty()) return mime.comment();
        const QString suffix = info.suffix();
        return suffix.isEmpty()
                   ? QApplication::translate("QAbstractFileIconProvider", "File")
                   : QApplication::translate("QAbstractFileIconProvider", "%1 File").arg(suffix);
    }

private:
    // The file name as text: QMimeDatabase's overload for a QFileInfo looks at the file itself.
    static QMimeType mimeOf(const QFileInfo& info) {
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
};

CNameOnlyIconProvider& nameOnly() {
    static CNameOnlyIconProvider provider;
    return provider;
}

QString chosen(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

}  // namespace

void CFileChooser::Prepare(QFileDialog& dialog) {
    // The desktop's dialog finds types in its own way, by reading files among others.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Set before the dialog is shown: its list of files is filled from the event loop.
    dialog.setIconProvider(&nameOnly());
    // Wide enough for the size and date of each file in full, not cut to "…": the columns
    // take the width of what each folder shown holds.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(780, 460)));
    auto* list = dialog.findChild<QTreeView*>();
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (list && files)
        QObject::connect(files, &QFileSystemModel::directoryLoaded, list, [list] {
            for (int column = 1; column < list->header()->count(); ++column)
                list->resizeColumnToContents(column);
        });
}

QString CFileChooser::GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter) {
    QFileDialog dialog(parent, caption, dir, filter);
    Prepare(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return chosen(dialog);
}

QString CFileChooser::GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter) {
    QFileDialog dialog(parent, caption, dir, filter);
    Prepare(dialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name offered with the folder, as QFileDialog's own function offers it.
    if (!dir.isEmpty() && !QFileInfo(dir).isDir()) dialog.selectFile(dir);
    return chosen(dialog);
}

QString CFileChooser::GetExistingDirectory(QWidget* parent, const QString& caption,
                                           const QString& dir) {
    QFileDialog dialog(parent, caption, dir);
    Prepare(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return chosen(dialog);
}
