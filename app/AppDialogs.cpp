#include "app/AppDialogs.h"

#include "platform/MessageDialog.h"
#include "report/ESQLite3.h"

namespace {
AppMessageHook &Hook() {
    static AppMessageHook hook;
    return hook;
}
} // namespace

AppMessageHook SetAppMessageHook(AppMessageHook hook) {
    AppMessageHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

void ShowAppMessage(const QString &text, AppMsgKind kind) {
    if (Hook()) {
        Hook()(text, kind);
        return;
    }
    ShowMessageDialog(text, kind == AppMsgKind::Error ? mtError : mtWarning, mbOK, 0);
}

void ShowCurrentException() noexcept {
    try {
        ShowAppMessage(ExceptionText(std::current_exception()), AppMsgKind::Error);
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
