#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillmarrow");
    QApplication::setOrganizationDomain("fenwright.com");

    QMainWindow window;
    window.setWindowTitle("Quillmarrow");
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
