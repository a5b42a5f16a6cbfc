#include "platform/web_browser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace qv {

namespace {

// The browser's own pages (errors, the print preview's texts) are German whatever the
// user's locale. Chromium takes its language from its command line, which it reads once,
// when the first profile is made.
void germanBrowserPages() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--lang=")) return;
    if (!flags.isEmpty()) flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--lang=de");
}

}  // namespace

QWebEngineProfile* WebBrowser::profile() {
    // Named, so cookies, history and cache stay from one run to the next.
    static QPointer<QWebEngineProfile> shared;
    if (!shared) {
        germanBrowserPages();
        shared = new QWebEngineProfile("QVPlayer", QCoreApplication::instance());
        // Sites are asked for their German pages first.
        shared->setHttpAcceptLanguage(QStringLiteral("de-DE,de"));
    }
    return shared;
}

QString WebBrowser::downloadFolder(const UserStore* store) {
    const QString folder = store ? store->value(kDownloadKeyPath, kDownloadValueName).trimmed() : QString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    return profile()->downloadPath();
}

WebBrowser::WebBrowser(QWidget* parent, std::shared_ptr<UserStore> store)
    : store_(std::move(store)), printer_(std::make_unique<QPrinter>()) {
    view_ = new QWebEngineView(parent);
    view_->setObjectName("WebBrowser1");
    view_->setPage(new QWebEnginePage(profile(), view_));
    // The store is read at every download: the cover search may have changed it meanwhile.
    connect(profile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
        if (!view_ || download->page() != view_->page()) return;
        download->setDownloadDirectory(downloadFolder(store_.get()));
        download->accept();
    });
}

WebBrowser::~WebBrowser() { delete view_.data(); }

void WebBrowser::navigate(const QUrl& url) {
    if (view_) view_->setUrl(url);
}

void WebBrowser::pageSetup() {
    if (!view_) return;
    QPageSetupDialog dialog(printer_.get(), view_);
    dialog.exec();
}

void WebBrowser::printPreview() {
    if (!view_) return;
    QPrintPreviewDialog dialog(printer_.get(), view_);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        // The page prints asynchronously; the preview needs it finished before it draws.
        QEventLoop loop;
        connect(view_, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
        connect(view_, &QObject::destroyed, &loop, &QEventLoop::quit);
        view_->print(printer);
        loop.exec();
    });
    dialog.exec();
}

QWidget* WebBrowser::widget() { return view_; }

}  // namespace qv
