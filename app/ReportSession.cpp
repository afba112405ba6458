#include "app/ReportSession.h"

#include "app/TLoadThread.h"
#include "browse/uDirectoryList.h"
#include "platform/MainThread.h"
#include "report/uCheckHelper.h"

ReportSession::ReportSession() = default;
ReportSession::~ReportSession() = default;

quintptr ReportSession::BeginOpening() {
    AssertMainThread();
    m_preparation = std::make_shared<PreparationOutcome>();
    return ++m_opening;
}

bool ReportSession::CompleteOpening(quintptr opening) {
    AssertMainThread();
    if (opening != m_opening || opening == m_completed)
        return false; // late news of an earlier opening, or told twice
    m_completed = opening;
    return true;
}

void ReportSession::Connect() {
    AssertMainThread();
    m_db = OpenConnection(m_path);
}

void ReportSession::SetRoot(std::unique_ptr<TDirectoryList> root) { m_root = std::move(root); }

void ReportSession::DropRoot() { m_root.reset(); }

void ReportSession::Disconnect() {
    AssertMainThread();
    m_db.reset();
    FreeCheckHelper();
}
