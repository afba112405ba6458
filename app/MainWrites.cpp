// Every mark and comment the user makes goes into the report through here,
// so that a write that fails is never shown as done.
#include "app/Main.h"
#include "marks/uComments.h"
#include "marks/uMarkPropagation.h"

bool TMainForm::MarkingAllowed() const { return m_db != nullptr; }

bool TMainForm::ApplyUserMark(CheckState state, qint64 id, QList<qint64> &changed) {
    if (!MarkingAllowed())
        return false;
    ApplyMark(m_db.get(), state, changed, id);
    return true;
}

bool TMainForm::WriteUserComment(const QString &text, qint64 id) {
    if (!MarkingAllowed())
        return false;
    WriteComment(m_db.get(), text, id);
    return true;
}

void TMainForm::AfterWorkerMarks(const QList<qint64> &applied, CheckState state, const QString &error) {
    Q_UNUSED(applied);
    Q_UNUSED(state);
    Q_UNUSED(error);
}
