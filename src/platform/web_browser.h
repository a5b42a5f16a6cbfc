// The embedded web browser on Qt WebEngine. All browsers share one persistent profile of the
// user; every download goes into the folder that the per-user store names at that moment.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "platform/services.h"

class QPrinter;
#include <QWebEngineView>
class QWebEngineProfile;

namespace qv {

class WebBrowser : public QObject, public Browser {
    Q_OBJECT
public:
    WebBrowser(QWidget* parent, std::shared_ptr<UserStore> store);
    ~WebBrowser() override;

    void navigate(const QUrl& url) override;
    void pageSetup() override;
    void printPreview() override;
    QWidget* widget() override;

    QWebEngineView* view() const { return view_; }

    // The one persistent profile of the program.
    static QWebEngineProfile* profile();
    // Where a download goes now: the store's folder when it exists, else the profile's.
    static QString downloadFolder(const UserStore* store);

private:
    QPointer<QWebEngineView> view_;
    std::shared_ptr<UserStore> store_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace qv
