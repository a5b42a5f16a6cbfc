// The internet window: a web browser beside a bar of eight large buttons (cover search, four
// radio and music sites, the download site, page setup, print preview). Any number may be
// open at once, each with its own browser; it keeps nothing and stores nothing when closed.
#pragma once

#include <QScrollArea>
#include <QToolButton>
#include <QVector>
#include <QWidget>
#include <memory>

#include "platform/services.h"
#include "ui/MainState.h"
#include "xbase/xbase.h"

class radio : public QWidget {
    Q_OBJECT
public:
    // Builds the window with its bar and browser and shows it. The window has no owner, is
    // not modal and deletes itself when it is closed. The browser starts empty.
    radio(xbase::Engine& tables, MainState& state, const qv::Services& services);
    ~radio() override;

    void radio_OnLoad();
    void OptionBarButton1_OnClick();  // "Cover Laden": the cover search
    void OptionBarButton2_OnClick();  // "Surfmusik"
    void OptionBarButton3_OnClick();  // "Liveradio"
    void OptionBarButton4_OnClick();  // "Radio de"
    void OptionBarButton5_OnClick();  // "Last FM"
    void OptionBarButton6_OnClick();  // "Software Download"
    void OptionBarButton7_OnClick();  // "Seitenlayout": page setup
    void OptionBarButton8_OnClick();  // "Drucken": print preview

    // The main window calls this as it ends: internet windows on these tables close, so that
    // none reads the tables or the state afterwards.
    static void closeAll(xbase::Engine& tables);
    static QList<radio*> openWindows();

    // The caption: "Internetradio und Verwaltung" and the ownership mark.
    static QString caption();

    // ---- components and controls ----
    QVector<QIcon> ImageList1;          // 48 x 48 icons, numbered from 1
    QScrollArea* OptionBar1 = nullptr;  // the vertical bar; scrolls when the buttons do not fit
    QToolButton* OptionBarButton1 = nullptr;
    QToolButton* OptionBarButton2 = nullptr;
    QToolButton* OptionBarButton3 = nullptr;
    QToolButton* OptionBarButton4 = nullptr;
    QToolButton* OptionBarButton5 = nullptr;
    QToolButton* OptionBarButton6 = nullptr;
    QToolButton* OptionBarButton7 = nullptr;
    QToolButton* OptionBarButton8 = nullptr;
    qv::Browser* WebBrowser1 = nullptr;  // owned by browser_

private:
    xbase::Engine& tables_;
    MainState& state_;
    qv::Services services_;
    std::unique_ptr<qv::Browser> browser_;
    bool detached_ = false;  // the main window has ended: the tables are gone

    void loadImageList();
    QToolButton* addButton(QWidget* bar, const char* name, const QString& caption, int image, void (radio::*handler)());
};
