#pragma once

#include <QImage>
#include <QWidget>
#include <filesystem>

class QLabel;

namespace qm {

// A still of a movie file, 0.1 s in, at most 320 × 240, made in the background when the view is
// first shown; the "film" symbol stands in until then and for a file that cannot be read.
class ClipThumbnail : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kStillTime = 0.1;
    static constexpr QSize kMaxStillSize{320, 240};

    explicit ClipThumbnail(std::filesystem::path file, QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    bool finished() const { return finished_; }

  signals:
    void imageChanged();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setImage(QImage image);
    void refresh();

    std::filesystem::path file_;
    QLabel* view_;
    QImage image_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace qm
