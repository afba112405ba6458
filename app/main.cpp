#include <QApplication>
#include <QLabel>

// Placeholder window until the main window lands.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiln Viewer"));
    QLabel label(QStringLiteral("Kiln Viewer %1").arg(QStringLiteral(KILN_VERSION)));
    label.resize(400, 120);
    label.show();
    return app.exec();
}
