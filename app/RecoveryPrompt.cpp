/*
 * Asks whether to restore earlier unsaved marks, through a replaceable hook or, when none is set,
 * a Yes/No confirmation dialog.
 */
#include "app/RecoveryPrompt.h"

#include "platform/MessageDialog.h"

namespace {
RecoveryQuestionHook &Hook() {
    static RecoveryQuestionHook hook;
    return hook;
}
} // namespace

RecoveryQuestionHook SetRecoveryQuestionHook(RecoveryQuestionHook hook) {
    // Returns the previous hook, so a caller can put it back.
    RecoveryQuestionHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

int AskRecoveryQuestion(const QString &text) {
    if (Hook())
        return Hook()(text);
    return ShowMessageDialog(text, mtConfirmation, mbYes | mbNo, 0);
}
