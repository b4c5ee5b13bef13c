/*
 * Checks that CAppStyle draws a scroll bar's thumb clearly darker than its track, in both
 * orientations. Each pass renders a QScrollBar under the style to an image. It then builds a
 * QStyleOptionSlider that matches the bar's state, so the style can report where the thumb and the
 * track lie, and compares grey levels at their centres.
 */
#include "AppStyle.h"

#include <QImage>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

namespace {

// The grey level in the middle of a part of a scroll bar as it is drawn.
int GreyAt(const QImage& picture, const QRect& part)
{
    return qGray(picture.pixel(part.center()));
}

} // namespace

TEST(AppStyle, AScrollBarsThumbIsDrawnDarkerThanItsTrack)
{
    CAppStyle style;
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        SCOPED_TRACE(orientation);
        QScrollBar bar(orientation);
        bar.setStyle(&style);
        bar.setRange(0, 100);
        bar.setPageStep(20);
        bar.setValue(0);
        bar.resize(orientation == Qt::Vertical ? QSize(16, 300) : QSize(300, 16));
        const QImage picture = bar.grab().toImage();

        // The option must repeat the bar's range, page step and value, or subControlRect would
        // place the thumb somewhere other than where it was drawn.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = orientation;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.pageStep = bar.pageStep();
        option.sliderPosition = bar.value();
        option.sliderValue = bar.value();
        option.subControls = QStyle::SC_All;
        const QRect thumb = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        const QRect track = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, &bar);
        ASSERT_FALSE(thumb.isEmpty());
        ASSERT_FALSE(track.isEmpty());
        // With value 0 and page step 20, the thumb sits at the start and the add-page part after
        // it is bare track. The thumb must be more than 40 grey levels darker, so a faint
        // difference fails.
        EXPECT_LT(GreyAt(picture, thumb) + 40, GreyAt(picture, track));
    }
}
