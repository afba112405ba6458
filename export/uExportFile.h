#pragma once
// A work file beside the export file: the export is built in it and it
// replaces the export file only when complete, so a failed export never
// leaves a half-written file under the export's name.
#include <QString>
#include <QStringList>

#include <memory>

class QFile;

// Work files of target that an export ended by a kill left behind: exactly
// "<target>.XXXXXX" (six letters or digits) and their "-journal". Removes
// them and returns the names of those it could not remove. A work file that
// a running export holds (another viewer's, say) is no leftover: it and its
// journal are kept, and not counted as failures. Not while this process
// itself exports to target: the look at a work file would drop the locks
// SQLite holds on it here.
QStringList RemoveStrayWorkFiles(const QString &target);

// The same for the export of the report at reportPath, as its opening clears
// them: never raises, and what stays is only returned.
QStringList RemoveStrayExportFiles(const QString &reportPath) noexcept;

// True for a file name that RemoveStrayWorkFiles would remove for the target
// file name exportName.
bool IsStrayWorkFileName(const QString &name, const QString &exportName);

class ExportWorkFile {
public:
    // Creates a unique file beside target holding a copy of target (when it
    // exists, so that tables the export does not write are kept). Raises
    // std::runtime_error when that cannot be done.
    explicit ExportWorkFile(const QString &target);
    ~ExportWorkFile(); // removes the work file unless it was committed
    ExportWorkFile(const ExportWorkFile &) = delete;
    ExportWorkFile &operator=(const ExportWorkFile &) = delete;

    const QString &Path() const { return m_path; }
    // Moves the work file over the target in one step; raises std::runtime_error.
    void Commit();

private:
    QString m_target;
    QString m_path;
    // Open, and locked where locks exist, for as long as the work file is in
    // use: that is how RemoveStrayWorkFiles tells it from a leftover.
    std::unique_ptr<QFile> m_hold;
    bool m_committed = false;
};
