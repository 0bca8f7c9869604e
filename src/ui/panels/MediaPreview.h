#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <functional>

namespace qm {

// Makes an image on the shared thread pool and hands it to `apply` on the main thread, unless
// `receiver` is gone by then.
template <class Receiver>
void makeImageInBackground(Receiver* receiver, std::function<QImage()> make,
                           std::function<void(Receiver&, QImage)> apply) {
    QThreadPool::globalInstance()->start([guard = QPointer<Receiver>(receiver),
                                          make = std::move(make),
                                          apply = std::move(apply)]() mutable {
        QImage image = make();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard = std::move(guard), apply = std::move(apply),
             image = std::move(image)]() mutable {
                if (guard) apply(*guard, std::move(image));
            },
            Qt::QueuedConnection);
    });
}

// `image` fitted whole into `box` (aspect ratio kept) for a screen of `devicePixelRatio`.
inline QPixmap fittedPixmap(const QImage& image, QSize box, qreal devicePixelRatio) {
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(box * devicePixelRatio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace qm
