#pragma once
// A full disk on demand: a VFS over the default one whose writes fail with
// SQLITE_FULL while FailWrites() is set. Installed as the default, so every
// connection opened afterwards goes through it; with the flag clear it only
// passes calls on.
#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace faulty {

inline std::atomic<bool> &FailWrites() {
    static std::atomic<bool> fail{false};
    return fail;
}

struct File {
    sqlite3_file base;
    sqlite3_file *real; // the default VFS's file, placed right after
};

inline sqlite3_file *Real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

inline int Close(sqlite3_file *f) { return Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK; }
inline int Read(sqlite3_file *f, void *p, int n, sqlite3_int64 off) { return Real(f)->pMethods->xRead(Real(f), p, n, off); }
inline int Write(sqlite3_file *f, const void *p, int n, sqlite3_int64 off) {
    if (FailWrites().load())
        return SQLITE_FULL;
    return Real(f)->pMethods->xWrite(Real(f), p, n, off);
}
inline int Truncate(sqlite3_file *f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
inline int Sync(sqlite3_file *f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
inline int FileSize(sqlite3_file *f, sqlite3_int64 *size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
inline int Lock(sqlite3_file *f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
inline int Unlock(sqlite3_file *f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
inline int CheckReservedLock(sqlite3_file *f, int *out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
inline int FileControl(sqlite3_file *f, int op, void *arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
inline int SectorSize(sqlite3_file *f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
inline int DeviceCharacteristics(sqlite3_file *f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

// Version 1: no shared memory (no WAL) and no memory mapping, so every
// write goes through Write above.
inline const sqlite3_io_methods kMethods = {1,     Close, Read,        Write,           Truncate,
                                            Sync,  FileSize, Lock, Unlock, CheckReservedLock,
                                            FileControl, SectorSize, DeviceCharacteristics};

inline sqlite3_vfs *Below() {
    static sqlite3_vfs *below = sqlite3_vfs_find(nullptr);
    return below;
}

inline int Open(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags) {
    auto *file = reinterpret_cast<File *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    std::memset(file->real, 0, static_cast<size_t>(Below()->szOsFile));
    const int rc = Below()->xOpen(Below(), name, file->real, flags, outFlags);
    file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
    return rc;
}

// Installs the VFS as the default once; later calls do nothing.
inline void Install() {
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs v = *Below();
        v.iVersion = 1; // older entry points only, all passed on below
        v.szOsFile = static_cast<int>(sizeof(File)) + Below()->szOsFile;
        v.zName = "kiln-faulty";
        v.pNext = nullptr;
        v.xOpen = Open;
        v.xDelete = [](sqlite3_vfs *, const char *n, int s) { return Below()->xDelete(Below(), n, s); };
        v.xAccess = [](sqlite3_vfs *, const char *n, int fl, int *o) { return Below()->xAccess(Below(), n, fl, o); };
        v.xFullPathname = [](sqlite3_vfs *, const char *n, int size, char *o) {
            return Below()->xFullPathname(Below(), n, size, o);
        };
        v.xDlOpen = [](sqlite3_vfs *, const char *n) { return Below()->xDlOpen(Below(), n); };
        v.xDlError = [](sqlite3_vfs *, int n, char *m) { Below()->xDlError(Below(), n, m); };
        v.xDlSym = [](sqlite3_vfs *, void *h, const char *s) { return Below()->xDlSym(Below(), h, s); };
        v.xDlClose = [](sqlite3_vfs *, void *h) { Below()->xDlClose(Below(), h); };
        v.xRandomness = [](sqlite3_vfs *, int n, char *o) { return Below()->xRandomness(Below(), n, o); };
        v.xSleep = [](sqlite3_vfs *, int us) { return Below()->xSleep(Below(), us); };
        v.xCurrentTime = [](sqlite3_vfs *, double *t) { return Below()->xCurrentTime(Below(), t); };
        v.xGetLastError = [](sqlite3_vfs *, int n, char *m) { return Below()->xGetLastError(Below(), n, m); };
        return v;
    }();
    static const bool registered = sqlite3_vfs_register(&vfs, 1) == SQLITE_OK;
    (void)registered;
}

// Clears the flag when the scope ends, whatever happens.
class FullDisk {
public:
    FullDisk() { FailWrites().store(true); }
    ~FullDisk() { FailWrites().store(false); }
};

} // namespace faulty
