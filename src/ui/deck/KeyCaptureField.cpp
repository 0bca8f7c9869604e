/*
 * Records a hot key from the keyboard focus. A press first comes as a ShortcutOverride, which the
 * field accepts so that Qt goes on to deliver it as a KeyPress; event() hands that straight to
 * keyPressEvent. There lone modifiers are dropped, and other keys are resolved to a keysym, judged
 * by captureKey and passed to the callback.
 */
#include "ui/deck/KeyCaptureField.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include "base/MainQueue.h"
#include "platform/hotkeys/UnshiftedKeysym.h"
#include "ui/panels/QtX11.h"

namespace qm {

namespace {

bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            return false;
    }
}

std::optional<std::uint32_t> unshiftedKeysymOf(const QKeyEvent& event) {
    // Qt's key may already be shifted, Shift+1 arriving as "!", so the X key code is preferred. X
    // key codes end at 255 and fit the cast; a zero scan code falls back to Qt's key.
    if (auto* connection = qtX11Connection(); connection && event.nativeScanCode() != 0)
        return unshiftedKeysym(connection, std::uint8_t(event.nativeScanCode()));
    return keysymForQtKey(event.key());
}

}  // namespace

KeyCaptureField::KeyCaptureField(MainQueue& mainQueue, KeyAvailabilityCheck available,
                                 OnCapture onCapture, QWidget* parent)
    : QWidget(parent),
      mainQueue_(mainQueue),
      available_(std::move(available)),
      onCapture_(std::move(onCapture)) {
    setObjectName(QStringLiteral("KeyCaptureField"));
    setFixedSize(1, 1);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
}

void KeyCaptureField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The posted call runs later, when the field may be deleted or hidden again; the guarded
    // pointer and the visibility test make it do nothing then.
    QPointer<KeyCaptureField> self(this);
    mainQueue_.post([self] {
        if (self && self->isVisible()) self->setFocus(Qt::OtherFocusReason);
    });
}

bool KeyCaptureField::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    // Tab would otherwise move the focus before the press is seen.
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void KeyCaptureField::keyPressEvent(QKeyEvent* event) {
    // Accepted before the modifier test, so that a lone modifier doesn't travel on to the parent
    // widget either.
    event->accept();
    if (isModifierKey(event->key())) return;
    const CapturedKey captured =
        captureKey(unshiftedKeysymOf(*event), event->modifiers(), available_);
    // Refused keys are reported too; the receiver has to read the verdict.
    if (onCapture_) onCapture_(captured);
}

}  // namespace qm
