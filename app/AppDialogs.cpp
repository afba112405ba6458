/*
 * Shows the main window's message dialogs and turns any exception that escapes a handler into an
 * error dialog instead of letting it leave a noexcept function.
 */
#include "app/AppDialogs.h"

#include "platform/MessageDialog.h"
#include "report/ESQLite3.h"
#include "report/ErrorReason.h"

void ShowAppMessage(const QString &text, AppMsgKind kind) {
    // Any kind other than Error is shown as a warning.
    ShowMessageDialog(text, kind == AppMsgKind::Error ? mtError : mtWarning, mbOK, 0);
}

void ShowCurrentException() noexcept {
    try {
        ShowAppMessage(ErrorMessage(std::current_exception()), AppMsgKind::Error);
    } catch (...) {
    }
}

bool RunGuarded(const std::function<void()> &body) noexcept {
    try {
        body();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
