// The statistics tab's side of the window: the figures are computed on the
// main connection by a worker, so the window stops it before it uses the
// connection itself (any input of the user, every job, every write) and lets
// it go on once the window is quiet and no job runs.
#include "app/Main.h"
#include "app/StatisticsPanel.h"
#include "browse/uDirectoryList.h"
#include "platform/ufWaitForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace {

// Sees every input event of the application before its receiver does.
class InputWatch : public QObject {
public:
    InputWatch(QObject *parent, std::function<void()> onInput) : QObject(parent), m_onInput(std::move(onInput)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            m_onInput();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_onInput;
};

} // namespace

void TMainForm::WireStatistics() {
    m_statisticsResume = new QTimer(this);
    m_statisticsResume->setSingleShot(true);
    connect(m_statisticsResume, &QTimer::timeout, this, [this] {
        // The shared busy window stays made once a job has shown it: only
        // a job under way, or a release pass it is kept for, holds the figures back.
        if (JobRunning())
            m_statisticsResume->start(StatisticsPanel::kSettleMs);
        else
            statisticsPanel->Resume();
    });
    new InputWatch(this, [this] {
        if (statisticsPanel->Computing())
            PauseStatistics();
    });
}

void TMainForm::PauseStatistics() {
    if (!statisticsPanel || !m_statisticsResume)
        return;
    statisticsPanel->CancelForWrite();
    m_statisticsResume->start(StatisticsPanel::kSettleMs);
}

void TMainForm::StatisticsReportOpened() {
    if (m_session.Shown())
        statisticsPanel->ReportOpened(m_session.Connection(), m_session.Root()->id);
}

void TMainForm::StatisticsReportClosing() {
    if (m_statisticsResume)
        m_statisticsResume->stop();
    statisticsPanel->ReportClosed();
}

void TMainForm::StatisticsMarksChanged() { statisticsPanel->MarksChanged(); }

void TMainForm::StatisticsFolderFocused(const TDirectoryList *folder) {
    if (folder)
        statisticsPanel->FolderFocused(folder->id, folder->Name().toString());
}
