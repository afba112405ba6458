// The check boxes of both trees show what the marks table holds.
#include "app/Main.h"
#include "app/SearchController.h"
#include "browse/uDirectoryList.h"
#include "browse/uShownMarks.h"
#include "marks/uMarkPropagation.h"

// Acts only when the first top-level row of the file list is the select-all row, which is how a
// search page looks; the results are that row's children. Each result except `except` is reset to
// EffectiveMark read from the connection.
void TMainForm::RefreshPageMarks(CheckNode *except) {
    CheckNode *page = m_filesTree.FirstChild(nullptr);
    const TDirectoryList *head = RecordOfNode(m_filesTree, page);
    if (!head || head->id != kSelectAllId)
        return;
    int ticked = 0, partly = 0, all = 0;
    for (CheckNode *result = m_filesTree.FirstChild(page); result; result = m_filesTree.NextSibling(result)) {
        const TDirectoryList *record = RecordOfNode(m_filesTree, result);
        if (!record)
            continue;
        // The row being changed keeps the state shown in the list, but it still counts toward the
        // select-all total.
        CheckState shown = m_filesTree.GetCheckState(result);
        if (result != except) {
            shown = EffectiveMark(m_session.Connection(), record->id);
            if (m_filesTree.GetCheckState(result) != shown)
                m_filesTree.SetCheckStateDirect(result, shown);
        }
        ++all;
        ticked += IsTicked(shown) ? 1 : 0;
        partly += IsPartly(shown) ? 1 : 0;
    }
    // A change under way is followed by the list's own tracking of the row.
    if (except || all == 0)
        return;
    // With 3 results of which 2 are ticked, ticked != all and ticked != 0, so the select-all row
    // becomes PartlyTicked; with 0 ticked and 0 partly it becomes Unticked.
    const CheckState row = ticked == all ? CheckState::Ticked
                           : ticked == 0 && partly == 0 ? CheckState::Unticked
                                                        : CheckState::PartlyTicked;
    m_filesTree.SetCheckStateDirect(page, row);
}

// The folder tree is always refreshed; the file list is refreshed either as a search page or as
// the focused folder's loaded rows, starting from the mark that folder passes on.
void TMainForm::RefreshShownMarks() {
    if (!m_session.Connection())
        return;
    RefreshFolderTreeMarks(m_session.Connection(), m_folderTree);
    if (m_search->Active()) {
        RefreshPageMarks(nullptr);
    } else if (const TDirectoryList *folder = RecordOfNode(m_folderTree, m_folderTree.Focused())) {
        RefreshLoadedBelow(m_session.Connection(), m_filesTree, nullptr, PassedOnMark(m_session.Connection(), folder->id));
    }
    RepaintTrees();
}
