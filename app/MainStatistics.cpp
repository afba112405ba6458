// The statistics tab's side of the window: the panel pauses its figures
// for the user's input by itself; the window pauses them before it uses
// the connection (every job, every write) and tells what they describe.
#include "app/Main.h"
#include "app/StatisticsPanel.h"
#include "browse/uDirectoryList.h"

void TMainForm::WireStatistics() {
    statisticsPanel->PauseOnInput([this] { return JobRunning(); });
}

void TMainForm::PauseStatistics() {
    if (statisticsPanel)
        statisticsPanel->Pause();
}

void TMainForm::StatisticsReportOpened() {
    if (m_session.Shown())
        statisticsPanel->ReportOpened(m_session.Connection(), m_session.Root()->id);
}

void TMainForm::StatisticsReportClosing() { statisticsPanel->ReportClosed(); }

void TMainForm::StatisticsMarksChanged() { statisticsPanel->MarksChanged(); }

void TMainForm::StatisticsFolderFocused(const TDirectoryList *folder) {
    if (folder)
        statisticsPanel->FolderFocused(folder->id, folder->Name().toString());
}
