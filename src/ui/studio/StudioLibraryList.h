#pragma once

#include <QScrollArea>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/StudioLibrary.h"

namespace qm {

// The library's rows in a lazy column: every row has a known height, and only the rows within
// one screen of the viewport have widgets, kept by row id while their look stays the same. A
// new list keeps the scroll position and the widgets of unchanged rows.
class StudioLibraryList : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int kPadding = 10;

    struct Delegate {
        std::function<int(const LibraryRow&, int width)> height;
        // Rows whose look changed get a new widget.
        std::function<std::string(const LibraryRow&)> look;
        std::function<QWidget*(const LibraryRow&)> make;
    };

    explicit StudioLibraryList(Delegate delegate, QWidget* parent = nullptr);

    void setRows(std::vector<LibraryRow> rows, int spacing);
    const std::vector<LibraryRow>& rows() const { return rows_; }

    // The widget of a row while it has one.
    QWidget* widgetFor(const std::string& rowID) const;
    std::size_t liveWidgetCount() const { return live_.size(); }
    // Widgets made and dropped since the list was made, for tests.
    int madeCount() const { return made_; }
    int droppedCount() const { return dropped_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    struct Live {
        QWidget* widget;
        std::string look;
    };
    void relayout();
    void realise();
    void drop(std::map<std::string, Live>::iterator it);

    Delegate delegate_;
    QWidget* content_;
    std::vector<LibraryRow> rows_;
    std::vector<int> tops_;
    std::vector<int> heights_;
    int spacing_ = 8;
    int laidOutWidth_ = -1;
    std::map<std::string, Live> live_;
    int made_ = 0;
    int dropped_ = 0;
};

}  // namespace qm
