#pragma once
// The message dialogs of the searches, with a hook so that tests can record
// the texts instead of showing a modal dialog.
#include "platform/MessageDialog.h"

#include <QString>
#include <functional>

using SearchMessageHook = std::function<void(const QString &text, MsgDlgKind kind)>;

// Replaces the dialog (an empty hook restores it); returns the previous hook.
SearchMessageHook SetSearchMessageHook(SearchMessageHook hook);

// Shows text of the given kind with the OK button.
void ShowSearchMessage(const QString &text, MsgDlgKind kind);
