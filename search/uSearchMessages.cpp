/*
 * Shows the searches' message dialogs with only the OK button.
 */
#include "search/uSearchMessages.h"

void ShowSearchMessage(const QString &text, MsgDlgKind kind) {
    ShowMessageDialog(text, kind, mbOK, 0);
}
