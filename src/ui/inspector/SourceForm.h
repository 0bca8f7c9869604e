#pragma once

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "scene/RGBAColor.h"
#include "sources/RGBAColorConversion.h"
#include "sources/ShapeFill.h"
#include "ui/kit/ColourWell.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/kit/SliderRow.h"

namespace qm {

// The refreshers of one form and of the forms over its parts.
class SourceFormRefresh {
  public:
    void add(std::function<void()> refresher) { refreshers_.push_back(std::move(refresher)); }
    void run() const {
        for (const auto& refresher : refreshers_) refresher();
    }

  private:
    std::vector<std::function<void()>> refreshers_;
};

// A plain text field of one to `maxLines` visible lines that grows with its text.
QPlainTextEdit* makeGrowingTextField(const QString& placeholder, int maxLines);

// The controls of a source's panel over one configuration. Each control reads its field from the
// source's current configuration and writes by replacing that one field of the configuration read
// afresh and handing the whole value back; after each write every control of the form is shown
// again from the source, since the source publishes no change of its own.
template <class Config>
class SourceForm {
  public:
    template <class T>
    using Read = std::function<T(const Config&)>;
    template <class T>
    using Write = std::function<void(Config&, T)>;

    SourceForm(std::function<Config()> current, std::function<void(const Config&)> store)
        : SourceForm(std::move(current), std::move(store), std::make_shared<SourceFormRefresh>()) {}
    SourceForm(std::function<Config()> current, std::function<void(const Config&)> store,
               std::shared_ptr<SourceFormRefresh> refresh)
        : current_(std::move(current)), store_(std::move(store)), refresh_(std::move(refresh)) {}

    Config current() const { return current_(); }
    void edit(const std::function<void(Config&)>& change) const {
        Config config = current_();
        change(config);
        store_(config);
        refresh_->run();
    }
    void refresh() const { refresh_->run(); }

    // A form over one part of the configuration, written back as part of the whole.
    template <class Part>
    SourceForm<Part> part(Read<Part> read, Write<Part> write) const {
        return SourceForm<Part>([current = current_, read] { return read(current()); },
                                [current = current_, store = store_, write](const Part& part) {
                                    Config config = current();
                                    write(config, part);
                                    store(config);
                                },
                                refresh_);
    }

    // Runs `refresher` with the current configuration at every refresh while `owner` lives.
    void onRefresh(QObject* owner, std::function<void(const Config&)> refresher) const {
        refresh_->add([guard = QPointer<QObject>(owner), current = current_, refresher] {
            if (guard) refresher(current());
        });
    }

    SliderRow* slider(const QString& label, double min, double max, Read<double> read,
                      Write<double> write, int readoutWidth = 0, Read<QString> readout = {}) const {
        auto* row = new SliderRow(label, min, max, readoutWidth);
        QObject::connect(row, &SliderRow::moved, row, [form = *this, write](double value) {
            form.edit([&](Config& c) { write(c, value); });
        });
        onRefresh(row, [row, read, readout](const Config& c) {
            row->setValue(read(c));
            if (readout) row->setReadout(readout(c));
        });
        return row;
    }

    QCheckBox* toggle(const QString& label, Read<bool> read, Write<bool> write) const {
        auto* box = new QCheckBox(label);
        QObject::connect(box, &QCheckBox::toggled, box, [form = *this, write](bool on) {
            form.edit([&](Config& c) { write(c, on); });
        });
        onRefresh(box, [box, read](const Config& c) {
            const QSignalBlocker blocker(box);
            box->setChecked(read(c));
        });
        return box;
    }

    QComboBox* picker(const QStringList& options, Read<int> read, Write<int> write) const {
        auto* box = new QComboBox;
        box->addItems(options);
        QObject::connect(box, &QComboBox::activated, box, [form = *this, write](int index) {
            form.edit([&](Config& c) { write(c, index); });
        });
        onRefresh(box, [box, read](const Config& c) {
            const QSignalBlocker blocker(box);
            box->setCurrentIndex(read(c));
        });
        return box;
    }

    SegmentedPicker* segments(const QStringList& titles, Read<int> read, Write<int> write) const {
        auto* picker = new SegmentedPicker(titles);
        QObject::connect(picker, &SegmentedPicker::chosen, picker, [form = *this, write](int i) {
            form.edit([&](Config& c) { write(c, i); });
        });
        onRefresh(picker, [picker, read](const Config& c) { picker->setCurrent(read(c)); });
        return picker;
    }

    ColourWell* colour(const QString& label, QColor fallback, Read<RGBAColor> read,
                       Write<RGBAColor> write) const {
        auto* well = new ColourWell(label, true, fallback);
        QObject::connect(well, &ColourWell::picked, well,
                         [form = *this, write](const QColor& color) {
                             form.edit([&](Config& c) { write(c, rgbaColorFromColor(color)); });
                         });
        onRefresh(well, [well, read](const Config& c) { well->setColor(fillColor(read(c), 1)); });
        return well;
    }

    // A field that is shown afresh only while it has no focus, so that typing keeps its cursor.
    QPlainTextEdit* textField(const QString& placeholder, int maxLines, Read<QString> read,
                              Write<QString> write) const {
        auto* field = makeGrowingTextField(placeholder, maxLines);
        QObject::connect(field, &QPlainTextEdit::textChanged, field, [form = *this, field, write] {
            form.edit([&](Config& c) { write(c, field->toPlainText()); });
        });
        onRefresh(field, [field, read](const Config& c) {
            const QString text = read(c);
            if (field->hasFocus() || field->toPlainText() == text) return;
            const QSignalBlocker blocker(field);
            field->setPlainText(text);
        });
        return field;
    }

  private:
    std::function<Config()> current_;
    std::function<void(const Config&)> store_;
    std::shared_ptr<SourceFormRefresh> refresh_;
};

}  // namespace qm
