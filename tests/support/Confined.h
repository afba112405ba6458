#pragma once
// Tests that only mean something when the system refuses a write: as root a
// file's permissions refuse nothing, and a read-only mount needs a mount of
// the test's own. Such a test starts with
//   if (!confined::RunsHere(confined::Kind::PermissionsBind)) return;
// and, where this process cannot show the refusal, it is run again in a child
// process that can (a user namespace), whose verdict becomes the test's.
#include <QString>

namespace confined {

enum class Kind {
    PermissionsBind, // file and folder permissions apply to this process
    OwnMounts,       // may mount file systems of its own (Linux, a private mount namespace)
};

// True: go on with the test here. False: the test was run in a child, or
// skipped with the reason; return at once.
bool RunsHere(Kind kind);

#ifndef _WIN32
// In a test that RunsHere(Kind::OwnMounts): an empty file system on folder,
// seen by this process alone, and the same made read-only or writable again.
bool MountScratch(const QString &folder);
bool RemountReadOnly(const QString &folder, bool readOnly);
#endif

} // namespace confined
