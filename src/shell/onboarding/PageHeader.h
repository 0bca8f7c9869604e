#pragma once

#include <QWidget>

class QLabel;

namespace qm {

// A page's title and its explanatory subtitle, which wraps over as many lines as it needs; 20
// of margin below.
class PageHeader : public QWidget {
    Q_OBJECT
  public:
    PageHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }

  private:
    QLabel* title_;
    QLabel* subtitle_;
};

}  // namespace qm
