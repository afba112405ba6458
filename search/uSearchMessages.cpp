#include "search/uSearchMessages.h"

namespace {
SearchMessageHook &Hook() {
    static SearchMessageHook hook;
    return hook;
}
} // namespace

SearchMessageHook SetSearchMessageHook(SearchMessageHook hook) {
    SearchMessageHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

void ShowSearchMessage(const QString &text, MsgDlgKind kind) {
    if (Hook()) {
        Hook()(text, kind);
        return;
    }
    ShowMessageDialog(text, kind, mbOK, 0);
}
