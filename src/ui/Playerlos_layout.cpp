// The controls of the main window, their places and docks, the menu, and the keys that the
// window handles itself (Tab between the grids, Enter for the default button, Esc).
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <span>

#include "logic/tabledefs.h"
#include "ui/handler_guard.h"
#include "platform/keys.h"
#include "ui/Playerlos.h"
#include "ui/node_tree.h"

namespace {

// noColour is a default-constructed, invalid QColor; button() only sets a text colour when the
// colour is valid, so passing noColour keeps the style's own button text colour.
const QColor blue(0, 0, 255), green(0, 128, 0), red(255, 0, 0), noColour;

// Asks for the family "Liberation Sans", bold unless told otherwise; Qt's font matching gives a
// near family where that one is not installed.
QFont arial(int points = 9, bool bold = true) {
    QFont f("Liberation Sans");
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// The big display and the clock use this family with their own size, weight and slant.
QFont unicodeFont(int points, bool bold, bool italic) {
    QFont f("DejaVu Sans");
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// Both parts are HTML-escaped before they go into the rich-text tip, so a '<' or '&' in a caption
// shows as typed: the title in bold, the text on the line below.
QString tip(const QString& title, const QString& text) {
    return QString("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped());
}

// Texts that are wider than their control at the design size are drawn a little smaller
// rather than cut off on both sides.
void fitText(QWidget* w, const QString& text, int room) {
    // The loop works on a copy and steps down by half a point while the text is wider than room,
    // but never below 7 points; at 7 a text still too wide is set as it is. Example: 10 points,
    // 160 pixels of text, room 147: steps of 0.5 until the advance fits.
    QFont f = w->font();
    while (f.pointSizeF() > 7 && QFontMetrics(f).horizontalAdvance(text) > room) f.setPointSizeF(f.pointSizeF() - 0.5);
    w->setFont(f);
}

// setColor with only a role sets that colour in every colour group, so the text keeps it when the
// window is inactive or the control is disabled.
void setTextColour(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

// A push button whose picture stands centred above its caption.
class CommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Draws the bevel with text and icon cleared, then the 16 pixel picture and, 2 pixels below
    // it, one line of text, both centred as one block. Example: height 40, font height 15: total
    // 33, top (40-33)/2 = 3, text from y 21.
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        opt.text.clear();
        opt.icon = QIcon();
        p.drawControl(QStyle::CE_PushButtonBevel, opt);
        const QFontMetrics fm(font());
        const int iconSide = 16;
        const int total = iconSide + 2 + fm.height();
        // max(0, ...) keeps the block at the top edge when the button is lower than picture and
        // text together; pressed, the block moves down one pixel.
        const int top = std::max(0, (height() - total) / 2) + (isDown() ? 1 : 0);
        // A pressed button also moves picture and text one pixel to the right, so the click looks
        // pushed in.
        const int shift = isDown() ? 1 : 0;
        icon().paint(&p, QRect((width() - iconSide) / 2 + shift, top, iconSide, iconSide), Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // ButtonText of the active or disabled group is used, which is the role setTextColour()
        // sets, so a coloured caption keeps its colour here.
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(QRect(shift, top + iconSide + 2, width(), fm.height()),
                   Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    }
};

// Black days on white under a blue navigation bar.
void colourCalendar(QCalendarWidget* calendar) {
    // White day cells with black text in every group; the grey below is only for disabled text.
    QPalette p = calendar->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(172, 168, 153));
    calendar->setPalette(p);
    QTextCharFormat black;
    black.setForeground(Qt::black);
    // Every weekday header, Saturday and Sunday included, gets the same black format, so no day
    // column stands out by colour.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) calendar->setWeekdayTextFormat(Qt::DayOfWeek(day), black);
    QTextCharFormat header;
    header.setForeground(Qt::black);
    header.setBackground(Qt::white);
    calendar->setHeaderTextFormat(header);
    // The style sheet addresses the navigation bar and its tool buttons by Qt's internal object
    // names; if those names do not match, the rules simply have no effect.
    calendar->setStyleSheet(
        "QWidget#qt_calendar_navigationbar { background-color: rgb(0, 84, 227); }"
        "QWidget#qt_calendar_navigationbar QToolButton { color: white; background: transparent;"
        " border: none; font-weight: bold; }"
        "QWidget#qt_calendar_navigationbar QToolButton::menu-indicator { image: none; }");
    // Today's date carries no mark: the selected day (today, at start) is drawn like any other.
    if (auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        // Highlight white and highlighted text black in all three groups make the selected day
        // look like every other day, in and out of focus.
        QPalette dp = days->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            dp.setColor(group, QPalette::Highlight, Qt::white);
            dp.setColor(group, QPalette::HighlightedText, Qt::black);
        }
        days->setPalette(dp);
    }
}

// One column of a grid, as the builders list them: the fields of GridColumn, and the window's
// handlers in place of its callbacks.
struct ColumnDef {
    // Plain pointers to text that the builders write as literals in their column tables.
    const char* name;
    const char* caption;
    const char* field;
    int width;
    // Left invalid, the column keeps the grid's own text colour.
    QColor textColor = {};
    // Null leaves the column's header click unset, so clicking that header runs nothing of the
    // window.
    void (Playerlos::*headerClick)() = nullptr;
    int (Playerlos::*queryImageIndex)(const GridRow&) = nullptr;
    bool fixed = false;
    // A column that names no alignment gets the one a default GridColumn has.
    Qt::Alignment alignment = GridColumn().alignment;
};

// Copies each definition into a GridColumn in the given order and adds it, so the table order is
// the column order in the grid.
void addColumns(Playerlos* w, DataGrid* grid, std::span<const ColumnDef> columns) {
    for (const ColumnDef& def : columns) {
        GridColumn c;
        c.name = def.name;
        c.caption = def.caption;
        c.field = def.field;
        c.width = def.width;
        c.textColor = def.textColor;
        c.alignment = def.alignment;
        c.fixed = def.fixed;
        // The header click is wrapped in qv::guarded with the window, like the window's other
        // handlers in this file; the image query is handed on as a plain call that returns the
        // handler's index.
        if (const auto click = def.headerClick) c.headerClick = qv::guarded(w, [w, click] { (w->*click)(); });
        if (const auto image = def.queryImageIndex)
            c.queryImageIndex = [w, image](const GridRow& row) { return (w->*image)(row); };
        grid->addColumn(c);
    }
}

// The window's handlers of the events that every grid has.
struct GridHandlers {
    // The four events every grid reports, each bound to a method of the window.
    void (Playerlos::*setFocus)();
    void (Playerlos::*character)(int);
    void (Playerlos::*dlgCode)(int);
    void (Playerlos::*dblClk)();
};

// Each member pointer is captured by value in its own lambda, so one GridHandlers can be a
// temporary.
void connectGrid(Playerlos* w, DataGrid* grid, const GridHandlers& h) {
    grid->onSetFocus = qv::guarded(w, [w, f = h.setFocus] { (w->*f)(); });
    grid->onChar = qv::guarded(w, [w, f = h.character](int c) { (w->*f)(c); });
    grid->onGetDlgCode = qv::guarded(w, [w, f = h.dlgCode](int k) { (w->*f)(k); });
    grid->onDblClk = qv::guarded(w, [w, f = h.dblClk] { (w->*f)(); });
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Creating the controls

Playerlos::~Playerlos() {
    // The destroy handler runs first, while every member and control still exists.
    Playerlos_OnDestroy();
    docking_.clear();  // controls hidden while the members go must not be placed again
}

// Builds the controls region by region. The order is the creation order of the controls: it
// decides which control lies on top and the order of the docks.
void Playerlos::OnInitDialog() {
    // Docks are added in creation order by the builders below, so the list starts empty.
    docking_.clear();
    // The status bar comes first: the grids dock their bottoms to it.
    buildStatusBar();
    // suchen and anzeige exist before the grids, whose tops dock to them.
    buildSearchRow();
    // The playlist comes before the buttons between the lists, whose right edges dock to it.
    buildPlaylistGrid();
    buildSearchButtons();
    // The library grid docks its right edge to button_umschalten, so it follows the search
    // buttons.
    buildLibraryGrid();
    // This builder also sets button_umschalten's bottom dock to Button_einfuegen, which only now
    // exists.
    buildInsertButtons();
    buildPlaylistFileControls();
    buildMoveButtons();
    // The found list and the tree dock to the same neighbours as the library, which must all exist
    // before them.
    buildFoundGrid();
    buildPlaylistOptions();
    createMenu();
    buildClock();
    buildPlayer();
    buildTreeView();
    buildCalendar();
    buildPlaylistName();
    buildPictureBox();

    // Keys of the search field and the tree reach their handlers here.
    suchen->installEventFilter(this);
    TreeView1->installEventFilter(this);
    // One placement once every dock exists, for the window's size at this moment.
    applyDocking();
}

// Every placed control gets the window as event filter, so showing or hiding it runs the docking
// again; the dock starts from the design rectangle, and the caller adds its edges through the
// returned dock.
Docking::Dock& Playerlos::place(QWidget* w, const QString& name, int x, int y, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    w->installEventFilter(this);
    return docking_.add(w, QRect(x, y, width, height));
}

// iconRight gives a plain QPushButton with the picture right of the text; otherwise a
// CommandButton with the picture above. ImageList1.value() gives an empty icon for an index
// outside the list.
Docking::Dock& Playerlos::button(QPushButton*& member, const QString& name, const QString& text, int x, int y, int w,
                                 int h, int image, const QColor& colour, bool iconRight) {
    member = iconRight ? new QPushButton(text, this) : new CommandButton(text, this);
    member->setFont(arial(10));
    member->setIcon(ImageList1.value(image));
    member->setIconSize(QSize(16, 16));
    // Not auto-default and click-focus only: a button never becomes the default by taking focus,
    // and Tab, which keeps to the grids, never stops on it.
    member->setAutoDefault(false);
    member->setFocusPolicy(Qt::ClickFocus);
    // Right-to-left layout is how the icon ends up on the right side of the caption.
    if (iconRight) member->setLayoutDirection(Qt::RightToLeft);
    if (colour.isValid()) setTextColour(member, QPalette::ButtonText, colour);
    return place(member, name, x, y, w, h);
}

// status with its three panels: date, time and messages
void Playerlos::buildStatusBar() {
    status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->setFont(arial(9));
    panel_datum = new QLabel(status);
    panel_datum->setObjectName("panel_datum");
    // Date and time panels keep fixed widths; the message panel takes what is left through its
    // stretch of 1 below.
    panel_datum->setFixedWidth(107);
    panel_zeit = new QLabel(status);
    panel_zeit->setObjectName("panel_zeit");
    panel_zeit->setFixedWidth(99);
    Panel_status = new QLabel(status);
    Panel_status->setObjectName("Panel_status");
    Panel_status->setMinimumWidth(0);
    for (QLabel* panel : {panel_datum, panel_zeit, Panel_status}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFont(arial(9));
    }
    status->addWidget(panel_datum);
    status->addWidget(panel_zeit);
    status->addWidget(Panel_status, 1);
    // y = 768 - 23 = 745 puts the 23 pixel high bar at the bottom of the 1024 by 768 design
    // rectangle; the docks below keep it there at any window size.
    Docking::Dock& d = place(status, "status", 0, 768 - 23, 1024, 23);
    // Left, right and bottom dock to null with no gap, so the bar spans the full width along the
    // lower edge.
    d.left.dockTo(nullptr, 0);
    d.right.dockTo(nullptr, 0);
    d.bottom.dockTo(nullptr, 0);
}

// suchen and, beside it, the big display anzeige
void Playerlos::buildSearchRow() {
    suchen = new QLineEdit(this);
    // Click focus only: Tab moves among the grids, so the search field is reached by clicking or
    // by the 's' and '.' keys of the grids.
    suchen->setFocusPolicy(Qt::ClickFocus);
    place(suchen, "suchen", 13, 239, 409, 27);

    anzeige = new MessageLine(this);
    anzeige->setLineFont(unicodeFont(18, true, false));
    // Disabled, the display takes neither focus nor input; it only shows texts.
    anzeige->setEnabled(false);
    Docking::Dock& d = place(anzeige, "anzeige", 437, 231, 568, 28);
    // Left edge 5 pixels after suchen, right edge 5 pixels from the window edge, so the display
    // stretches with the window.
    d.left.dockTo(suchen, 5);
    d.right.dockTo(nullptr, 5);
}

// eigeneliste: the playlist on the right
void Playerlos::buildPlaylistGrid() {
    eigeneliste = new DataGrid(this, "eigeneliste");
    eigeneliste->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    eigeneliste->setFont(arial(9));
    eigeneliste->setCaption("Playlisten Stücke:");
    eigeneliste->setToolTip("Eigene Abspielliste");
    eigeneliste->setColours(QColor(0, 100, 0), QColor(255, 0, 255), Qt::black);
    // Nr right-aligned and Titel in blue; the other columns keep the grid's defaults.
    const ColumnDef columns[] = {
        {"GridColumn5", "Nr", qv::field::kNr, 40, {}, nullptr, nullptr, false, Qt::AlignRight | Qt::AlignVCenter},
        {"GridColumn10", "Titel", qv::field::kTitel, 220, blue},
        {"GridColumn11", "Interpret", qv::field::kInterpret, 300},
        {"GridColumn6", "Name", qv::field::kName, 300},
        {"GridColumn9", "Genre", qv::field::kGenre, 300},
        {"GridColumn12", "Album", qv::field::kAlbum, 300},
        {"GridColumn8", "Listname", qv::field::kListname, 300},
        {"GridColumn7", "Pfad", qv::field::kPfad, 300},
    };
    addColumns(this, eigeneliste, columns);
    eigeneliste->setFrozenFirstColumn(true);
    eigeneliste->setRelativeScrollBar(true);
    connectGrid(this, eigeneliste,
                {&Playerlos::eigeneliste_OnSetFocus, &Playerlos::eigeneliste_OnChar,
                 &Playerlos::eigeneliste_OnGetDlgCode, &Playerlos::eigeneliste_OnLButtonDblClk});
    // Top 3 below anzeige, right 3 from the window edge, bottom 3 above the status bar: the
    // playlist grows with the window.
    Docking::Dock& d = place(eigeneliste, "eigeneliste", 542, 271, 463, 429);
    d.top.dockTo(anzeige, 3);
    d.right.dockTo(nullptr, 3);
    d.bottom.dockTo(status, 3);
}

// Button_suchen, button_umschalten, Button_nach_oben: the upper buttons between the lists
void Playerlos::buildSearchButtons() {
    // Each button between the lists docks its right edge to the playlist, so the column of buttons
    // moves with the playlist's left edge.
    button(Button_suchen, "Button_suchen", "Suchen (S)", 435, 289, 103, 40, 22, green).right.dockTo(eigeneliste);
    Button_suchen->setCursor(Qt::PointingHandCursor);
    Button_suchen->setToolTip(tip("Suchen", "Titel in der gesamten MP3 Liste Suchen"));
    connect(Button_suchen, &QPushButton::clicked, this, qv::guarded(this, [this] { Button_suchen_OnClick(); }));

    button(button_umschalten, "button_umschalten", "Umschalten (Q)", 436, 338, 103, 39, 16, blue)
        .right.dockTo(eigeneliste);
    // The bottom dock names Button_einfuegen, set once that button exists.
    connect(button_umschalten, &QPushButton::clicked, this, qv::guarded(this, [this] { button_umschalten_OnClick(); }));

    button(Button_nach_oben, "Button_nach_oben", "nach Oben (X)", 435, 506, 103, 39, 4, noColour)
        .right.dockTo(eigeneliste);
    Button_nach_oben->setCursor(Qt::PointingHandCursor);
    Button_nach_oben->setToolTip(tip("Nach Oben", "Titel nach opbe verschieben"));
    // Starts hidden, like the other editing buttons.
    Button_nach_oben->hide();
    connect(Button_nach_oben, &QPushButton::clicked, this, qv::guarded(this, [this] { Button_nach_oben_OnClick(); }));
}

// mp3liste: the whole library on the left
void Playerlos::buildLibraryGrid() {
    mp3liste = new DataGrid(this, "mp3liste");
    mp3liste->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    mp3liste->setFont(arial(9));
    mp3liste->setCaption("Gesamte Liste");
    mp3liste->setToolTip("Gesamte Liste aller Dateien und Bilder sowie Videos");
    mp3liste->setColours(QColor(0, 0, 128), red, Qt::black);
    // The grid keeps a pointer to the window's ImageList1, whose index 0 is unused; the numbers
    // come from mp3name_OnQueryImageIndex.
    mp3liste->setImages(&ImageList1);
    addLibraryColumns();
    connectGrid(this, mp3liste,
                {&Playerlos::mp3liste_OnSetFocus, &Playerlos::mp3liste_OnChar, &Playerlos::mp3liste_OnGetDlgCode,
                 &Playerlos::mp3liste_OnLButtonDblClk});
    Docking::Dock& d = place(mp3liste, "mp3liste", 10, 277, 418, 427);
    d.left.dockTo(nullptr, 3);
    d.top.dockTo(suchen, 3);
    // The right edge docks to button_umschalten, so the library fills the space left of the button
    // column.
    d.right.dockTo(button_umschalten, 3);
    d.bottom.dockTo(status, 3);
}

// The library's columns; a click on most headers sorts by that column.
void Playerlos::addLibraryColumns() {
    // Only Name has an image query; Datum is fixed and, like Istschon, has no header click, so
    // clicking those headers does not sort.
    const ColumnDef columns[] = {
        {"mp3name",
         "Name",
         qv::field::kName,
         300,
         {},
         &Playerlos::mp3name_OnHeaderClick,
         &Playerlos::mp3name_OnQueryImageIndex},
        {"mp3titel", "Titel", qv::field::kTitel, 220, blue, &Playerlos::mp3titel_OnHeaderClick},
        {"mp3interpret", "Interpret", qv::field::kInterpret, 300, green, &Playerlos::mp3interpret_OnHeaderClick},
        {"mp3album", "Album", qv::field::kAlbum, 300, {}, &Playerlos::mp3album_OnHeaderClick},
        {"mp3genre", "Genre", qv::field::kGenre, 200, {}, &Playerlos::mp3genre_OnHeaderClick},
        {"mp3datum", "Datum", qv::field::kDatum, 60, {}, nullptr, nullptr, true},
        {"mp3pfad", "Pfad", qv::field::kPfad, 300, {}, &Playerlos::mp3pfad_OnHeaderClick},
        {"mp3istschon", "Istschon", qv::field::kIstschon, 70, {}, nullptr, nullptr, false, Qt::AlignCenter},
    };
    addColumns(this, mp3liste, columns);
}

// Button_anheangen, Button_einfuegen: from the left list into the playlist
void Playerlos::buildInsertButtons() {
    // Hidden at start. Its double-click reaches Button_anheangen_OnLButtonDblClk through the event
    // filter that place() installs.
    button(Button_anheangen, "Button_anheangen", "zur Playliste (A)", 435, 448, 103, 39, 3, blue)
        .right.dockTo(eigeneliste);
    Button_anheangen->setCursor(Qt::PointingHandCursor);
    Button_anheangen->setToolTip(
        tip("Anhängen", "MP3 Titel unten an die Playliste Anhängen mit Doppelklick alle Titel hinzufügen"));
    Button_anheangen->hide();
    connect(Button_anheangen, &QPushButton::clicked, this, qv::guarded(this, [this] { Button_anhaengen_OnClick(); }));

    button(Button_einfuegen, "Button_einfuegen", "Einfügen (I)", 435, 407, 103, 39, 7, blue).right.dockTo(eigeneliste);
    Button_einfuegen->setCursor(Qt::PointingHandCursor);
    Button_einfuegen->setToolTip(tip("Einfügen", "MP3 Titel von Links nach Rechts an der Corsorstelle Einfügen"));
    // As default button it is the one keyPressEvent clicks on Enter outside the grids.
    Button_einfuegen->setDefault(true);
    Button_einfuegen->hide();
    connect(Button_einfuegen, &QPushButton::clicked, this, qv::guarded(this, [this] { Button_einfuegen_OnClick(); }));
    // find() gives null for a control without a dock; button_umschalten has one from
    // buildSearchButtons.
    if (Docking::Dock* d = docking_.find(button_umschalten)) d->bottom.dockTo(Button_einfuegen);
}

// Label1, Button_playlisteladen, Label2, Label4, Button_playlistespeichern: the saved
// playlists top right, and the caption above the search field
void Playerlos::buildPlaylistFileControls() {
    Label1 = new QLabel("Playlistenlaufwerk ändern", this);
    Label1->setFont(arial(10));
    Label1->setAlignment(Qt::AlignCenter);
    // The room given is the label's own width of 147, so the caption is shrunk to fit the design
    // width.
    fitText(Label1, Label1->text(), 147);
    place(Label1, "Label1", 851, 50, 147, 16).right.dockTo(nullptr);
    button(Button_playlisteladen, "Button_playlisteladen", "Playliste Laden", 854, 130, 153, 30, 13, noColour, true)
        .right.dockTo(nullptr);
    Button_playlisteladen->setToolTip(tip("Playliste nach Listenname Filtern", "Filter"));
    connect(Button_playlisteladen, &QPushButton::clicked, this,
            qv::guarded(this, [this] { Button_playlisteladen_OnClick(); }));

    Label2 = new QLabel("Suchbegriff eingeben", this);
    Label2->setFont(arial(9));
    Label2->setAlignment(Qt::AlignCenter);
    setTextColour(Label2, QPalette::WindowText, QColor(0, 0, 139));
    // Label2 docks nowhere and keeps its design place at every size.
    place(Label2, "Label2", 11, 215, 323, 18);

    Label4 = new QLabel("Playlistenname", this);
    Label4->setFont(arial(10));
    Label4->setAlignment(Qt::AlignCenter);
    fitText(Label4, Label4->text(), 146);
    // The top right controls dock their right edges to null and move with the window's right edge.
    place(Label4, "Label4", 851, 3, 146, 16).right.dockTo(nullptr);
    button(Button_playlistespeichern, "Button_playlistespeichern", "Playliste Speichern", 854, 98, 153, 30, 23,
           noColour, true)
        .right.dockTo(nullptr);
    Button_playlistespeichern->setToolTip(tip("Listeneintrag", "Listenname wird in Playliste aller Titel Eingetragen"));
    connect(Button_playlistespeichern, &QPushButton::clicked, this,
            qv::guarded(this, [this] { Button_playlistespeichern_OnClick(); }));
}

// skippen, Button_nach_unten, Button_rechts_raus: the lower buttons between the lists
void Playerlos::buildMoveButtons() {
    button(skippen, "skippen", "Skip  (N)", 434, 659, 106, 40, 15, blue).right.dockTo(eigeneliste);
    // Flat, unlike the other buttons between the lists.
    skippen->setFlat(true);
    skippen->setToolTip(tip("ab zum nächsten Titel nach unten", "Titelsprung"));
    connect(skippen, &QPushButton::clicked, this, qv::guarded(this, [this] { skippen_OnClick(); }));

    button(Button_nach_unten, "Button_nach_unten", "nach Unten (Y)", 435, 551, 103, 39, 1, noColour)
        .right.dockTo(eigeneliste);
    Button_nach_unten->setCursor(Qt::PointingHandCursor);
    Button_nach_unten->setToolTip(tip("nach Unten", "Titel nach unten Verschieben"));
    Button_nach_unten->hide();
    connect(Button_nach_unten, &QPushButton::clicked, this, qv::guarded(this, [this] { Button_nach_unten_OnClick(); }));

    // Red caption; hidden at start like the other editing buttons.
    button(Button_rechts_raus, "Button_rechts_raus", "Löschen (W)", 433, 593, 103, 39, 2, red)
        .right.dockTo(eigeneliste);
    Button_rechts_raus->setCursor(Qt::PointingHandCursor);
    Button_rechts_raus->setToolTip(tip("Löschen", "Titel aus der Playliste entfehrnen nicht die Datei"));
    Button_rechts_raus->hide();
    connect(Button_rechts_raus, &QPushButton::clicked, this,
            qv::guarded(this, [this] { Button_rechts_raus_OnClick(); }));
}

// fundliste: the found titles, in the place of the library
void Playerlos::buildFoundGrid() {
    fundliste = new DataGrid(this, "fundliste");
    fundliste->setFont(arial(9));
    fundliste->setCaption("Gefundene Stücke");
    // An invalid first colour leaves that one of the grid's three colours at its default.
    fundliste->setColours(QColor(), green, Qt::black);
    fundliste->setImages(&ImageList1);
    addFoundColumns();
    // The grid's rows come from the window's gefunden list, not from a table; onClick is set only
    // for this grid.
    fundliste->bindFoundList(&gefunden);
    fundliste->onClick = qv::guarded(this, [this] { fundliste_OnClick(); });
    connectGrid(this, fundliste,
                {&Playerlos::fundliste_OnSetFocus, &Playerlos::fundliste_OnChar, &Playerlos::fundliste_OnGetDlgCode,
                 &Playerlos::fundliste_OnLButtonDblClk});
    // Hidden at start; the library occupies the place until the lists are switched.
    fundliste->hide();
    // Docked to the same four neighbours as mp3liste, so once shown it takes the library's area
    // whatever its design rectangle.
    Docking::Dock& d = place(fundliste, "fundliste", 14, 368, 405, 357);
    d.left.dockTo(nullptr);
    d.top.dockTo(suchen);
    d.right.dockTo(button_umschalten);
    d.bottom.dockTo(status);
}

void Playerlos::addFoundColumns() {
    // No header clicks here; Pfad at 1610 pixels is far wider than the grid and is reached by
    // scrolling.
    const ColumnDef columns[] = {
        {"gefunden_name", "Name", qv::field::kName, 300, {}, nullptr, &Playerlos::gefunden_name_OnQueryImageIndex},
        {"gefunden_titel", "Titel", qv::field::kTitel, 220, blue},
        {"gefunden_album", "Album", qv::field::kAlbum, 210},
        {"gefunden_genre", "Genre", qv::field::kGenre, 140},
        {"gefunden_interpret", "Interpret", qv::field::kInterpret, 210, green},
        {"gefunden_datum", "Datum", qv::field::kDatum, 49},
        {"gefunden_pfad", "Pfad", qv::field::kPfad, 1610},
        {"gefunden_istschon", "Istschon", qv::field::kIstschon, 70, {}, nullptr, nullptr, false, Qt::AlignCenter},
    };
    addColumns(this, fundliste, columns);
}

// playlistenlaufwerk, loeschbox, zufallbox: the playlist drive and the playback options
void Playerlos::buildPlaylistOptions() {
    playlistenlaufwerk = new DriveBox(this);
    playlistenlaufwerk->setFocusPolicy(Qt::ClickFocus);
    // The design height includes the opened list; the closed box is one entry high.
    place(playlistenlaufwerk, "playlistenlaufwerk", 854, 73, 153, 22).right.dockTo(nullptr);

    loeschbox = new QCheckBox("nach Abspielen Löschen", this);
    loeschbox->setFont(arial(9));
    // The text room is the box's 153 pixels less 22.
    fitText(loeschbox, loeschbox->text(), 153 - 22);
    loeschbox->setFocusPolicy(Qt::ClickFocus);
    place(loeschbox, "loeschbox", 855, 171, 153, 15).right.dockTo(nullptr);
    connect(loeschbox, &QCheckBox::clicked, this, qv::guarded(this, [this] { loeschbox_OnClick(); }));

    zufallbox = new QCheckBox("zufallswiedergabe an", this);
    zufallbox->setFont(arial(9));
    fitText(zufallbox, zufallbox->text(), 153 - 22);
    zufallbox->setFocusPolicy(Qt::ClickFocus);
    place(zufallbox, "zufallbox", 855, 189, 153, 15).right.dockTo(nullptr);
    connect(zufallbox, &QCheckBox::clicked, this, qv::guarded(this, [this] { zufallbox_OnClick(); }));
}

// CoolMenu1: the tool bar with the one menu of settings and imports
void Playerlos::createMenu() {
    // The tool bar is positioned and docked directly rather than through place(), and gets its
    // event filter separately below.
    CoolMenu1 = new QToolBar(this);
    CoolMenu1->setObjectName("CoolMenu1");
    CoolMenu1->setGeometry(6, 0, 493, 30);
    CoolMenu1->setMovable(false);
    CoolMenu1->setFloatable(false);
    CoolMenu1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    CoolMenu1->setFocusPolicy(Qt::NoFocus);
    docking_.add(CoolMenu1, QRect(6, 0, 493, 30));
    CoolMenu1->installEventFilter(this);

    // Each entry is named, its handler runs through qv::guarded, and it is registered in
    // menuItems_ under its name; a second entry of the same name would replace the first there.
    auto entry = [this](QMenu* menu, const QString& name, const QString& text, void (Playerlos::*handler)()) {
        auto* a = new QAction(text, menu);
        a->setObjectName(name);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, qv::guarded(this, [this, handler] { (this->*handler)(); }));
        menu->addAction(a);
        menuItems_[name] = a;
        return a;
    };
    // A submenu without a parent is owned by the window; its menu action carries the name, so
    // menuItem() also finds submenus.
    auto submenu = [this](QMenu* parent, const QString& name, const QString& text) {
        auto* m = new QMenu(text, parent ? static_cast<QWidget*>(parent) : this);
        m->setObjectName(name + "_menu");
        m->setToolTipsVisible(true);
        m->menuAction()->setObjectName(name);
        m->menuAction()->setToolTip(text);
        if (parent) parent->addMenu(m);
        menuItems_[name] = m->menuAction();
        return m;
    };

    QMenu* top = submenu(nullptr, "CoolMenuItem7", "Einstellungen und Import");
    QMenu* musikimport = submenu(top, "musikimport", "Dateien Importieren");
    entry(musikimport, "datenimport", "einzelne Datei Iportieren", &Playerlos::datenimport_OnClick);
    entry(musikimport, "mp3import", "MP3 Importieren", &Playerlos::mp3import_OnClick);
    entry(musikimport, "filmimport", "Filme Importieren", &Playerlos::filmimport_OnClick);
    QMenu* system = submenu(top, "system", "Systemeinstellungen");
    entry(system, "CoolMenuItem16", "System", &Playerlos::CoolMenuItem16_OnClick);
    entry(system, "CoolMenuItem18", "MP3 Laufwerk Wechseln", &Playerlos::CoolMenuItem18_OnClick);
    entry(system, "CoolMenuItem22", "Playliste Kopieren", &Playerlos::CoolMenuItem22_OnClick);
    entry(system, "CoolMenuItem24", "Fundliste von Links nch Rechts", &Playerlos::CoolMenuItem24_OnClick);
    QMenu* loeschen = submenu(top, "CoolMenuItem15", "Daten Löschen");
    entry(loeschen, "rechtsloesch", "Abspielliste Rechts Löschen", &Playerlos::rechtsloesch_OnClick);
    entry(loeschen, "linksloesch", "Gesamtliste Links Löschen", &Playerlos::linksloesch_OnClick);
    entry(loeschen, "markloesch", "Merker Löschen", &Playerlos::markloesch_OnClick);
    entry(top, "ueber", "Über", &Playerlos::ueber_OnClick);
    entry(top, "Baumauswertung", "Baumauswertung", &Playerlos::Baumauswertung_OnClick);
    entry(top, "CoolMenuItem20", "Internet und Cover", &Playerlos::CoolMenuItem20_OnClick);

    // The tool bar shows only the top menu; InstantPopup opens it on the first click, and its
    // button takes no focus.
    CoolMenu1->addAction(top->menuAction());
    if (auto* b = qobject_cast<QToolButton*>(CoolMenu1->widgetForAction(top->menuAction()))) {
        b->setPopupMode(QToolButton::InstantPopup);
        b->setFocusPolicy(Qt::NoFocus);
        b->setObjectName("CoolMenuItem7_button");
    }
}

// Null for a name that no entry or submenu was registered under.
QAction* Playerlos::menuItem(const QString& name) const {
    auto it = menuItems_.find(name);
    return it == menuItems_.end() ? nullptr : it->second;
}

// Labeluhr: the clock top left
void Playerlos::buildClock() {
    Labeluhr = new QLabel("12:20.22", this);
    Labeluhr->setFont(unicodeFont(22, true, true));
    // Disabled, the clock label takes no input.
    Labeluhr->setEnabled(false);
    place(Labeluhr, "Labeluhr", 13, 31, 158, 34);
}

// Player: the video picture of the player the services make, top centre
void Playerlos::buildPlayer() {
    // With no makePlayer service, Player stays null and the play controller receives null;
    // handlers such as datenimport_OnClick check Player before using it.
    playerHolder_ = services.makePlayer ? services.makePlayer(this) : nullptr;
    Player = playerHolder_.get();
    play_.setPlayer(Player);
    // A player without a widget is kept but placed nowhere.
    if (!Player || !Player->widget()) return;
    QWidget* pw = Player->widget();
    // A widget given a new parent is hidden by setParent, which is why it is shown explicitly
    // below.
    if (pw->parentWidget() != this) pw->setParent(this);
    pw->setFocusPolicy(Qt::ClickFocus);
    place(pw, "Player", 500, 11, 333, 210);
    pw->show();
}

// TreeView1: the tree overview, in the place of the left lists
void Playerlos::buildTreeView() {
    TreeView1 = new NodeTree(this);
    TreeView1->setHeaderLabel("Baumübersicht");
    TreeView1->setFocusPolicy(Qt::ClickFocus);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setMouseTracking(true);
    TreeView1->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette p = TreeView1->palette();
    // Inactive highlight colours copy the active ones, so the selection looks the same when the
    // tree does not have focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    TreeView1->setPalette(p);
    // Every node carries a check box.
    connect(TreeView1->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                // Only rows without a check state get Unchecked, so a state set before insertion
                // is kept.
                QAbstractItemModel* m = TreeView1->model();
                for (int r = first; r <= last; ++r) {
                    const QModelIndex i = m->index(r, 0, parent);
                    if (!i.data(Qt::CheckStateRole).isValid()) m->setData(i, Qt::Unchecked, Qt::CheckStateRole);
                }
            });
    // Double-clicks land on the viewport, not on the tree, so the filter goes there too.
    TreeView1->viewport()->installEventFilter(this);
    // Hidden at start; like the found list it docks into the library's area.
    TreeView1->hide();
    Docking::Dock& d = place(TreeView1, "TreeView1", 12, 376, 315, 330);
    d.left.dockTo(nullptr);
    d.top.dockTo(suchen);
    d.right.dockTo(button_umschalten);
    d.bottom.dockTo(status);
}

// MonthCalendar1: the calendar below the clock, German, weeks from Monday, without focus
void Playerlos::buildCalendar() {
    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setFont(arial(9, false));
    MonthCalendar1->setLocale(QLocale(QLocale::German, QLocale::Germany));
    MonthCalendar1->setFirstDayOfWeek(Qt::Monday);
    MonthCalendar1->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCalendar1->setGridVisible(false);
    MonthCalendar1->setNavigationBarVisible(true);
    MonthCalendar1->setFocusPolicy(Qt::NoFocus);
    // The navigation buttons and the day view inside the calendar could otherwise take focus
    // themselves.
    for (QWidget* child : MonthCalendar1->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
    colourCalendar(MonthCalendar1);
    place(MonthCalendar1, "MonthCalendar1", 7, 76, 188, 131);
}

// playname: the name of the playlist, top right
void Playerlos::buildPlaylistName() {
    playname = new QLineEdit(this);
    playname->setFocusPolicy(Qt::ClickFocus);
    place(playname, "playname", 854, 26, 150, 22).right.dockTo(nullptr);
}

// picturebox1: covers and slides, beside the player
void Playerlos::buildPictureBox() {
    picturebox1 = new PictureBox(this);
    // Starts with a picture from the program's resources until a cover or slide is shown.
    picturebox1->setImage(QImage(":/_QVBMP"));
    place(picturebox1, "picturebox1", 206, 43, 281, 169);
}

// ---------------------------------------------------------------------------------------
// Docking

void Playerlos::applyDocking() { docking_.apply(size()); }

// Base class first, so size() already holds the new size when the docks are placed.
void Playerlos::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    applyDocking();
}

// Placing again on show covers a size that changed before the window became visible.
void Playerlos::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    applyDocking();
}

// ---------------------------------------------------------------------------------------
// Keys of the window

bool Playerlos::focusNextPrevChild(bool next) {
    // Without docks the standard Qt focus chain is used.
    if (docking_.empty()) return QDialog::focusNextPrevChild(next);
    const std::deque<Docking::Dock>& docks = docking_.docks();
    const int n = int(docks.size());
    QWidget* focus = QApplication::focusWidget();
    // Starting just outside the list makes the first step land on the first dock going forward or
    // on the last going back.
    int from = next ? -1 : n;
    // The dock whose widget is or contains the focus widget; with none, the start stays outside
    // the list.
    for (int i = 0; i < n && focus; ++i)
        if (docks[size_t(i)].widget == focus || docks[size_t(i)].widget->isAncestorOf(focus)) from = i;
    for (int step = 1; step <= n; ++step) {
        // Wraps both ways: with 20 docks, from 0 going back gives ((0 - 1) % 20 + 20) % 20 = 19.
        // After n steps the search is back at the start, so a single visible grid keeps the focus.
        const int i = ((from + (next ? step : -step)) % n + n) % n;
        auto* grid = qobject_cast<DataGrid*>(docks[size_t(i)].widget);
        if (!grid || grid->isHidden() || !grid->isEnabled()) continue;
        grid->takeFocus(Qt::TabFocusReason);
        return true;
    }
    // True even when nothing took the focus, so Qt does not move it by its own chain.
    return true;  // no visible grid: the focus stays
}

void Playerlos::keyPressEvent(QKeyEvent* e) {
    // Keypad Enter counts as plain too, since it carries only the keypad modifier.
    const bool plain = e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier;
    if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        // Enter outside the grids clicks the default button, also while it is hidden.
        const bool inSearch = QApplication::focusWidget() == suchen;
        Button_einfuegen->click();
        // From the search field Enter also moves on to the next visible grid, as Tab would.
        if (inSearch) focusNextPrevChild(true);
        e->accept();
        return;
    }
    if (plain && e->key() == Qt::Key_Escape) {
        e->accept();
        // reject() is where Esc asks the close question.
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Passes every event to QDialog unchanged.
bool Playerlos::event(QEvent* e) { return QDialog::event(e); }

bool Playerlos::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // Only direct children re-run the docking, which then places the visible controls again.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == this) applyDocking();
        break;
    case QEvent::FocusIn:
        // Focus moves caused by a popup, such as the field's context menu, do not count as
        // entering or leaving the search field.
        if (watched == suchen && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            qv::guarded(this, [this] { suchen_OnSetFocus(); })();
        break;
    case QEvent::FocusOut:
        if (watched == suchen && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            qv::guarded(this, [this] { suchen_OnKillFocus(); })();
        break;
    case QEvent::KeyPress:
        // The tree's keys are translated to virtual key codes for TreeView1_OnGetDlgCode; the
        // event is not consumed, so the tree still handles the key itself.
        if (watched == TreeView1)
            qv::guarded(this,
                        [this](int k) { TreeView1_OnGetDlgCode(k); })(qv::virtualKeyCode(static_cast<QKeyEvent*>(e)));
        break;
    case QEvent::MouseButtonDblClick:
        // Only left double-clicks on the tree's viewport reach the handler; the tree also sees the
        // event.
        if (TreeView1 && watched == TreeView1->viewport() && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            TreeView1_OnLButtonDblClk();
        if (watched == Button_anheangen && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            // The first click of the pair has appended one title; the second press must not
            // click again once released: the double-click appends all.
            Button_anheangen->setDown(false);
            Button_anheangen_OnLButtonDblClk();
            // Consumed, so the button gets no further press from this double-click.
            return true;
        }
        break;
    default: break;
    }
    // Events not consumed above go on to the watched object.
    return QDialog::eventFilter(watched, e);
}
