#pragma once
// Tells the check-state changes the user makes from those the program makes.
// A press in either tree, or Space in the folder tree, arms the next change;
// the first change applied disarms it, so a tree's own cascade and a loader's
// changes are never stored one by one.
struct CheckNode;

class MarkingGesture {
public:
    // A mouse press in either tree.
    void Pressed() {
        m_armed = true;
        m_pressPending = true;
        m_clicked = nullptr;
    }
    // Space in the folder tree.
    void SpacePressed() { m_armed = true; }
    bool Armed() const { return m_armed; }
    void Disarm() { m_armed = false; }

    // The first file-list change after a press names the node clicked.
    void NoteFileListChange(CheckNode *node) {
        if (m_pressPending) {
            m_clicked = node;
            m_pressPending = false;
        }
    }
    // A press whose first file-list change has not come yet.
    bool PressPending() const { return m_pressPending; }
    CheckNode *Clicked() const { return m_clicked; }
    void ForgetClicked() { m_clicked = nullptr; }

    // A folder-tree mark changed the focused folder: the file list is
    // filled again although the focus did not move.
    void RequestRefill() { m_refill = true; }
    bool RefillRequested() const { return m_refill; }
    void RefillDone() { m_refill = false; }

private:
    bool m_armed = false;
    bool m_pressPending = false;
    bool m_refill = false;
    CheckNode *m_clicked = nullptr;
};
