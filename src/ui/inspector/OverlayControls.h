#pragma once

#include <QWidget>
#include <memory>
#include <string>

namespace qm {

struct OverlayParam;
class SourcesStore;
class WebOverlaySource;

// The "Overlay settings" section of an HTML overlay: a replay button and one row per parameter
// its page declares. Each edit goes into the overlay's values, reaches the page and is saved with
// the source at once.
class OverlayControls : public QWidget {
    Q_OBJECT
  public:
    OverlayControls(std::shared_ptr<WebOverlaySource> overlay, SourcesStore& sources,
                    QWidget* parent = nullptr);

  private:
    QWidget* row(const OverlayParam& param);
    QString valueOf(const OverlayParam& param) const;
    void write(const std::string& key, const QString& value);

    std::shared_ptr<WebOverlaySource> overlay_;
    SourcesStore& sources_;
};

}  // namespace qm
