/*
 * Fills the file list with a folder's loaded child records, one top-level node each. Each node's
 * shown mark is copied from the folder tree right after a load, or else comes from one row read
 * per child that also reports its comment. TAddingThread runs the filling in a worker and turns
 * progress calls into busy-window text and refresh requests.
 */
#include "browse/utAddingFiles.h"

#include "browse/uDirectoryList.h"
#include "platform/CheckTree.h"
#include "platform/WindowMessages.h"
#include "platform/BusyWindow.h"
#include "browse/uShownMarks.h"
#include "marks/uMarkPropagation.h"
#include "report/uCheckHelper.h"

#include <exception>
#include <utility>

QString AddingFilesText(qint64 remaining) {
    // The two lines are joined by a carriage return.
    return QStringLiteral("Добавление файлов. Пожалуйста подождите.") + QChar(13) +
           QStringLiteral("Осталось: ") + QString::number(remaining);
}

int FillFileList(sqlite3 *db, CheckTree &fileList, CheckNode *, CheckTree &folderTree,
                 TDirectoryList &folder, const std::function<void(qint64 remaining)> &onProgress,
                 std::vector<TDirectoryList *> *commentChanged, bool justLoaded) {
    int added = 0;
    try {
        // Children without a row of their own show what the folder passes on.
        const CheckState passedOn = db ? PassedOnMark(db, folder.id) : CheckState::Unticked;

        TDirectoryChildren &children = folder.Children();
        const qint64 count = static_cast<qint64>(children.size());
        for (qint64 i = 0; i < count; ++i) {
            TDirectoryList *child = children[static_cast<size_t>(i)].get();
            CheckNode *node = AddNode(fileList, nullptr, child);
            ++added;
            // Worked: with a count of 1200 this reports 1200, 700 and 200. The first child always
            // reports, so the total shows at once.
            if (i % 500 == 0 && onProgress)
                onProgress(count - i);
            // A child whose FolderNode is null falls through to the row read.
            if (CheckNode *loaded = justLoaded ? child->FolderNode(folderTree) : nullptr) {
                fileList.SetCheckStateDirect(node, folderTree.GetCheckState(loaded));
                continue;
            }
            // The mark and the comment come from one read of the item's row.
            bool hasComment = false;
            fileList.SetCheckStateDirect(node, ReadShownMarkAndComment(db, child->id, passedOn, hasComment).shown);
            // The flag is compared only when a database was read.
            if (commentChanged && db && hasComment != child->HasComment())
                commentChanged->push_back(child);
        }
    } catch (const std::exception &) {
        // the list keeps what was added so far
    }
    return added;
}

TAddingThread::TAddingThread(sqlite3 *db, BusyWindow *busy, CheckNode *folderNode, CheckTree *folderTree,
                             CheckTree *fileList, TDirectoryList *folder,
                             std::shared_ptr<std::vector<TDirectoryList *>> commentChanged, bool justLoaded)
    : WorkerThread(ReceiverOf(busy)), m_db(db), m_busy(busy), m_node(folderNode), m_folderTree(folderTree),
      m_fileList(fileList), m_folder(folder), m_commentChanged(std::move(commentChanged)),
      m_justLoaded(justLoaded) {}

void TAddingThread::Execute() {
    // The base posts the close request after this, on every path.
    if (!m_fileList || !m_folderTree || !m_folder)
        return;
    FillFileList(m_db, *m_fileList, m_node, *m_folderTree, *m_folder, [this](qint64 remaining) {
        // Without a busy window, progress is dropped. With one, the text is set before the refresh
        // is requested, so the repaint shows it.
        if (!m_busy)
            return;
        m_busy->SetText(AddingFilesText(remaining));
        PostMessage(m_busy->Receiver(), Msg::RefreshRequest);
    }, m_commentChanged.get(), m_justLoaded);
}
