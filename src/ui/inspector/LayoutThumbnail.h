#pragma once

#include <QWidget>

#include "base/PixelBuffer.h"

namespace qm {

// One layout's thumbnail: the compositor's latest buffer for it, drawn from the buffer's memory
// fitted into 16:9 (or 9:16) on black; black alone without a buffer.
class LayoutThumbnail : public QWidget {
    Q_OBJECT
  public:
    explicit LayoutThumbnail(QWidget* parent = nullptr);

    void setPortrait(bool portrait);
    bool portrait() const { return portrait_; }
    void setBuffer(PixelBufferRef buffer);
    const PixelBufferRef& buffer() const { return buffer_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool portrait_ = false;
    PixelBufferRef buffer_;
};

}  // namespace qm
