/*
 * Builds a sample drive report from a seed. A tree of entries is drawn first. It is then written
 * as an SQLite database into a temporary file beside the output, optionally deflated into a second
 * temporary file, and the result is renamed into place. WriteDatabase turns journaling off, opens
 * one transaction, writes the information facts, and then RowWriter inserts one row per tree entry
 * through a single prepared statement. RowWriter draws names, attributes and times from its own
 * generator, in row order, and uses KeySet to keep names unique within each parent folder.
 * TempFile removes any file that was not renamed, whichever way the function returns.
 */
#include "tools/ReportGenerator.h"

#include "tools/DeflateFile.h"
#include "tools/SampleNames.h"
#include "tools/SampleTree.h"

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// sqlite3_close_v2 defers the close until all statements are finalized; it serves the early
// returns, while the success path closes explicitly so it can check the result.
struct DbCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Paths are UTF-8, as SQLite takes them; Windows reads a narrow path in its
// ANSI code page, so it is handed over as UTF-8 explicitly.
fs::path PathOf(const std::string &utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// A file beside the target that is removed unless it was renamed into place.
class TempFile {
public:
    // The six X's become random characters, so the file lands in the target's folder and the later
    // rename stays within one file system. Auto-removal is off because the QTemporaryFile object
    // dies when the constructor ends; the destructor removes the file instead. If open fails,
    // path_ stays empty and valid() is false.
    explicit TempFile(const std::string &beside) {
        QTemporaryFile file(QString::fromStdString(beside) + QStringLiteral(".XXXXXX"));
        file.setAutoRemove(false);
        if (file.open()) {
            // As any file the producer writes, not private like a temporary file's.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                QFile::ReadGroup | QFile::ReadOther);
            // The handle closes when file goes out of scope at the end of the constructor; only
            // the name is kept.
            path_ = file.fileName().toStdString();
        }
    }
    // Runs on every way out of WriteSampleReport, so a file survives only if its path_ was cleared
    // by a successful rename.
    ~TempFile() {
        if (!path_.empty())
            QFile::remove(QString::fromStdString(path_));
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool valid() const { return !path_.empty(); }
    const std::string &path() const { return path_; }

    // Replaces a file already at target, as rename does on Linux.
    bool RenameTo(const std::string &target, std::string &error) {
        std::error_code ec;
        fs::rename(PathOf(path_), PathOf(target), ec);
        if (ec) {
            error = "cannot rename into " + target + ": " + ec.message();
            return false;
        }
        // Cleared only after success, so the destructor leaves the file now at target alone; after
        // a failed rename it still removes the temporary.
        path_.clear();
        return true;
    }

private:
    std::string path_;
};

// The schema as the producer declares it.
constexpr const char *kSchema =
    "CREATE TABLE struct_drive_table (ID_FILE INTEGER, ID_PARENT INTEGER, IS_FOLDER INTEGER, "
    "IS_DELETED INTEGER, F_NAME TEXT, F_SIZE INTEGER, F_ATTR INTEGER, F_CREATE TEXT, "
    "F_UPDATE TEXT, F_ACCESS TEXT, F_FLAGS INTEGER, F_CHILDREN_SIZE INTEGER);"
    "CREATE TABLE information (field_Name TEXT, value);";

// Twelve placeholders in the schema's column order; WriteRow binds them by these positions.
constexpr const char *kInsertRow =
    "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, "
    "F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, F_FLAGS, F_CHILDREN_SIZE) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

constexpr const char *kScanDate = "2024-03-15 10:42:17";
constexpr int64_t kScanSeconds = 1710499337;    // the scan date above
constexpr int64_t kOldestSeconds = 1041379200;  // 2003-01-01

// Runs one or more statements; on failure it prefers the message SQLite gives for the failing
// statement, falls back to the connection's last error, and frees the message.
bool Exec(sqlite3 *db, const char *sql, std::string &error) {
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = std::string("SQLite: ") + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return false;
}

// Always returns false, so callers can write return Fail(...); the message is the connection's
// last error, so it must come right after the call that failed.
bool Fail(sqlite3 *db, std::string &error) {
    error = std::string("SQLite: ") + sqlite3_errmsg(db);
    return false;
}

// FNV-1a over the name's bytes, with its starting value first mixed with the parent index, so the
// same name under two folders gives two keys. A collision between different pairs only adds a
// numbered suffix to a name.
uint64_t NameKey(int32_t parent, const std::string &name) {
    uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(static_cast<int64_t>(parent));
    for (unsigned char c : name)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// The set of name keys seen so far: open addressing, as a standard set of
// ten million keys spends more time in its nodes than the rows take to write.
class KeySet {
public:
    // Capacity is the smallest power of two, at least 16, that is no less than twice expected:
    // 1000 entries give 2048 slots. A power of two lets Place wrap with a mask.
    explicit KeySet(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected * 2)
            capacity <<= 1;
        slots_.assign(capacity, 0);
    }
    // True when key was not in the set.
    bool Insert(uint64_t key) {
        // Zero marks an empty slot, so a zero key is tracked by hasZero_; exchange returns the old
        // flag, which gives true only the first time.
        if (key == 0) // the empty slot's value, kept aside
            return !std::exchange(hasZero_, true);
        // Keeps the load at one half or less, so probe runs stay short and Place always finds an
        // empty slot. With 2048 slots the 1025th key doubles them to 4096 first. A duplicate also
        // triggers this check before it is found.
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        return Place(key);
    }

private:
    bool Place(uint64_t key) {
        const size_t mask = slots_.size() - 1;
        // Starts at the bits from 20 upward of the key times a fixed odd constant, masked to the
        // table, then probes linearly with wraparound; it ends at the key itself (a duplicate) or
        // at the first empty slot.
        for (size_t i = (key * 0x9E3779B97F4A7C15ull) >> 20 & mask;; i = (i + 1) & mask) {
            if (slots_[i] == key)
                return false;
            if (slots_[i] == 0) {
                slots_[i] = key;
                ++count_;
                return true;
            }
        }
    }
    // Doubles the table and reinserts each non-zero key; Place rebuilds count_, and hasZero_ is
    // unaffected.
    void Grow() {
        std::vector<uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        count_ = 0;
        for (uint64_t key : old)
            if (key != 0)
                Place(key);
    }

    std::vector<uint64_t> slots_;
    size_t count_ = 0;
    bool hasZero_ = false;
};

// Names and times, drawn row by row in the order the rows are written.
class RowWriter {
public:
    // rng_ gets o.seed mixed with a fixed constant, a seed distinct from the tree generator's;
    // usedNames_ is sized for one key per entry.
    RowWriter(const SampleTree &tree, const SampleReportOptions &o, sqlite3_stmt *insert)
        : tree_(tree), o_(o), insert_(insert), rng_(o.seed ^ 0x6E616D6573ull), usedNames_(tree.entries.size()) {}

    // Rows go in entry order, with index i becoming ID idBase + i; the first failed insert stops
    // the loop and reports SQLite's message.
    bool Write(sqlite3 *db, std::string &error) {
        for (size_t i = 0; i < tree_.entries.size(); ++i)
            if (!WriteRow(static_cast<int32_t>(i)))
                return Fail(db, error);
        return true;
    }

private:
    // A fixed name from the tree is used first and takes no draw; camera files are numbered by one
    // counter shared across all folders, starting at 1.
    std::string DrawName(const SampleEntry &e) {
        if (e.fixedName >= 0)
            return tree_.fixedNames[static_cast<size_t>(e.fixedName)];
        if (e.camera)
            return samplenames::CameraFileName(++cameraCount_, e.kind, rng_);
        return e.folder ? samplenames::FolderName(rng_) : samplenames::FileName(e.kind, rng_);
    }

    // Names within one folder stay distinct, as on a real file system.
    std::string UniqueName(int32_t parent, std::string name) {
        // The first free name wins. Otherwise a counter starting at 2 goes before the last
        // extension: a second photo.jpg in the folder becomes photo (2).jpg, and archive.tar.gz
        // becomes archive.tar (2).gz.
        if (usedNames_.Insert(NameKey(parent, name)))
            return name;
        const size_t dot = name.rfind('.');
        // A dot at position 0 is not an extension, so .profile becomes .profile (2).
        const bool keepExt = dot != std::string::npos && dot > 0;
        const std::string stem = keepExt ? name.substr(0, dot) : name;
        const std::string ext = keepExt ? name.substr(dot) : std::string();
        // Generated candidates enter the set too, so a later photo (2).jpg drawn in the same
        // folder becomes photo (2) (2).jpg.
        for (int n = 2;; ++n) {
            std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
            if (usedNames_.Insert(NameKey(parent, candidate)))
                return candidate;
        }
    }

    // Folders draw nothing. Each file always makes two draws: 0x20 plus 0x01 with chance 0.05 and
    // 0x02 with chance 0.03. So the draws for later rows depend only on the entries before them.
    int Attributes(const SampleEntry &e) {
        if (e.folder)
            return e.fixedName == 5 ? 0x16 : 0x10;  // the recycle bin is hidden and system
        int attr = 0x20;
        if (rng_.Chance(0.05))
            attr |= 0x01;
        if (rng_.Chance(0.03))
            attr |= 0x02;
        return attr;
    }

    // The draws come in a fixed order: the name, the three times, the format, the flags, and last
    // the attributes during binding. Reordering them changes the report drawn for a seed.
    bool WriteRow(int32_t index) {
        const SampleEntry &e = tree_.entries[static_cast<size_t>(index)];
        const std::string name = UniqueName(e.parent, DrawName(e));
        // Each upper bound runs from the previous time to the scan. Modification adds up to
        // 94,608,000 seconds (1095 days), but no more than the time left before the scan. Access
        // adds at most what remains after modification.
        const int64_t created = rng_.Between(kOldestSeconds, kScanSeconds - 86400);
        const int64_t updated = created + rng_.Between(0, std::min<int64_t>(kScanSeconds - created, 94'608'000));
        const int64_t accessed = updated + rng_.Between(0, kScanSeconds - updated);
        // One flag per row, so all three of a row's times share the same form, dotted in about 15%
        // of rows.
        const bool dotted = rng_.Chance(0.15);
        const std::string tc = samplenames::TimeText(created, dotted);
        const std::string tu = samplenames::TimeText(updated, dotted);
        const std::string ta = samplenames::TimeText(accessed, dotted);
        // 80% of rows get flags 0; the rest take a value from rng_.Below(16).
        const int flags = rng_.Chance(0.8) ? 0 : static_cast<int>(rng_.Below(16));

        sqlite3_stmt *st = insert_;
        sqlite3_bind_int64(st, 1, o_.idBase + index);
        // Root entries (parent < 0) get -1; every other entry gets its parent's ID on the same
        // idBase, so parent links hold for any --id-base.
        sqlite3_bind_int64(st, 2, e.parent < 0 ? -1 : o_.idBase + e.parent);
        sqlite3_bind_int(st, 3, e.folder ? 1 : 0);
        sqlite3_bind_int(st, 4, e.deleted ? 1 : 0);
        // SQLITE_STATIC makes SQLite use these buffers without copying; name, tc, tu and ta live
        // until after the step below.
        sqlite3_bind_text(st, 5, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 6, e.size);
        sqlite3_bind_int(st, 7, Attributes(e));
        sqlite3_bind_text(st, 8, tc.data(), static_cast<int>(tc.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 9, tu.data(), static_cast<int>(tu.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 10, ta.data(), static_cast<int>(ta.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 11, flags);
        // Only folders carry a children size; files store 0.
        sqlite3_bind_int64(st, 12, e.folder ? e.childrenSize : 0);
        const int rc = sqlite3_step(st);
        // Reset comes before the return, so the statement is ready for the next row even after a
        // failed step; the step's code alone decides the result.
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }

    const SampleTree &tree_;
    const SampleReportOptions &o_;
    sqlite3_stmt *insert_;
    SplitMix64 rng_;
    KeySet usedNames_;
    int64_t cameraCount_ = 0;
};

// Writes eight facts as name/value rows. drive_size is the sum of file sizes plus a third of it
// plus 4096: files totalling 3,000,000 bytes give 4,004,096. The && chain stops at the first
// failed insert.
bool WriteInformation(sqlite3 *db, const SampleTree &tree, const SampleReportOptions &o,
                      std::string &error) {
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO information (field_Name, value) VALUES (?, ?);", -1,
                           &raw, nullptr) != SQLITE_OK)
        return Fail(db, error);
    Stmt st(raw);
    int64_t used = 0;
    for (const auto &e : tree.entries)
        used += e.folder ? 0 : e.size;
    // The branch is chosen at compile time from each call's argument type: o.version, drive_size
    // and files_count bind as 64-bit integers, and the string literals bind as text.
    const auto put = [&](const char *name, auto value) {
        sqlite3_bind_text(st.get(), 1, name, -1, SQLITE_STATIC);
        if constexpr (std::is_integral_v<decltype(value)>)
            sqlite3_bind_int64(st.get(), 2, value);
        else
            sqlite3_bind_text(st.get(), 2, value, -1, SQLITE_STATIC);
        const int rc = sqlite3_step(st.get());
        sqlite3_reset(st.get());
        return rc == SQLITE_DONE;
    };
    const bool ok = put("version", o.version) && put("product", "Kiln Report Maker") &&
                    put("product_version", "1.0") && put("drive_label", "Локальный диск (C:)") &&
                    put("file_system", "NTFS") && put("drive_size", used + used / 3 + 4096) &&
                    put("scan_date", kScanDate) &&
                    put("files_count", static_cast<int64_t>(tree.entries.size()));
    return ok || Fail(db, error);
}

// Everything from the schema to the last row is one transaction. On any early return, DbCloser
// closes the handle and the caller's TempFile removes the file.
bool WriteDatabase(const std::string &path, const SampleTree &tree, const SampleReportOptions &o,
                   std::string &error) {
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   nullptr);
    // Wrapped before rc is checked, because sqlite3_open_v2 can return a handle even when it
    // fails; Fail reads that handle's message, and it must still be closed.
    Db db(raw);
    if (rc != SQLITE_OK)
        return Fail(db.get(), error);
    // Nobody else sees the file until it is renamed into place: no journal needed.
    if (!Exec(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                        "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-65536;", error) ||
        !Exec(db.get(), "BEGIN TRANSACTION;", error) || !Exec(db.get(), kSchema, error) ||
        !WriteInformation(db.get(), tree, o, error))
        return false;
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(db.get(), kInsertRow, -1, &insert, nullptr) != SQLITE_OK)
        return Fail(db.get(), error);
    Stmt guard(insert);
    if (!RowWriter(tree, o, insert).Write(db.get(), error))
        return false;
    // The insert statement is finalized before COMMIT and close, since sqlite3_close fails while
    // statements remain.
    guard.reset();
    if (!Exec(db.get(), "COMMIT;", error))
        return false;
    // release hands the handle to sqlite3_close, so a failure to close shows up as an error
    // instead of being deferred as in DbCloser.
    if (sqlite3_close(db.release()) != SQLITE_OK) {
        error = "cannot close " + path;
        return false;
    }
    return true;
}

} // namespace

// The tree is drawn from a generator on o.seed before any file exists. With compress, the
// database's TempFile removes it on return, and only the deflated copy takes o.out.
bool WriteSampleReport(const SampleReportOptions &o, std::string &error,
                       SampleReportSummary *summary) {
    SplitMix64 rng(o.seed);
    const SampleTree tree = BuildSampleTree(o.rows, rng);

    TempFile database(o.out);
    if (!database.valid()) {
        error = "cannot create a temporary file beside " + o.out;
        return false;
    }
    if (!WriteDatabase(database.path(), tree, o, error))
        return false;
    if (o.compress) {
        TempFile packed(o.out);
        if (!packed.valid()) {
            error = "cannot create a temporary file beside " + o.out;
            return false;
        }
        if (!DeflateFile(database.path(), packed.path(), error) || !packed.RenameTo(o.out, error))
            return false;
    } else if (!database.RenameTo(o.out, error)) {
        return false;
    }
    // The summary is written only after the rename has succeeded, so a failed run leaves it
    // untouched.
    if (summary) {
        *summary = SampleReportSummary{};
        summary->rows = static_cast<int64_t>(tree.entries.size());
        // Counts come from the tree, not from the database; a deleted folder counts in both
        // folders and deleted.
        for (const auto &e : tree.entries) {
            summary->folders += e.folder ? 1 : 0;
            summary->deleted += e.deleted ? 1 : 0;
        }
    }
    return true;
}
