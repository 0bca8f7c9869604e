#pragma once

#include <QAbstractButton>
#include <optional>

#include "app/TileLook.h"
#include "ui/deck/TileShape.h"

namespace qm {

// The face of an ordinary action tile: a rounded card tinted by the look (strongly while on,
// faintly for a custom colour), the icon with the title beside it on a strip or below it
// otherwise. While `reservesPicture` the icon's place is left to a scene preview laid over it.
class TileFace : public QAbstractButton {
    Q_OBJECT
  public:
    struct Style {
        TileShape shape = TileShape::regular;
        bool compact = false;
        bool hideLabel = false;
        bool customColor = false;
        bool reservesPicture = false;
        bool operator==(const Style&) const = default;
    };

    TileFace(TileLook look, Style style, QWidget* parent = nullptr);

    const TileLook& look() const { return look_; }
    const Style& style() const { return style_; }
    // Repaints only when the look differs.
    void setLook(const TileLook& look);

    // Where the icon, or the preview in its place, goes.
    QRect pictureRect() const;
    bool showsLabel() const;
    QFont labelFont() const;
    int iconSize() const;
    int inset() const;
    int cornerRadius() const;
    QColor fillColor() const;
    QColor borderColor() const;
    qreal borderWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct LabelLayout {
        QSize size;
        QString text;
        QFont font;
        QRect rect;
    };
    const LabelLayout& labelLayout() const;
    QRect labelRect() const;

    TileLook look_;
    Style style_;
    mutable std::optional<LabelLayout> label_;
};

}  // namespace qm
