#include "app/KilnApplication.h"

#include "app/AppDialogs.h"
#include "app/IconTheme.h"
#include "app/uLang_Constants.h"

KilnApplication::KilnApplication(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationDisplayName(Lang::AppTitle);
    UseSystemIconTheme();
}

bool KilnApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
