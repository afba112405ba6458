#pragma once
// The question whether to restore the unsaved marks of an earlier session,
// with a hook so that tests can answer instead of a user.
#include <QString>
#include <functional>

// Answers with mrYes or mrNo.
using RecoveryQuestionHook = std::function<int(const QString &text)>;
RecoveryQuestionHook SetRecoveryQuestionHook(RecoveryQuestionHook hook);
int AskRecoveryQuestion(const QString &text);
