#include "app/KilnApplication.h"

#include "app/AppDialogs.h"
#include "app/IconTheme.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool LoadQtTranslations(QCoreApplication *app, const QLocale &locale) {
    // Qt's own texts (open dialog, date pickers, standard buttons) in the
    // user's language; the viewer's texts are Russian already.
    auto *translator = new QTranslator(app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

KilnApplication::KilnApplication(int &argc, char **argv) : QApplication(argc, argv) {
    // No display name: the platform would append it to every window title,
    // and the titles are the exact captions.
    LoadQtTranslations(this, QLocale());
    UseSystemIconTheme();
    // The installed menu entry: the task bar takes its icon and name from it.
    setDesktopFileName(QStringLiteral("org.example.kilnviewer"));
}

bool KilnApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
