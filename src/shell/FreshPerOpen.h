#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace qm {

// Hosts content that starts anew each time it is shown: every show event deletes the old
// content, with all its state, and builds it again from the factory.
class FreshPerOpen : public QWidget {
    Q_OBJECT
  public:
    using ContentFactory = std::function<QWidget*()>;

    explicit FreshPerOpen(ContentFactory content, QWidget* parent = nullptr);

    int generation() const { return generation_; }
    QWidget* content() const { return content_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    ContentFactory makeContent_;
    QPointer<QWidget> content_;
    int generation_ = 0;
};

}  // namespace qm
