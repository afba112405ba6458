#pragma once
// Message dialogs recorded instead of shown, for the life of the object.
// A message with only the OK button is acknowledged; a question takes the
// next answer from the queue, and a question nobody expected fails the test.
#include "platform/MessageDialog.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

class MessageCapture {
public:
    struct Message {
        QString text;
        QString caption;
        MsgDlgKind kind = mtCustom;
        MsgDlgButtons buttons = 0;
    };

    MessageCapture() {
        m_previous = SetMessageDialogHook(
            [this](const QString &text, const QString &caption, MsgDlgKind kind, MsgDlgButtons buttons) {
                const Message m{text, caption, kind, buttons};
                if (whileShown)
                    whileShown(m);
                if (buttons == mbOK) {
                    messages.append(m);
                    return int(mrOk);
                }
                questions.append(m);
                if (answers.isEmpty()) {
                    ADD_FAILURE() << "a question nobody answers: " << text.toStdString();
                    return int(mrCancel);
                }
                return answers.dequeue();
            });
    }
    ~MessageCapture() { SetMessageDialogHook(std::move(m_previous)); }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList Texts() const { return TextsOf(messages); }
    QStringList QuestionTexts() const { return TextsOf(questions); }

    QList<Message> messages;  // the ones with only OK
    QList<Message> questions; // the ones with a choice
    QQueue<int> answers;      // results for the questions to come, in order
    // Runs when a dialog would be shown, before it is answered.
    std::function<void(const Message &)> whileShown;

private:
    static QStringList TextsOf(const QList<Message> &list) {
        QStringList texts;
        for (const Message &m : list)
            texts << m.text;
        return texts;
    }

    MessageDialogHook m_previous;
};
