#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "KitApplication.h"
#include "ui/kit/CoalescedRefresh.h"

namespace qm {
namespace {

class Model : public QObject {
    Q_OBJECT
  signals:
    void scenesChanged();
    void layerChanged(int index);
};

// On the real Qt event loop: a burst of changes gives one rebuild per turn, and a view destroyed
// with a rebuild pending is not rebuilt.
TEST(CoalescedRefreshTest, OneRebuildPerEventLoopTurn) {
    test::kitApplication();
    Model model;
    auto view = std::make_unique<QObject>();
    int rebuilds = 0;
    auto* refresh = new CoalescedRefresh(view.get(), [&] { ++rebuilds; });
    refresh->watch(&model, &Model::scenesChanged);
    refresh->watch(&model, &Model::layerChanged);

    for (int i = 0; i < 5; ++i) {
        emit model.scenesChanged();
        emit model.layerChanged(i);
    }
    EXPECT_EQ(rebuilds, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds, 1);

    emit model.layerChanged(7);
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds, 2);

    emit model.scenesChanged();
    view.reset();
    emit model.scenesChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds, 2);
}

}  // namespace
}  // namespace qm

#include "CoalescedRefreshTest.moc"
