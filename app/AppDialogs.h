#pragma once
// The message dialogs of the main window.
#include "report/ESQLite3.h"

#include <QString>
#include <exception>
#include <functional>

enum class AppMsgKind { Warning, Error };

// Shows text with an OK button.
void ShowAppMessage(const QString &text, AppMsgKind kind);

// Shows the exception being handled as the error dialog (ErrorMessage's
// text); never throws. Call only inside a catch block.
void ShowCurrentException() noexcept;

// Runs a handler's body; an exception that escapes it is shown as an error
// dialog with its own text instead of leaving the handler. Returns whether
// the body finished without one.
bool RunGuarded(const std::function<void()> &body) noexcept;
