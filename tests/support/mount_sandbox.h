#pragma once

#include <QString>

namespace tarvola::testing {

// Disks that fail as a station's disks do: full, or read-only.
//
// A test process that needs them re-executes itself once, as root, under
// `unshare -m --propagation private` (enterMountSandbox, first thing in
// main). Inside, it may mount small file systems that no other process sees
// and that vanish with it. Root ignores permission bits, so a read-only
// disk is a read-only mount, never a chmod. Without root or unshare,
// mountSandboxUnavailableReason() says why and the tests that need it skip.

// Call first in main(), before any Qt object exists. May not return (exec).
// `extraPreload`, when given, is added to LD_PRELOAD of the new process.
void enterMountSandbox(int argc, char **argv, const char *extraPreload = nullptr);
// Empty when this process may mount file systems of its own.
QString mountSandboxUnavailableReason();

// A tmpfs of `sizeKiB` KiB mounted on `directory` (created when missing).
// Empty when done; otherwise why not.
QString mountSmallDisk(const QString &directory, int sizeKiB);
// Writes a file "remplissage" into `directory` until its file system has
// no byte left. Empty when the disk is full; otherwise why not.
QString fillDisk(const QString &directory);
// Detaches the file system mounted on `directory` (its files vanish).
void unmountDisk(const QString &directory);
// Remounts the file system mounted on `directory` read-only or read-write.
QString remountReadOnly(const QString &directory, bool readOnly);

} // namespace tarvola::testing

// main() of a test that mounts disks: sandbox first, then the usual main.
#define TARVOLA_MOUNT_SANDBOX_TEST_MAIN(TestClass, ApplicationClass)                                                   \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        ::tarvola::testing::enterMountSandbox(argc, argv);                                                             \
        ApplicationClass app(argc, argv);                                                                              \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// Inside a test function: skips, saying why, where this process cannot mount
// disks of its own (not root, no unshare).
#define REQUIRE_MOUNT_SANDBOX()                                                                                        \
    do {                                                                                                               \
        if (!::tarvola::testing::mountSandboxUnavailableReason().isEmpty())                                            \
            QSKIP(qPrintable(QStringLiteral("disques de test indisponibles : ") +                                      \
                             ::tarvola::testing::mountSandboxUnavailableReason()));                                    \
    } while (false)
