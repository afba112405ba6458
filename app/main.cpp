#include "app/KilnApplication.h"
#include "app/Main.h"
#include "app/ScreenshotMode.h"
#include "app/udImg.h"

int main(int argc, char **argv) {
    KilnApplication app(argc, argv);
    dmImg();
    const QStringList args = QCoreApplication::arguments();
    TMainForm MainForm(args.size() > 1 ? args.at(1) : QString());
    StartScreenshotMode(MainForm);
    return app.exec();
}
