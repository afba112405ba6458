#pragma once
// The select-all worker: marks every result under the select-all row of a
// search page, one after the other in list order, behind the busy window.
#include "platform/CheckState.h"
#include "platform/WorkerThread.h"

#include <functional>

struct CheckNode;
class CheckTree;

class CheckingThread : public WorkerThread {
    Q_OBJECT
public:
    // The file list's checking handling, run for each result as if the view
    // had asked (search mode). An exception ends the job at that result.
    using CheckingHandler = std::function<void(CheckNode *node, CheckState &newState, bool &allowed)>;

    // busy gets the close request when the job ends, whatever happened;
    // mainWindow is the owner of the trees (kept for the job's messages).
    CheckingThread(QObject *busy, CheckTree *fileList, CheckNode *selectAllNode, CheckState state,
                   QObject *mainWindow, CheckingHandler checking);

    // How many results were handled, for the job's owner.
    int Handled() const { return m_handled; }

protected:
    void Execute() override;

private:
    CheckTree *m_fileList;
    CheckNode *m_node;
    CheckState m_state;
    QObject *m_mainWindow;
    CheckingHandler m_checking;
    int m_handled = 0;
};
