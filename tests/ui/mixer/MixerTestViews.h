#pragma once

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QObject>
#include <QWidget>

namespace qm::test {

// A dark host that shows views side by side, for pictures of translucent views.
class ViewHost {
  public:
    explicit ViewHost(int spacing = 8) {
        host_.setAutoFillBackground(true);
        layout_ = new QHBoxLayout(&host_);
        layout_->setContentsMargins(6, 6, 6, 6);
        layout_->setSpacing(spacing);
    }
    template <class View>
    View* add(View* view, QSize size = {}) {
        if (!size.isEmpty()) view->setFixedSize(size);
        layout_->addWidget(view, 0, Qt::AlignTop);
        return view;
    }
    QImage picture() {
        host_.adjustSize();
        return host_.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    QWidget& widget() { return host_; }

  private:
    QWidget host_;
    QHBoxLayout* layout_;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

}  // namespace qm::test
