#pragma once

#include <QWidget>

#include "shell/chat/ChatTab.h"

class QMenu;

namespace qm {

// A tab of the chat strip: the name drawn as plain text on a rounded pill, semibold and on the
// accent colour when selected. It shrinks and elides its name, so any number share one row.
class ChatTabButton : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPaddingX = 10;
    static constexpr int kMinPaddingX = 3;
    static constexpr int kPaddingY = 5;
    static constexpr int kRadius = 6;

    ChatTabButton(const ChatTab& tab, bool selected, QWidget* parent = nullptr);

    const ChatTab& tab() const { return tab_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QMenu& contextMenu() { return *menu_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void pressed();
    void removeRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    ChatTab tab_;
    bool selected_;
    QMenu* menu_;
};

}  // namespace qm
