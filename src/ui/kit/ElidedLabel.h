#pragma once

#include <QLabel>

namespace qm {

// One line of plain text shortened where `mode` says when it does not fit (in the middle keeps
// both ends of a path readable). The whole text is its tool tip.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();
    Qt::TextElideMode mode_;
    QString fullText_;
};

}  // namespace qm
