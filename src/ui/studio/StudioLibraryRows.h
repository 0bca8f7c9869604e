#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace qm {

struct CustomTransition;
struct OverlayItem;

// The library's rows that are not sources: section headers, saved transitions, stored overlays
// not yet in the show, and the hint of an empty list. Names are shown as they are.

QLabel* makeSectionHeader(const QString& title);
QLabel* makeLibraryHint(const QString& text);

// A saved transition: its name, "2.0s · cut at 45%" and a button that plays it on the stage.
// A tap elsewhere on the row emits `tapped`.
class TransitionRow : public QWidget {
    Q_OBJECT
  public:
    explicit TransitionRow(const CustomTransition& transition, QWidget* parent = nullptr);
    QToolButton* rehearseButton() const { return rehearse_; }
    QLabel* detail() const { return detail_; }

  signals:
    void tapped();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QToolButton* rehearse_;
    QLabel* detail_;
};

// A stored overlay: its name and "tap to stage"; a tap emits `tapped`.
class OverlayRow : public QWidget {
    Q_OBJECT
  public:
    explicit OverlayRow(const OverlayItem& overlay, QWidget* parent = nullptr);

  signals:
    void tapped();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qm
