#include <QApplication>
#include <QMainWindow>

#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillmarrow");
    QApplication::setOrganizationDomain("fenwright.com");
    qm::applyDarkTheme(app);
    qm::applyApplicationFont(app);

    QMainWindow window;
    window.setWindowTitle("Quillmarrow");
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
