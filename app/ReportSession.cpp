/*
 * Tracks the open report's path, main connection, root and numbered openings. BeginOpening issues
 * a number; CompleteOpening accepts only that number, and only once. Connect replaces the
 * connection.
 */
#include "app/ReportSession.h"

#include "app/TLoadThread.h"
#include "browse/uDirectoryList.h"
#include "platform/MainThread.h"
#include "report/SeenWholeKeeper.h"
#include "report/uCheckHelper.h"

ReportSession::ReportSession() = default;
ReportSession::~ReportSession() = default;

quintptr ReportSession::BeginOpening() {
    AssertMainThread();
    m_preparation = std::make_shared<PreparationOutcome>();
    m_preparation->whole.seenWhole = SeenWholeStamp(m_path);
    // Pre-increment makes the first opening 1, so 0 means none.
    return ++m_opening;
}

bool ReportSession::CompleteOpening(quintptr opening) {
    AssertMainThread();
    // Example: openings 1 and 2 begun, 1 finishing late is rejected; 2 twice succeeds once.
    if (opening != m_opening || opening == m_completed)
        return false; // late news of an earlier opening, or told twice
    m_completed = opening;
    return true;
}

void ReportSession::Connect() {
    AssertMainThread();
    // The keeper goes before the connection it was built on is replaced.
    m_keeper.reset();
    m_db = OpenConnection(m_path);
    // A preparation that succeeded saw the file whole: keep that, and keep
    // it current across this window's own commits.
    const bool prepared = m_preparation && !m_preparation->failure;
    // Only a successful preparation that recorded now starts a keeper.
    if (m_db && prepared && m_preparation->whole.now) {
        RememberSeenWhole(m_path, *m_preparation->whole.now);
        m_keeper = std::make_unique<SeenWholeKeeper>(m_db.get(), m_path, *m_preparation->whole.now);
    }
}

void ReportSession::Committed() {
    AssertMainThread();
    if (m_keeper)
        m_keeper->Committed();
}

void ReportSession::SetRoot(std::unique_ptr<TDirectoryList> root) { m_root = std::move(root); }

void ReportSession::DropRoot() { m_root.reset(); }

void ReportSession::Disconnect() {
    AssertMainThread();
    // The keeper holds the connection's raw pointer, so it goes before m_db.
    m_keeper.reset();
    m_db.reset();
    FreeCheckHelper();
}
