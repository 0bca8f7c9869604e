/*
 * Reaches Qt's X connection through the QX11Application interface, giving null also when no
 * QGuiApplication exists.
 */
#include "ui/panels/QtX11.h"

#include <QGuiApplication>

namespace qm {

xcb_connection_t* qtX11Connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace qm
