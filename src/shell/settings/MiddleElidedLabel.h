#pragma once

#include <QLabel>

namespace qm {

// One line of plain text shortened in the middle when it does not fit, so both ends of a path
// stay readable.
class MiddleElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();
    QString fullText_;
};

}  // namespace qm
