// The WebEngine browser: it starts under the offscreen platform, loads a page, and takes
// its download folder from the per-user store at the moment of each download.
#include "support/wait.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <QWebEngineProfile>

#include "platform/web_browser.h"
#include "support/fakes.h"

namespace web_browser_test {

namespace {

// A fresh browser sits in the window with an empty URL; a page written to a temporary folder is
// then loaded and its title read back.
TEST(WebBrowser, StartsEmptyAndLoadsAPage) {
    QWidget window;
    auto store = std::make_shared<qvtest::FakeStore>();
    qv::WebBrowser browser(&window, store);
    ASSERT_NE(browser.widget(), nullptr);
    EXPECT_EQ(browser.widget()->parentWidget(), &window);
    EXPECT_TRUE(browser.view()->url().isEmpty());

    QTemporaryDir dir;
    QFile page(dir.filePath("seite.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Probe</title></head><body>Hallo</body></html>");
    page.close();

    // The spy is made before navigate, so a loadFinished that comes at once is not missed.
    QSignalSpy loaded(browser.view(), &QWebEngineView::loadFinished);
    window.resize(400, 300);
    window.show();
    browser.navigate(QUrl::fromLocalFile(page.fileName()));
    // The 60 seconds only bound the wait; the first argument of the first signal is the load's
    // success flag.
    QV_WAIT_TRUE(!loaded.isEmpty(), 60000);
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(browser.view()->title(), "Probe");
}

// Two browsers on one store share the single profile WebBrowser::profile() returns, which keeps
// its data on disk, while each has a page of its own.
TEST(WebBrowser, TheProfileIsSharedAndKeptOnDisk) {
    QWidget window;
    auto store = std::make_shared<qvtest::FakeStore>();
    qv::WebBrowser a(&window, store), b(&window, store);
    EXPECT_EQ(a.view()->page()->profile(), b.view()->page()->profile());
    EXPECT_EQ(a.view()->page()->profile(), qv::WebBrowser::profile());
    EXPECT_FALSE(qv::WebBrowser::profile()->isOffTheRecord());
    EXPECT_NE(a.view()->page(), b.view()->page());
}

TEST(WebBrowser, DownloadFolderComesFromTheStoreWhenItExists) {
    QTemporaryDir dir;
    qvtest::FakeStore store;
    // The profile's own download path is what comes back whenever the store gives no usable
    // folder.
    const QString fallback = qv::WebBrowser::profile()->downloadPath();
    EXPECT_EQ(qv::WebBrowser::downloadFolder(&store), fallback);  // nothing stored
    // The stored path has blanks around it; the expected result shows they are trimmed away.
    store.setValue(qv::kDownloadKeyPath, qv::kDownloadValueName, "  " + dir.path() + " ");
    EXPECT_EQ(qv::WebBrowser::downloadFolder(&store), dir.path());
    // The stored folder is gone (an unplugged drive): the download still lands somewhere.
    store.setValue(qv::kDownloadKeyPath, qv::kDownloadValueName, dir.filePath("weg"));
    EXPECT_EQ(qv::WebBrowser::downloadFolder(&store), fallback);
    // Without a store the fallback is taken as well.
    EXPECT_EQ(qv::WebBrowser::downloadFolder(nullptr), fallback);
}

// Closes the first visible dialog of type T once it has been shown for a moment.
template <class T>
void closeWhenShown(bool* seen, int triesLeft = 3000) {
    // Every 20 ms this looks among the top-level widgets for a visible T; once found, it marks
    // seen and rejects the dialog 200 ms later. Otherwise it tries again, up to 3000 more times,
    // so it gives up after at least 60 seconds.
    QTimer::singleShot(20, [seen, triesLeft] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
                *seen = true;
                // With d as context, the call is dropped if the dialog is destroyed first.
                QTimer::singleShot(200, d, [d] { d->reject(); });
                return;
            }
        if (triesLeft > 0) closeWhenShown<T>(seen, triesLeft - 1);
    });
}

TEST(WebBrowser, PrintPreviewRendersTheShownPage) {
    QWidget window;
    qv::WebBrowser browser(&window, std::make_shared<qvtest::FakeStore>());
    QSignalSpy loaded(browser.view(), &QWebEngineView::loadFinished);
    window.resize(400, 300);
    window.show();
    browser.navigate(QUrl("data:text/html,<h1>Druckprobe</h1>"));
    QV_WAIT_TRUE(!loaded.isEmpty(), 60000);

    QSignalSpy printed(browser.view(), &QWebEngineView::printFinished);
    bool seen = false;
    // Armed before printPreview, because the test checks seen as soon as the call returns, so the
    // dialog must already have been found and closed by then.
    closeWhenShown<QPrintPreviewDialog>(&seen);
    browser.printPreview();
    EXPECT_TRUE(seen);
    // The preview rendered the page: printFinished came with success.
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_TRUE(printed.first().first().toBool());
}

// Nothing loaded yet: the preview opens all the same and closes again.
TEST(WebBrowser, PrintPreviewOfAnEmptyBrowser) {
    QWidget window;
    qv::WebBrowser browser(&window, std::make_shared<qvtest::FakeStore>());
    bool seen = false;
    closeWhenShown<QPrintPreviewDialog>(&seen);
    browser.printPreview();
    EXPECT_TRUE(seen);
}

// The page setup dialog is found and closed the same way.
TEST(WebBrowser, PageSetupShowsItsDialog) {
    QWidget window;
    qv::WebBrowser browser(&window, std::make_shared<qvtest::FakeStore>());
    bool shown = false;
    closeWhenShown<QPageSetupDialog>(&shown);
    browser.pageSetup();
    EXPECT_TRUE(shown);
}

}  // namespace

}  // namespace web_browser_test
