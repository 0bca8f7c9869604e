#include "GuiApplication.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace qm::test {

namespace {
// Deletes the application before static destruction: its destructor frees Qt's per-thread font
// caches only while Qt's own statics still exist, so an application that outlives them leaks.
class GuiApplicationEnvironment : public ::testing::Environment {
  public:
    void TearDown() override {
        delete app;
        app = nullptr;
    }
    QGuiApplication* app = nullptr;
};
}  // namespace

void ensureGuiApplication() {
    static int argc = 1;
    static char name[] = "qm_tests";
    static char* argv[] = {name, nullptr};
    static auto* environment = static_cast<GuiApplicationEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment));
    if (!QCoreApplication::instance()) environment->app = new QGuiApplication(argc, argv);
}

}  // namespace qm::test
