/*
 * Tests the about-box service. Each fixture test creates the function manager, registers the about
 * service, calls ZAQ_SERVICE_ABOUT_SHOW with a zaqAboutInfo record, and tears both down
 * afterwards. Show blocks in the box's modal loop, so WhenOpen sets up a polling timer beforehand.
 * The timer finds the visible box and acts on it from inside that loop. The service's answer then
 * tells how the box was closed, and CountedBitmap counts destructions so the tests can check when
 * the record's image is freed.
 */
#include "AboutService.h"
#include "Banner.h"
#include "FunctionManager.h"
#include "WndAboutPlug.h"

#include "zaq/zaqAbout.h"
#include "zaq/zaqServiceNames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A bitmap that counts its deletions.
class CountedBitmap : public CBitmap
{
public:
    // `deleted` must outlive the bitmap, because the destructor increments the caller's counter
    // through it.
    explicit CountedBitmap(int* deleted) : m_pDeleted(deleted)
    {
        CreateFromImage(QImage(48, 48, QImage::Format_ARGB32));
    }
    ~CountedBitmap() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

// Scans the top-level widgets for a visible about box and returns the first one found, or null
// while none is open yet.
CWndAboutPlug* OpenAboutBox()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<CWndAboutPlug*>(window); box != nullptr && box->isVisible())
            return box;
    return nullptr;
}

// Runs `action` on the about box once it is open, from inside its modal loop.
void WhenOpen(std::function<void(CWndAboutPlug&)> action)
{
    // The timer is polled every 10 ms from the modal loop that Show runs, because the box exists
    // only while Show has not returned. The timer frees itself with deleteLater once it has found
    // the box.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (CWndAboutPlug* box = OpenAboutBox()) {
            // Stopped before the action runs, so the action runs once even if it processes events.
            timer->stop();
            timer->deleteLater();
            action(*box);
        }
    });
    timer->start();
}

class AboutService : public testing::Test
{
protected:
    // The function manager must exist before the service is registered on it; TearDown undoes the
    // two steps in reverse order.
    void SetUp() override
    {
        CreateFunctionManager();
        RegisterAboutService();
    }
    void TearDown() override
    {
        g_pFunctionManager->RemoveAboutService();
        DeleteFunctionManager();
    }

    zaqResult Show(const zaqAboutInfo* info)
    {
        // The record goes by address in wParam, and lParam is 0.
        return g_pFunctionManager->CallService(ZAQ_SERVICE_ABOUT_SHOW, reinterpret_cast<zaqWParam>(info), 0);
    }
};

} // namespace

TEST_F(AboutService, ShowsTheRecordAndAnswersOkAfterFreeingTheImage)
{
    int deleted = 0;
    // The body text uses "\r\n", and the check on the body expects a single "\n" in its place.
    zaqAboutInfo info{sizeof(zaqAboutInfo),
                      u"O wtyczce",
                      u"mutelist",
                      u"Lista ignorowanych",
                      u"1.2.0",
                      u"Pierwsza linia\r\nDruga linia",
                      new CountedBitmap(&deleted),
                      1};
    // A value of -1 would show that the action never ran.
    int deletedWhileOpen = -1;
    WhenOpen([&](CWndAboutPlug& box) {
        EXPECT_EQ(box.GetWindowText(), QStringLiteral("O wtyczce"));
        auto* banner = dynamic_cast<CBanner*>(box.GetDlgItem(CWndAboutPlug::IDC_BANNER));
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->GetText(0), QStringLiteral("mutelist"));
        EXPECT_EQ(banner->GetText(1), QStringLiteral("Lista ignorowanych"));
        EXPECT_EQ(banner->GetText(2), QStringLiteral("1.2.0"));
        // The banner holds the record's image pointer itself.
        EXPECT_EQ(banner->m_hImage, info.image);
        CRect client;
        box.GetClientRect(&client);
        // The banner spans the full client width at the top, kBannerHeight pixels tall.
        EXPECT_EQ(banner->geometry(), QRect(0, 0, client.Width(), CWndAboutPlug::kBannerHeight));
        auto* body = qobject_cast<QPlainTextEdit*>(box.GetDlgItem(CWndAboutPlug::IDC_BODY));
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isReadOnly());
        EXPECT_EQ(body->toPlainText(), QStringLiteral("Pierwsza linia\nDruga linia"));
        // Taken while the box is open: the image must still be alive then (0) and be freed exactly
        // once after Show returns (1).
        deletedWhileOpen = deleted;
        // Clicking OK ends the modal loop, so Show answers IDOK.
        QTest::mouseClick(qobject_cast<QPushButton*>(box.GetDlgItem(IDOK)), Qt::LeftButton);
    });
    EXPECT_EQ(Show(&info), IDOK);
    EXPECT_EQ(deletedWhileOpen, 0);
    EXPECT_EQ(deleted, 1);
}

TEST_F(AboutService, EscapeAndTheCloseBoxCancel)
{
    // A record with only a title: null texts, null image.
    zaqAboutInfo info{sizeof(zaqAboutInfo), u"O wtyczce", nullptr, nullptr, nullptr, nullptr, nullptr, 0};
    WhenOpen([](CWndAboutPlug& box) {
        // Escape goes to the focused widget if there is one, otherwise to the box.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &box, Qt::Key_Escape);
    });
    EXPECT_EQ(Show(&info), IDCANCEL);

    // The second run carries an image and closes through the window's close box.
    info.image = new QIcon(QPixmap(48, 48));
    WhenOpen([](CWndAboutPlug& box) { box.close(); });
    EXPECT_EQ(Show(&info), IDCANCEL);
}

TEST_F(AboutService, NullRecordIsNotRead)
{
    // A null record answers -1 and opens no box, which is why no WhenOpen is scheduled here.
    EXPECT_EQ(Show(nullptr), -1);
}

// Constructing and destroying the box without ever showing it must still free the record's image.
TEST(AboutBox, ImageOfABoxThatNeverOpenedIsFreedWithTheBox)
{
    int deleted = 0;
    zaqAboutInfo info{sizeof(zaqAboutInfo), u"", u"", u"", u"", u"", new CountedBitmap(&deleted), 1};
    {
        CWndAboutPlug box(&info);
    }
    EXPECT_EQ(deleted, 1);
}
