/*
 * Builds the guide's window once and then swaps only the page inside it. Back, Continue and the
 * step list all lead to goTo, which takes a picture of the old page, lets showPage replace it and
 * fades the picture out on top. step_ is the one record of where the guide stands; the row states,
 * button visibility and primary label are all worked out from it in showPage. The done flag is
 * written on finishing, on skipping and on destruction.
 */
#include "shell/onboarding/OnboardingView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "app/ModelSettings.h"
#include "app/StudioSettings.h"
#include "base/Settings.h"
#include "shell/onboarding/ObButtons.h"
#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/StepRow.h"
#include "ui/kit/ApplicationIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// Paints a grabbed picture of the old page, fading out over the new one.
class FadingPicture : public QWidget {
  public:
    // Lets clicks through, so the new page underneath can be used while the picture still fades.
    FadingPicture(QPixmap picture, QWidget* parent)
        : QWidget(parent), picture_(std::move(picture)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(0, 0, picture_);
    }

  private:
    QPixmap picture_;
    double opacity_ = 1;
};

// The plate behind the step list and the thin line beside it.
class StepListPlate : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withAlpha(Qt::black, 0.25));
        painter.fillRect(QRect(width() - 1, 0, 1, height()), withAlpha(Qt::white, 0.1));
    }
};

}  // namespace

// The step list and the navigation bar are built before showPage() runs, because it uses rows_,
// back_, skip_ and primary_ without testing them.
OnboardingView::OnboardingView(StudioSettings& studio, Settings& settings, PageFactory makePage,
                               Options options)
    : studio_(studio), settings_(settings), makePage_(std::move(makePage)), options_(options) {
    setFixedSize(kSize);
    constexpr int kSmallestHeight = 520;
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && options_.fitToScreen) {
        const int room = screen->availableGeometry().height();
        // Only the height gives way. With 580 free the guide is 580 high, with 700 it keeps its
        // 620, and with 480 it stops at 520 and is taller than the free area.
        if (room < kSize.height()) setFixedHeight(std::max(room, kSmallestHeight));
    }
    setWindowTitle(QStringLiteral("Quillmarrow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeStepList());

    auto* content = new QVBoxLayout;
    content->setSpacing(0);
    pageArea_ = new QWidget;
    pageColumn_ = new QVBoxLayout(pageArea_);
    pageColumn_->setContentsMargins(36, 30, 36, 0);
    content->addWidget(pageArea_, 1);
    content->addWidget(makeNavigationBar());
    row->addLayout(content, 1);
    showPage();
}

// Covers a guide that is closed without finish(); after finish() it stores the same true again.
OnboardingView::~OnboardingView() { writeFlag(); }

QWidget* OnboardingView::makeStepList() {
    auto* list = new StepListPlate;
    // The extra pixel is the column in which StepListPlate draws its line. The right margin grows
    // by the same 1, so the contents keep 18 of space on both sides and never touch the line.
    list->setFixedWidth(kStepListWidth + 1);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(18, 18, 18 + 1, 18);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(applicationIconPixmap(34));
    icon->setFixedSize(34, 34);
    header->addWidget(icon);
    header->addWidget(
        makeObLabel(QStringLiteral("Quillmarrow"), obFont(16, QFont::Bold), obText()));
    header->addStretch(1);
    column->addLayout(header);
    column->addSpacing(22);
    for (OnboardingStep step : kOnboardingSteps) {
        auto* stepRow = new StepRow(step);
        connect(stepRow, &StepRow::clicked, this, [this, step] { goTo(step); });
        // Indexed by the step's raw value, which showPage() and stepRow() count on. The array has
        // 8 places, so a new step needs a larger one.
        rows_[std::size_t(step)] = stepRow;
        column->addWidget(stepRow);
    }
    column->addStretch(1);
    column->addWidget(
        makeObLabel(QStringLiteral("Everything here is optional —\nit all lives in Settings too."),
                    obFont(11), obMuted(), true));
    return list;
}

QWidget* OnboardingView::makeNavigationBar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(30, 18, 30, 18);
    back_ = makeObButton(QStringLiteral("Back"), ObButtonStyle::plain, obMuted());
    connect(back_, &QPushButton::clicked, this, [this] { goTo(previousStep(step_)); });
    row->addWidget(back_);
    row->addStretch(1);
    skip_ = makeObButton(QStringLiteral("Skip setup"), ObButtonStyle::plain, obMuted());
    connect(skip_, &QPushButton::clicked, this, &OnboardingView::finish);
    row->addWidget(skip_);
    row->addSpacing(14);
    primary_ = new ObPrimaryButton;
    connect(primary_, &QPushButton::clicked, this, &OnboardingView::primaryPressed);
    row->addWidget(primary_);
    return bar;
}

void OnboardingView::goTo(OnboardingStep step) {
    // Choosing the current step again keeps its page and whatever has been entered there.
    if (step == step_ && page_) return;
    QPixmap old;
    // Must come before showPage(), which deletes the old page. Grabbing from the whole guide
    // rather than from the page brings its painted background along, so the picture hides the new
    // page completely at first. A fade still running is caught in it too.
    if (page_ && options_.fadeSeconds > 0 && isVisible()) old = grab(pageArea_->geometry());
    step_ = step;
    showPage();
    if (!old.isNull()) fadeOut(old);
}

void OnboardingView::showPage() {
    for (OnboardingStep step : kOnboardingSteps) {
        // On canvas, raw value 2, rows 0 and 1 are passed, 2 is current and 3 to 7 are ahead.
        const int raw = int(step);
        rows_[std::size_t(raw)]->setState(step == step_      ? StepRow::State::current
                                          : raw < int(step_) ? StepRow::State::passed
                                                             : StepRow::State::ahead);
    }
    back_->setVisible(!isFirstStep(step_));
    skip_->setVisible(!isLastStep(step_));
    primary_->setText(isLastStep(step_) ? QStringLiteral("Start Mixing")
                                        : QStringLiteral("Continue"));
    // The two labels differ in width, so the layout has to ask for the button's size again.
    primary_->updateGeometry();
    // The page going may commit what it holds (a key being typed), so it goes first.
    delete page_;
    // Deleting the old page also took it out of pageColumn_, so the column holds one page at a
    // time. Adding the new one makes it a child of pageArea_, which then owns it.
    page_ = makePage_(step_);
    pageColumn_->addWidget(page_);
}

void OnboardingView::fadeOut(const QPixmap& old) {
    // Removes a fade that has not ended; the new picture already shows its last look. fade_ is a
    // QPointer, so it reads as null once a picture has deleted itself.
    if (fade_) fade_->deleteLater();
    auto* picture = new FadingPicture(old, this);
    picture->setGeometry(pageArea_->geometry());
    picture->show();
    picture->raise();
    fade_ = picture;
    // The picture owns the animation and is the context of its connections, so deleting the
    // picture early also ends the animation and its callbacks.
    auto* animation = new QVariantAnimation(picture);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    // Seconds to milliseconds: 0.18 becomes 180. A setting of 0 doesn't get here, as goTo() then
    // takes no picture.
    animation->setDuration(int(options_.fadeSeconds * 1000));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, picture,
            [picture](const QVariant& value) { picture->setOpacity(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, picture, &QObject::deleteLater);
    animation->start();
}

void OnboardingView::primaryPressed() {
    if (isLastStep(step_)) {
        finish();
    } else {
        goTo(nextStep(step_));
    }
}

void OnboardingView::finish() {
    // Stored before the request is cleared, so the flag is already set for whatever reacts to that
    // change.
    writeFlag();
    studio_.setShowOnboarding(false);
}

void OnboardingView::writeFlag() {
    settings_.setBool(settings_key::onboardingDone, true);
    settings_.sync();
}

void OnboardingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QLinearGradient base(box.topLeft(), box.bottomLeft());
    base.setColorAt(0, obSurface());
    base.setColorAt(1, obBackdrop());
    painter.fillRect(box, base);
    const QPointF centre(box.width() * 0.75, 0);
    // Full tint within 20 of a point on the top edge, three quarters across (x = 675 at 900 wide),
    // thinning to nothing at 480. The outer stop is the same accent at alpha 0, so only the
    // strength changes and not the hue.
    QRadialGradient glow(centre, 480, centre, 20);
    glow.setColorAt(0, withAlpha(obAccent(), 0.10));
    glow.setColorAt(1, withAlpha(obAccent(), 0));
    painter.fillRect(box, glow);
}

}  // namespace qm
