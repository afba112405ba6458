#pragma once
// Tells the check-state changes the user makes from those the program makes.
// A press in either tree, or Space in the folder tree, arms the next change;
// the first change applied disarms it, so a tree's own cascade and a loader's
// changes are never stored one by one. The first file-list change after a
// press also names the node that was clicked (the select-all row needs it).
// Two stretches of program changes are never the user's either: the cascade
// of a select-all click onto its results, and a file-list mark mirrored onto
// the item's node in the folder tree.
struct CheckNode;

class MarkingGesture {
public:
    enum class Stage {
        Idle,    // changes come from the program
        Armed,   // the next change is the user's (Space, or a press already placed)
        Pressed, // a press: the next change is the user's, its file-list node unknown yet
        Spent,   // a press whose change was taken; its file-list node still unknown
    };
    Stage Current() const { return m_stage; }

    // A mouse press in either tree.
    void Pressed() {
        m_stage = Stage::Pressed;
        m_clicked = nullptr;
    }
    // A press in the file list ends a select-all cascade too: one whose
    // checked event never came must not leave the list deaf to this click.
    void FileListPressed() {
        Pressed();
        m_selectAllCascade = false;
    }
    // Space in the folder tree.
    void SpacePressed() {
        if (m_stage == Stage::Idle)
            m_stage = Stage::Armed;
        else if (m_stage == Stage::Spent)
            m_stage = Stage::Pressed;
    }
    bool Armed() const { return m_stage == Stage::Armed || m_stage == Stage::Pressed; }
    void Disarm() {
        if (m_stage == Stage::Armed)
            m_stage = Stage::Idle;
        else if (m_stage == Stage::Pressed)
            m_stage = Stage::Spent;
    }

    // The first file-list change after a press names the node clicked.
    void NoteFileListChange(CheckNode *node) {
        if (!PressPending())
            return;
        m_clicked = node;
        m_stage = m_stage == Stage::Pressed ? Stage::Armed : Stage::Idle;
    }
    // A press whose first file-list change has not come yet.
    bool PressPending() const { return m_stage == Stage::Pressed || m_stage == Stage::Spent; }
    CheckNode *Clicked() const { return m_clicked; }
    void ForgetClicked() { m_clicked = nullptr; }

    // The user's click on the select-all row: the file list's changes until
    // its checked event are the cascade onto the results (a job marks them).
    void SelectAllClicked() { m_selectAllCascade = true; }
    void SelectAllChecked() { m_selectAllCascade = false; }
    bool SelectAllCascading() const { return m_selectAllCascade; }

    // A file-list mark is set on the item's folder-tree node meanwhile.
    void MirrorStarts() { m_mirroring = true; }
    void MirrorEnds() { m_mirroring = false; }
    bool Mirroring() const { return m_mirroring; }

    // A folder-tree mark changed the focused folder: the file list is
    // filled again although the focus did not move.
    void RequestRefill() { m_refill = true; }
    bool RefillRequested() const { return m_refill; }
    void RefillDone() { m_refill = false; }

private:
    Stage m_stage = Stage::Idle;
    bool m_refill = false;
    bool m_selectAllCascade = false;
    bool m_mirroring = false;
    CheckNode *m_clicked = nullptr;
};
