#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Varnelo");
    QApplication::setStyle("Fusion");
    QLabel label("Varnelo");
    label.setWindowTitle("Varnelo");
    label.resize(480, 320);
    label.show();
    return app.exec();
}
