// The floor the footprint benchmark measures Plenk against: a bare Qt Widgets window of the
// same toolkit build, doing nothing.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(900, 640);
    window.show();
    return QApplication::exec();
}
