/*
 * Builds the internet window: a fixed-width white scrolling bar of tool buttons beside a browser
 * widget from services_.makeBrowser. The buttons are made from one table of member, name, caption,
 * icon and click handler. Each window is listed in a static registry from construction until its
 * destructor or closeAll removes it. closeAll marks the matching windows detached and closes them,
 * and the cover search checks that mark before it reads tables_ or state_. The other buttons only
 * pass a site address or a print command to the browser, when there is one.
 */
#include "ui/radio.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>

#include "logic/cover_search.h"
#include "logic/sites.h"
#include "logic/tabledefs.h"
#include "ui/window_frame.h"
#include "xbase/cp1252.h"

namespace {

// A function-local static, so the list exists from its first use.
QList<radio*>& registry() {
    static QList<radio*> windows;
    return windows;
}

// The highest icon number; the vector gets one slot more, so numbers index it directly.
constexpr int kImageCount = 54;
constexpr int kBarWidth = 134;

// Image list entries the bar shows, by their place in the list.
constexpr int kPrint = 2;
constexpr int kBooks = 6;
constexpr int kDollar = 23;
constexpr int kExport = 26;
constexpr int kRun = 46;

}  // namespace

radio::radio(xbase::Engine& tables, MainState& state, const qv::Services& services)
    : QWidget(nullptr), tables_(tables), state_(state), services_(services) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Must run before the buttons are built, since addButton takes its icons from ImageList1.
    loadImageList();

    setObjectName(QStringLiteral("radio"));
    // An outer geometry: the frame, title bar included, starts at (1,1).
    setFrameGeometry(this, QRect(1, 1, 1024, 768));
    setWindowTitle(caption());
    setWindowIcon(QIcon(QStringLiteral(":/_NDFICO")));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 1, 1, 1);
    layout->setSpacing(3);

    OptionBar1 = new QScrollArea(this);
    OptionBar1->setObjectName(QStringLiteral("OptionBar1"));
    OptionBar1->setFixedWidth(kBarWidth);
    OptionBar1->setWidgetResizable(true);
    OptionBar1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OptionBar1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    OptionBar1->setFrameShape(QFrame::NoFrame);
    // White window and button colours for the scroll area and for the bar inside it; auto-fill
    // makes them paint that background.
    QPalette white = OptionBar1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Button, Qt::white);
    OptionBar1->setPalette(white);
    OptionBar1->setAutoFillBackground(true);

    auto* bar = new QWidget;
    bar->setPalette(white);
    bar->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const struct {
        QToolButton* radio::*member;
        const char* name;
        const char* caption;
        int image;
        void (radio::*handler)();
    } buttons[] = {
        {&radio::OptionBarButton1, "OptionBarButton1", "Cover Laden", kBooks, &radio::OptionBarButton1_OnClick},
        {&radio::OptionBarButton2, "OptionBarButton2", "Surfmusik", kExport, &radio::OptionBarButton2_OnClick},
        {&radio::OptionBarButton3, "OptionBarButton3", "Liveradio", kExport, &radio::OptionBarButton3_OnClick},
        {&radio::OptionBarButton4, "OptionBarButton4", "Radio de", kExport, &radio::OptionBarButton4_OnClick},
        {&radio::OptionBarButton5, "OptionBarButton5", "Last FM", kExport, &radio::OptionBarButton5_OnClick},
        {&radio::OptionBarButton6, "OptionBarButton6", "Software Download", kDollar, &radio::OptionBarButton6_OnClick},
        {&radio::OptionBarButton7, "OptionBarButton7", "Seitenlayout", kRun, &radio::OptionBarButton7_OnClick},
        {&radio::OptionBarButton8, "OptionBarButton8", "Drucken", kPrint, &radio::OptionBarButton8_OnClick},
    };
    // Each entry's member pointer receives its button, so OptionBarButton1 to OptionBarButton8 are
    // set in table order.
    for (const auto& b : buttons)
        this->*b.member = addButton(bar, b.name, QString::fromUtf8(b.caption), b.image, b.handler);
    // The stretch after the buttons keeps them packed at the top.
    column->addStretch(1);
    OptionBar1->setWidget(bar);
    layout->addWidget(OptionBar1);

    // Without a makeBrowser service browser_ stays empty, WebBrowser1 is null and the browser
    // buttons do nothing.
    if (services_.makeBrowser) browser_ = services_.makeBrowser(this);
    WebBrowser1 = browser_.get();
    QWidget* view = browser_ ? browser_->widget() : nullptr;
    if (!view) view = new QWidget(this);  // a browser without a widget of its own (tests)
    view->setObjectName(QStringLiteral("WebBrowser1"));
    layout->addWidget(view, 1);

    // Registered before OnLoad and show, so closeAll can find the window from then on.
    registry().append(this);

    radio_OnLoad();
    show();
}

radio::~radio() {
    registry().removeAll(this);
    // The browser's widget is a child of this window; let the browser go first.
    browser_.reset();
}

QString radio::caption() { return QStringLiteral("Internetradio und Verwaltung \u00A9 QV"); }

QList<radio*> radio::openWindows() { return registry(); }

void radio::closeAll(xbase::Engine& tables) {
    // A copy is walked because the loop removes entries from the registry itself.
    const QList<radio*> windows = registry();
    for (radio* w : windows) {
        // Only windows built on these tables are closed.
        if (&w->tables_ != &tables) continue;
        // Set before close, so no handler reaches the tables once the main window has ended.
        w->detached_ = true;
        registry().removeAll(w);
        w->close();
    }
}

void radio::loadImageList() {
    // Only five of the 55 slots get an icon; every other slot holds an empty icon.
    ImageList1 = QVector<QIcon>(kImageCount + 1);  // entry 0 unused
    ImageList1[kPrint] = QIcon(QStringLiteral(":/_PRINTICO"));
    ImageList1[kBooks] = QIcon(QStringLiteral(":/_BOOKSICO"));
    ImageList1[kDollar] = QIcon(QStringLiteral(":/_DOLLARICO"));
    ImageList1[kExport] = QIcon(QStringLiteral(":/_EXPORT1ICO"));
    ImageList1[kRun] = QIcon(QStringLiteral(":/_RUNICO"));
}

QToolButton* radio::addButton(QWidget* bar, const char* name, const QString& text, int image,
                              void (radio::*handler)()) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    // value() gives an empty icon for a number outside the vector instead of failing.
    b->setIcon(ImageList1.value(image));
    b->setIconSize(QSize(48, 48));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(80);
    // The lambda calls the handler through its member pointer on this window; with this as
    // context, the connection ends when the window is destroyed.
    connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    bar->layout()->addWidget(b);
    return b;
}

void radio::radio_OnLoad() {}

void radio::OptionBarButton1_OnClick() {
    // After closeAll the tables may be gone, so the search stops here.
    if (detached_) return;
    std::string pfad;
    try {
        // The title's path is read from the list table or the playlist, chosen by the current play
        // source.
        xbase::Table* t = tables_.area(
            std::string(state_.abspielquelle == Abspielquelle::Liste ? qv::alias::kListe : qv::alias::kPlayliste));
        // A table without the path field leaves pfad as it was declared.
        if (t && t->fieldIndex(qv::field::kPfad) >= 0) pfad = t->getRaw(qv::field::kPfad);
    } catch (const std::exception& e) {
        if (services_.dialogs)
            services_.dialogs->stopMessage(QString::fromUtf8(e.what()), QStringLiteral("Cover Laden"));
        return;
    }

    // The download folder first: a picture saved from the results goes to the title's folder.
    if (services_.store) {
        services_.store->setValue(qv::kDownloadKeyPath, qv::kDownloadValueName,
                                  QString::fromStdString(cp1252::toUtf8(cover_search::downloadFolder(pfad))));
    }
    const std::string term = cover_search::searchTerm(cover_search::folderName(pfad));
    // term is Windows-1252 like the tables and is converted to UTF-8 where it passes to Qt.
    if (WebBrowser1) WebBrowser1->navigate(sites::coverSearchAddress(QString::fromStdString(cp1252::toUtf8(term))));
}

void radio::OptionBarButton2_OnClick() {
    // Unlike the cover search, these buttons read no table, so they do not check detached_.
    if (WebBrowser1) WebBrowser1->navigate(sites::address(sites::Site::Surfmusik));
}
void radio::OptionBarButton3_OnClick() {
    if (WebBrowser1) WebBrowser1->navigate(sites::address(sites::Site::Liveradio));
}
void radio::OptionBarButton4_OnClick() {
    if (WebBrowser1) WebBrowser1->navigate(sites::address(sites::Site::RadioDe));
}
void radio::OptionBarButton5_OnClick() {
    if (WebBrowser1) WebBrowser1->navigate(sites::address(sites::Site::LastFm));
}
void radio::OptionBarButton6_OnClick() {
    if (WebBrowser1) WebBrowser1->navigate(sites::address(sites::Site::Download));
}
void radio::OptionBarButton7_OnClick() {
    if (WebBrowser1) WebBrowser1->pageSetup();
}
void radio::OptionBarButton8_OnClick() {
    if (WebBrowser1) WebBrowser1->printPreview();
}
