#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QWidget;

namespace qm {

class Settings;

// The windows opened by identifier ("qm-studio", "qm-chat", "settings"): each made when first
// asked for, afterwards shown, raised and activated. Windows stay alive when closed, so their
// frames and the one model they show outlive a close.
class WindowRegistry {
  public:
    struct WindowKind {
        QString id;
        QString title;
        std::string frameName;  // empty: the frame is not kept
        QSize defaultSize;      // empty: the content's own size
        std::function<QWidget*()> makeContent;
    };

    WindowRegistry(Settings& settings, std::vector<WindowKind> kinds);
    ~WindowRegistry();
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // Returns the window, or nullptr for an unknown identifier.
    QWidget* openWindow(const QString& id);
    QWidget* window(const QString& id) const;
    bool isIdentified(const QWidget* window) const;

  private:
    QWidget* makeWindow(const WindowKind& kind);

    Settings& settings_;
    std::vector<WindowKind> kinds_;
    std::map<QString, QPointer<QWidget>> windows_;
};

}  // namespace qm
