#pragma once

// Running a check as a user whom file permissions bind, also when the tests run as the
// superuser: the check runs on a thread of its own that gives up, for good and for that thread
// only, the capabilities that override permissions (Linux keeps capabilities per thread).

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace permissions_bind {

inline bool dropOverridesOfThisThread() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        const unsigned bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Whether this thread is refused the writing of a read-only file of its own.
inline bool permissionsBindThisThread() {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("read-only")));
    const int made = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0444);
    if (made < 0) return false;
    ::close(made);
    const int opened = ::open(path.constData(), O_WRONLY);
    if (opened < 0) return true;
    ::close(opened);
    return false;
}

}  // namespace permissions_bind

// Runs check where file permissions bind and waits for it; false, without running it, when
// they cannot be made to bind (the test then skips). gtest's EXPECT_ macros may be used in the
// check; an ASSERT_ ends the check only.
inline bool RunWherePermissionsBind(const std::function<void()>& check) {
    bool ran = false;
    std::thread worker([&] {
        if (::geteuid() == 0) permissions_bind::dropOverridesOfThisThread();
        if (!permissions_bind::permissionsBindThisThread()) return;
        ran = true;
        check();
    });
    worker.join();
    return ran;
}

#define TQB_SKIP_WHERE_PERMISSIONS_DO_NOT_BIND                                                 \
    GTEST_SKIP() << "file permissions cannot be made to bind here (the superuser without the " \
                    "right to give up overriding them)"
