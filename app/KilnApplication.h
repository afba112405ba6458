#pragma once
// The application object. Every handler catches its own errors; notify is
// the last line, so that an error that slipped through still reaches the user
// as the error dialog instead of ending the program.
#include <QApplication>

class QLocale;

// Installs Qt's own translations for locale on app; false when Qt ships
// none for its language.
bool LoadQtTranslations(QCoreApplication *app, const QLocale &locale);

class KilnApplication : public QApplication {
public:
    KilnApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
