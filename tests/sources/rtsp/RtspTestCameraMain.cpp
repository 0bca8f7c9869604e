// A test camera: gst-rtsp-server on a loopback port, serving one H.264 test picture stream at
// /cam over RTSP with RTP interleaved on TCP only. Ends on SIGTERM or SIGINT.
//
//   rtsp_test_camera --port N [--size WxH] [--fps N] [--stap] [--mtu N]
//                    [--auth basic|digest|both --user U --password P]
//   rtsp_test_camera --check   (exits 0 when every element it needs is installed)
#include <glib-unix.h>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Options {
    std::string port;
    int width = 640, height = 360, fps = 30;
    bool stap = false;
    int mtu = 0;
    std::string auth, user, password;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--stap") {
            options.stap = true;
            continue;
        }
        if (!value) return false;
        ++i;
        if (arg == "--port") {
            options.port = value;
        } else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &options.width, &options.height) != 2) return false;
        } else if (arg == "--fps") {
            options.fps = std::atoi(value);
        } else if (arg == "--mtu") {
            options.mtu = std::atoi(value);
        } else if (arg == "--auth") {
            options.auth = value;
        } else if (arg == "--user") {
            options.user = value;
        } else if (arg == "--password") {
            options.password = value;
        } else {
            return false;
        }
    }
    return !options.port.empty();
}

std::string launchLine(const Options& o) {
    std::string payloader = "rtph264pay name=pay0 pt=96 config-interval=-1";
    if (o.stap) payloader += " aggregate-mode=zero-latency";
    if (o.mtu > 0) payloader += " mtu=" + std::to_string(o.mtu);
    return "( videotestsrc is-live=true pattern=ball ! video/x-raw,width=" +
           std::to_string(o.width) + ",height=" + std::to_string(o.height) +
           ",framerate=" + std::to_string(o.fps) +
           "/1 ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=" +
           std::to_string(o.fps) + " ! " + payloader + " )";
}

void requireCredentials(GstRTSPServer* server, GstRTSPMediaFactory* factory, const Options& o) {
    GstRTSPAuth* auth = gst_rtsp_auth_new();
    GstRTSPToken* token =
        gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "user", nullptr);
    int methods = 0;
    if (o.auth == "basic" || o.auth == "both") {
        gchar* basic = gst_rtsp_auth_make_basic(o.user.c_str(), o.password.c_str());
        gst_rtsp_auth_add_basic(auth, basic, token);
        g_free(basic);
        methods |= GST_RTSP_AUTH_BASIC;
    }
    if (o.auth == "digest" || o.auth == "both") {
        gst_rtsp_auth_add_digest(auth, o.user.c_str(), o.password.c_str(), token);
        methods |= GST_RTSP_AUTH_DIGEST;
    }
    gst_rtsp_auth_set_supported_methods(auth, GstRTSPAuthMethod(methods));
    gst_rtsp_token_unref(token);
    gst_rtsp_media_factory_add_role(factory, "user", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS,
                                    G_TYPE_BOOLEAN, TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT,
                                    G_TYPE_BOOLEAN, TRUE, nullptr);
    gst_rtsp_server_set_auth(server, auth);
    g_object_unref(auth);
}

gboolean quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    gst_init(&argc, &argv);
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0) {
        for (const char* element : {"videotestsrc", "x264enc", "rtph264pay"}) {
            GstElementFactory* factory = gst_element_factory_find(element);
            if (!factory) return 1;
            gst_object_unref(factory);
        }
        return 0;
    }
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: rtsp_test_camera --port N [options]\n");
        return 2;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, options.port.c_str());
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, launchLine(options).c_str());
    gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);
    if (!options.auth.empty()) requireCredentials(server, factory, options);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    gst_rtsp_mount_points_add_factory(mounts, "/cam", factory);
    g_object_unref(mounts);
    if (gst_rtsp_server_attach(server, nullptr) == 0) {
        std::fprintf(stderr, "rtsp_test_camera: cannot listen on port %s\n", options.port.c_str());
        return 1;
    }
    g_unix_signal_add(SIGTERM, quit, loop);
    g_unix_signal_add(SIGINT, quit, loop);
    g_main_loop_run(loop);
    g_object_unref(server);
    g_main_loop_unref(loop);
    return 0;
}
