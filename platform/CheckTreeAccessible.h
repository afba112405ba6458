#pragma once
// What assistive technology sees of a CheckTreeView: a tree of rows and
// columns whose first cell carries the check box and the folder's expanded
// state. Orca reaches it over AT-SPI, Narrator and NVDA over UI Automation,
// both through Qt's own bridges.
#include "platform/CheckState.h"

#include <QString>

class CheckTreeView;
class QAccessibleEvent;

// Makes Qt build these interfaces for every CheckTreeView; once is enough.
void InstallCheckTreeAccessibility();

enum class CheckTreeChange {
    States, // checks, focus or selection
    Rows,   // which nodes the rows show
    FocusIn // the view took the keyboard focus: say again which row has it
};
// Called by the view on the main thread. Costs nothing while no assistive
// technology listens; otherwise the events go out once the event loop turns,
// so that a tick of a whole subtree announces each changed row once.
void AnnounceCheckTreeChange(CheckTreeView *view, CheckTreeChange change);

// Where the events go: QAccessible::updateAccessibility, which hands them to
// the platform's bridge. A test without a bridge records them instead.
using CheckTreeEventSink = void (*)(QAccessibleEvent *event);
CheckTreeEventSink SetCheckTreeEventSink(CheckTreeEventSink sink); // returns the one before

// UI Automation raises a toggle event for a check box only, never for a tree
// row: a tick a screen reader did not make itself (passed on from a folder,
// taken back by an undo) would go unsaid. With this on, each batch of changed
// checks also sends one value change with a text, which Qt's Windows bridge
// raises as a notification that Narrator and NVDA speak. AT-SPI has no such
// mapping (its bridge drops the event), so it is on for Windows only.
bool SpeakCheckChanges(bool on); // returns the setting before
// What the notification says: the row (the focused one when it changed),
// its new check, and how many rows besides it changed.
QString CheckChangeText(const QString &name, CheckState state, int others);
