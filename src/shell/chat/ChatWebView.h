#pragma once

#include <QString>
#include <QWebEngineView>

namespace qm {

class ChatWebProfile;

// One chat tab's live page on the chat profile. The address is loaded once, when the view is
// made, and only when it is a web page on http or https with a host; otherwise the view stays
// blank. Reloading is asked for, never implied by a tab switch.
class ChatWebView : public QWebEngineView {
    Q_OBJECT
  public:
    ChatWebView(ChatWebProfile& profile, const QString& urlString, QWidget* parent = nullptr);

    // Whether `urlString` is an address this view loads.
    static bool loads(const QString& urlString);
};

}  // namespace qm
