#include <gtest/gtest.h>

#include <QTest>

#include "ChildProcess.h"
#include "KitApplication.h"
#include "SecretServiceDaemon.h"
#include "TempDir.h"
#include "ai/AIConfig.h"
#include "ai/AIServiceClient.h"
#include "base/Settings.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "shell/onboarding/AIKeyField.h"
#include "shell/onboarding/AIPage.h"

namespace qm {
namespace {

TEST(OnboardingAIPageOnTheKeyring, ATypedKeyIsReadByTheNextConfiguration) {
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool"}) {
        if (!test::isInstalled(program)) GTEST_SKIP() << program << " is not installed";
    }
    test::kitApplication();
    test::SecretServiceDaemon service;
    ASSERT_TRUE(service.busRunning());
    ASSERT_TRUE(service.startKeyring());
    test::TempDir dir;
    Settings settings(dir.path() / "preferences.json");
    QtMainQueue queue;
    // Nothing listens there: the model lists' refresh fails on loopback instead of going out.
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:9"));
    AIServiceClient client(queue, AIEndpoints{nowhere, nowhere, nowhere, {}});
    SecretServiceKeychain keychain;
    {
        AIConfig config(client, keychain, settings, queue);
        AIPage page(config, queue);
        page.show();
        AIKeyField* field = page.field(AIProvider::anthropic);
        field->setFocus();
        QTest::keyClicks(field, "sk-ant-typed");
        QTest::keyClick(field, Qt::Key_Return);
    }
    AIConfig next(client, keychain, settings, queue);
    EXPECT_EQ(next.anthropicKey(), "sk-ant-typed");
    next.setApiKey(AIProvider::anthropic, "");
}

}  // namespace
}  // namespace qm
