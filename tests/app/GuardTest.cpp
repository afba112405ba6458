// No error leaves a handler: it reaches the user as the error dialog.
#include "AppTestSupport.h"

#include "app/AboutInfo.h"
#include "report/ESQLite3.h"

#include <QCoreApplication>
#include <stdexcept>
#include <gtest/gtest.h>

namespace {
// Its event handler throws only for a User event, so the exception starts inside Qt's own event
// delivery and not in test code; every other event goes to the base handler.
class ThrowingObject : public QObject {
public:
    bool event(QEvent *e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("disk went away");
        return QObject::event(e);
    }
};
} // namespace

TEST(Guard, HandlerErrorBecomesTheErrorDialogWithItsText) {
    MessageCapture messages;
    // RunGuarded returns false when the callable throws and true when it returns normally; exactly
    // one captured message after both calls shows that a clean run adds none.
    EXPECT_FALSE(RunGuarded([] { throw ESQLite3(5, nullptr); }));
    EXPECT_TRUE(RunGuarded([] {}));
    ASSERT_EQ(messages.messages.size(), 1);
    // What happened in Russian, the error's own text below it.
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("Файл занят: его держит другая программа или другое окно Kiln Viewer.\r"
                             "Подробности: SQLite3 Error 5"));
    EXPECT_EQ(messages.messages[0].kind, mtError);
}

// The event is posted and then delivered through sendPostedEvents. The test passes only if the
// exception thrown during that delivery becomes a captured message with the exception's own text,
// and the process carries on.
TEST(Guard, AnErrorThatReachesTheEventLoopIsShownNotFatal) {
    MessageCapture messages;
    ThrowingObject target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&target);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("disk went away")});
}

TEST(AboutInfo, RightsHolderYearsEndWithTheCurrentYearNeverBefore2014) {
    EXPECT_EQ(RightsHolderLine(QDate(2031, 5, 1)), QStringLiteral("© Veskworks, 2014–2031"));
    EXPECT_EQ(RightsHolderLine(QDate(2014, 1, 1)), QStringLiteral("© Veskworks, 2014–2014"));
    // A date before 2014 still ends the range at 2014, so the range never runs backwards.
    EXPECT_EQ(RightsHolderLine(QDate(2010, 1, 1)), QStringLiteral("© Veskworks, 2014–2014"));
    EXPECT_TRUE(DeveloperLinkHtml().contains(DeveloperAddress()));
}
