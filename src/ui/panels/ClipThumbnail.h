#pragma once

#include <QImage>
#include <QWidget>
#include <filesystem>

class QLabel;

namespace qm {

class ClipStillCache;

// A still of a movie file, 0.1 s in, upright, at most 320 × 240, asked of the still cache when
// the view is first painted; the "film" symbol stands in until then and for a file that cannot
// be read.
class ClipThumbnail : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kStillTime = 0.1;
    static constexpr QSize kMaxStillSize{320, 240};

    ClipThumbnail(std::filesystem::path file, ClipStillCache& cache, QWidget* parent = nullptr);

    // Asks for the still, once; painting does it too.
    void start();

    const QImage& image() const { return image_; }
    bool finished() const { return finished_; }

  signals:
    void imageChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setImage(QImage image);
    void refresh();

    std::filesystem::path file_;
    ClipStillCache& cache_;
    QLabel* view_;
    QImage image_;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace qm
