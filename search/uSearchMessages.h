#pragma once
// The message dialogs of the searches.
#include "platform/MessageDialog.h"

#include <QString>

// Shows text of the given kind with the OK button.
void ShowSearchMessage(const QString &text, MsgDlgKind kind);
