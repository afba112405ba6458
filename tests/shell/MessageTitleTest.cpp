// A short question still shows its whole caption in the title bar.
#include "ShellTestApp.h"

#include "platform/MessageDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(MessageTitle, NarrowDialogLeavesRoomForItsCaption) {
    const struct {
        MsgDlgKind kind;
        MsgDlgButtons buttons;
    } cases[] = {{mtConfirmation, MsgDlgButtons(mbYes | mbNo)}, {mtInformation, mbOK}, {mtError, mbOK}, {mtWarning, mbOK}};
    for (const auto &c : cases) {
        TMessageForm form(nullptr, QStringLiteral("Да?"), c.kind, c.buttons, 0, {});
        const int caption = QFontMetrics(QApplication::font()).horizontalAdvance(form.windowTitle());
        // The title bar holds an icon and up to three buttons besides the caption.
        EXPECT_GE(form.width(), caption + 96) << form.windowTitle().toStdString();
    }
}

} // namespace
