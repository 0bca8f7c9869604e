#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ChildProcess.h"
#include "X11TestWindows.h"
#include "XvfbServer.h"
#include "platform/capture/X11ScreenCaptureBackend.h"

namespace qm::test {

// A private Xvfb, a client that makes windows on it and the screen-capture layer over it; every
// test is skipped where Xvfb is not installed.
class X11ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!isInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(xvfb_.isRunning()) << "Xvfb did not start";
        windows_ = std::make_unique<X11TestWindows>(xvfb_.display());
        ASSERT_TRUE(windows_->isConnected());
        screens_ = std::make_unique<X11ScreenCaptureBackend>(xvfb_.display());
    }

    XvfbServer xvfb_;
    std::unique_ptr<X11TestWindows> windows_;
    std::unique_ptr<X11ScreenCaptureBackend> screens_;
};

}  // namespace qm::test
