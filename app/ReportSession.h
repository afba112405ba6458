#pragma once
// The open report: its path, the main connection, the report root, and the
// numbered openings that tell a late preparation of an earlier report from
// the current one. Main thread only. The window decides when; this says
// what is open.
#include "report/SqliteHandles.h"

#include <QString>
#include <memory>

class SeenWholeKeeper;
class TDirectoryList;
struct PreparationOutcome;

class ReportSession {
public:
    ReportSession();
    ~ReportSession();

    const QString &Path() const { return m_path; }
    void SetPath(const QString &path) { m_path = path; }
    sqlite3 *Connection() const { return m_db.get(); }
    TDirectoryList *Root() const { return m_root.get(); }
    // The report's figures are in view: a root was loaded from the connection.
    bool Shown() const { return m_db && m_root; }

    // A new opening of Path(): its number, with a fresh preparation outcome
    // that its worker fills.
    quintptr BeginOpening();
    std::shared_ptr<PreparationOutcome> Preparation() const { return m_preparation; }
    // Whether a preparation's end belongs to the opening under way and was
    // not told before; it then counts as completed.
    bool CompleteOpening(quintptr opening);
    // The opening whose report is open (0: none yet).
    quintptr CompletedOpening() const { return m_completed; }
    quintptr LastOpening() const { return m_opening; }

    // Opens the main connection (raises on failure).
    void Connect();
    // The main connection committed this window's work.
    void Committed();
    void SetRoot(std::unique_ptr<TDirectoryList> root);
    // The root goes (its nodes must be gone first), then the connection.
    void DropRoot();
    void Disconnect();

    // The last inflation of a compressed report failed.
    bool InflationFailed() const { return m_inflateFailed; }
    void SetInflationFailed(bool failed) { m_inflateFailed = failed; }

private:
    QString m_path;
    SqliteConnection m_db;
    std::unique_ptr<TDirectoryList> m_root;
    std::unique_ptr<SeenWholeKeeper> m_keeper;
    std::shared_ptr<PreparationOutcome> m_preparation;
    quintptr m_opening = 0;
    quintptr m_completed = 0;
    bool m_inflateFailed = false;
};
