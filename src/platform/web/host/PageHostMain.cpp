// The page host: renders one overlay page (or all browser sources' pages) for the studio, which
// started it with one end of a socketpair on fd 3 and the shared frame memory on fd 4.
#include <sys/mman.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <cstdio>

#include "platform/web/OverlayScheme.h"
#include "platform/web/PageChannel.h"
#include "platform/web/PageHostLimits.h"
#include "platform/web/host/BrowserHostServer.h"
#include "platform/web/host/BrowserRequestGuard.h"
#include "platform/web/host/OverlayPage.h"
#include "platform/web/host/OverlayRequestGuard.h"
#include "platform/web/host/OverlaySchemeHandler.h"
#include "platform/web/host/PageHostServer.h"

namespace {

constexpr int kChannelFd = 3;
constexpr int kFramesFd = 4;

void registerOverlayScheme() {
    QWebEngineUrlScheme scheme(qm::kOverlayScheme);
    // Addresses of this scheme have a path and no host, which is how main builds the overlay's
    // address.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // LocalScheme makes the overlay's pages local content, so the LocalContentCanAccess settings
    // in lockDown apply to them.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void lockDown(QWebEngineSettings& settings) {
    // Lets the page reach other local addresses, such as the files beside it. file: addresses are
    // still blocked by OverlayRequestGuard.
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings.setAttribute(QWebEngineSettings::ShowScrollBars, false);
}

void refuseDownloads(QWebEngineProfile& profile) {
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
}

// Every browser source's page, on the one persistent profile in `folder` (cookies and log-ins
// survive), which no second process may open at the same time.
int runBrowserHost(QApplication& app, qm::PageChannel& channel, unsigned char* frames,
                   const QString& folder) {
    QDir().mkpath(folder);
    // Views come and go with their sources; the host ends only when the studio says so.
    app.setQuitOnLastWindowClosed(false);
    // A profile with a name can keep its data on disk, unlike the unnamed one in main. Its paths
    // and cookie policy are set before the server gets it.
    QWebEngineProfile profile(QStringLiteral("Browser"));
    profile.setPersistentStoragePath(folder);
    profile.setCachePath(folder + QStringLiteral("/Cache"));
    profile.setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    // The profile does not take ownership of its interceptor, so the guard is made its child.
    profile.setUrlRequestInterceptor(new qm::BrowserRequestGuard(&profile));
    refuseDownloads(profile);
    profile.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    profile.settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    int code = 0;
    {
        // The inner block destroys the server while the profile is still alive, as a profile must
        // outlive the pages made on it.
        qm::BrowserHostServer server(channel, profile, frames);
        code = app.exec();
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // Custom schemes must be registered before the application object is created and the web
    // engine starts.
    registerOverlayScheme();
    // Takes effect only when set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption folder("folder", "The overlay's folder.", "path");
    const QCommandLineOption page("page", "The overlay's page inside its folder.", "name");
    const QCommandLineOption width("width", "Page width.", "points", "1920");
    const QCommandLineOption height("height", "Page height.", "points", "1080");
    const QCommandLineOption browser("browser", "The browser sources' pages, on this profile.",
                                     "profile folder");
    parser.addOptions({folder, page, width, height, browser});
    // Ends the process itself on an unknown option.
    parser.process(app);
    // With --browser the folder and page options are not needed, and are ignored when given.
    if (!parser.isSet(browser) && (!parser.isSet(folder) || !parser.isSet(page))) {
        std::fprintf(stderr, "quillmarrow-page-host: --browser, or --folder and --page\n");
        return 2;
    }

    // MAP_SHARED makes the pixels written here visible to the other process that maps this memory.
    // The mapping is kept until the process exits, because the servers hold raw pointers into it.
    void* mapped =
        mmap(nullptr, qm::kFrameCapacity, PROT_READ | PROT_WRITE, MAP_SHARED, kFramesFd, 0);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "quillmarrow-page-host: no frame memory\n");
        return 2;
    }
    qm::PageChannel channel(kChannelFd);
    if (!channel.isOpen()) return 2;
    // Connected before either event loop starts, so a broken channel ends the host in both modes.
    QObject::connect(&channel, &qm::PageChannel::broken, &app, &QCoreApplication::quit);
    if (parser.isSet(browser)) {
        return runBrowserHost(app, channel, static_cast<unsigned char*>(mapped),
                              parser.value(browser));
    }

    // An off-the-record profile of its own: nothing the page stores outlives the host.
    QWebEngineProfile profile;
    // Handler and guard are children of the profile, which does not take ownership of them when
    // they are installed.
    auto* handler = new qm::OverlaySchemeHandler(parser.value(folder), &profile);
    profile.installUrlSchemeHandler(qm::kOverlayScheme, handler);
    auto* guard = new qm::OverlayRequestGuard(&profile);
    profile.setUrlRequestInterceptor(guard);
    refuseDownloads(profile);
    lockDown(*profile.settings());

    QUrl address;
    address.setScheme(qm::kOverlayScheme);
    // For --page index.html the path is /index.html. OverlayPage gets the same address that is
    // loaded below, so the first navigation passes its check.
    address.setPath(QLatin1Char('/') + parser.value(page));
    QWebEngineView view;
    auto* overlay = new qm::OverlayPage(&profile, address, &view);
    // Without this the page would be painted on an opaque background and its empty parts would not
    // be transparent in snapshots.
    overlay->setBackgroundColor(Qt::transparent);
    view.setPage(overlay);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    // Text that is not a number reads as 0 and ends up as 1; a size above the maximum is cut to
    // it.
    view.resize(QSize(parser.value(width).toInt(), parser.value(height).toInt())
                    .boundedTo(QSize(qm::kMaxPageWidth, qm::kMaxPageHeight))
                    .expandedTo(QSize(1, 1)));
    view.show();

    qm::PageHostServer server(channel, profile, view,
                              {static_cast<unsigned char*>(mapped), qm::kFrameCapacity});
    // Loaded only after the server exists, so that its connection reports this first load too.
    view.load(address);
    return app.exec();
}
