// The main window. Its methods are its event handlers, named after control and event; they
// are defined in several files by concern:
//   Playerlos_layout.cpp    OnInitDialog and its builders by region, the menu, docking, window keys
//   Playerlos_lifecycle.cpp Init, load, activation, close, destroy, about, table texts
//   Playerlos_windows.cpp   the menu commands that open the settings and internet windows
//   Playerlos_keys.cpp      the grids' key handlers
//   Playerlos_lists.cpp     search, list switching, header clicks, focus handlers, images
//   Playerlos_playlist.cpp  playlist editing, saved playlists, drive change, copy, emptying
//   Playerlos_playback.cpp  what the play controller reports, the timer, the play options, covers and clock
//   Playerlos_import.cpp    MP3, film and single-file import
//   Playerlos_tree.cpp      the tree overview
// The docks are placed by Docking (docking.h).
#pragma once

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVector>
#include <map>
#include <memory>

#include "platform/services.h"
#include "ui/MainState.h"
#include "ui/data_grid.h"
#include "ui/docking.h"
#include "ui/drive_box.h"
#include "ui/image_list.h"
#include "ui/message_line.h"
#include "ui/picture_box.h"
#include "ui/playback_timer.h"
#include "logic/play_controller.h"
#include "logic/playback_logic.h"
#include "xbase/xbase.h"

class QAction;
class QMenu;

class Playerlos : public QDialog, private play::PlayListener {
    Q_OBJECT
public:
    // Builds the window, runs OnInitDialog and the load. Check loadFailed()/endedAtLoad()
    // before exec(): a start that could not open its tables has told the user and must end.
    Playerlos(qv::Services services, QWidget* parent = nullptr);
    ~Playerlos() override;

    // The load could not open or create a table (the user has been told); the program ends.
    bool loadFailed() const { return loadFailed_; }

    // ---- the 61 methods (Init is the constructor) ----
    void OnInitDialog();
    bool Playerlos_OnClose();  // true: the window stays open
    void Playerlos_OnActivate();
    void Playerlos_OnDestroy();
    void Playerlos_OnLoad();
    void Playerlos_OnSetFocus();
    void mp3daten_OnInit();
    void Timer1_OnTimeOut();
    void mp3eigeneliste_OnInit();
    void suchen_OnKillFocus();
    void suchen_OnSetFocus();
    void eigeneliste_OnSetFocus();
    void eigeneliste_OnChar(int code);
    void eigeneliste_OnGetDlgCode(int virtualKey);
    void eigeneliste_OnLButtonDblClk();
    void Button_suchen_OnClick();
    void button_umschalten_OnClick();
    void Button_nach_oben_OnClick();
    void mp3liste_OnSetFocus();
    void mp3liste_OnChar(int code);
    void mp3liste_OnGetDlgCode(int virtualKey);
    void mp3liste_OnLButtonDblClk();
    int mp3name_OnQueryImageIndex(const GridRow& row);
    void mp3name_OnHeaderClick();
    void mp3titel_OnHeaderClick();
    void mp3interpret_OnHeaderClick();
    void mp3album_OnHeaderClick();
    void mp3genre_OnHeaderClick();
    void mp3pfad_OnHeaderClick();
    void Button_anhaengen_OnClick();
    void Button_anheangen_OnLButtonDblClk();
    void Button_einfuegen_OnClick();
    void Button_playlisteladen_OnClick();
    void Button_playlistespeichern_OnClick();
    void skippen_OnClick();
    void Button_nach_unten_OnClick();
    void Button_rechts_raus_OnClick();
    void fundliste_OnClick();
    void fundliste_OnSetFocus();
    void fundliste_OnChar(int code);
    void fundliste_OnGetDlgCode(int virtualKey);
    void fundliste_OnLButtonDblClk();
    int gefunden_name_OnQueryImageIndex(const GridRow& row);
    void loeschbox_OnClick();
    void zufallbox_OnClick();
    void datenimport_OnClick();
    void mp3import_OnClick();
    void filmimport_OnClick();
    void CoolMenuItem16_OnClick();
    void CoolMenuItem18_OnClick();
    void CoolMenuItem22_OnClick();
    void CoolMenuItem24_OnClick();
    void rechtsloesch_OnClick();
    void linksloesch_OnClick();
    void markloesch_OnClick();
    void ueber_OnClick();
    void Baumauswertung_OnClick();
    void CoolMenuItem20_OnClick();
    void TreeView1_OnLButtonDblClk();
    void TreeView1_OnGetDlgCode(int virtualKey);

    // ---- components ----
    xbase::Engine tables;  // the work areas shared by all windows
    PlaybackTimer* Timer1 = nullptr;
    QVector<QIcon> ImageList1;  // index 0 unused: images are numbered from 1
    FoundList gefunden;

    // ---- shared state ----
    MainState state;
    qv::Services services;

    // ---- controls (created by OnInitDialog) ----
    QStatusBar* status = nullptr;
    QLabel* panel_datum = nullptr;
    QLabel* panel_zeit = nullptr;
    QLabel* Panel_status = nullptr;
    QLineEdit* suchen = nullptr;
    MessageLine* anzeige = nullptr;
    DataGrid* eigeneliste = nullptr;
    QPushButton* Button_suchen = nullptr;
    QPushButton* button_umschalten = nullptr;
    QPushButton* Button_nach_oben = nullptr;
    DataGrid* mp3liste = nullptr;
    QPushButton* Button_anheangen = nullptr;
    QPushButton* Button_einfuegen = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button_playlisteladen = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Button_playlistespeichern = nullptr;
    QPushButton* skippen = nullptr;
    QPushButton* Button_nach_unten = nullptr;
    QPushButton* Button_rechts_raus = nullptr;
    DataGrid* fundliste = nullptr;
    DriveBox* playlistenlaufwerk = nullptr;
    QCheckBox* loeschbox = nullptr;
    QCheckBox* zufallbox = nullptr;
    QToolBar* CoolMenu1 = nullptr;
    QLabel* Labeluhr = nullptr;
    qv::MediaPlayer* Player = nullptr;  // owned by playerHolder_
    QTreeWidget* TreeView1 = nullptr;
    QCalendarWidget* MonthCalendar1 = nullptr;
    QLineEdit* playname = nullptr;
    PictureBox* picturebox1 = nullptr;
    // Menu entries by name (CoolMenuItem7, musikimport, datenimport, ...).
    QAction* menuItem(const QString& name) const;

    // Applies the docking rules; runs at every resize and whenever a control is shown.
    void applyDocking();
    // Grid caption form: text followed by the count right-aligned in ten characters.
    static QString countText(long count);
    // Shows a picture file (FreeImage), decoded at once and fitted to the box; false when it
    // could not be read.
    bool showPicture(const QString& file);
    // Whether a picture asked for is still being decoded, to be shown when it is.
    bool waitingForPicture() const { return !wantedPicture_.isEmpty(); }
    // The text of a table field for the windows (Windows-1252 to Unicode).
    static QString fromTable(const std::string& bytes);
    static std::string toTable(const QString& text, bool* lossless = nullptr);
    // Selects the work area of the library (of the playlist); its table, or null while it is
    // not open.
    xbase::Table* selectLibrary();
    xbase::Table* selectPlaylist();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;  // Esc outside the grids asks the close question
    void done(int r) override;
    // Tab and Shift+Tab: only between the visible grids, in creation order.
    bool focusNextPrevChild(bool next) override;

private:
    Docking docking_;  // the controls' docks, in creation order
    bool loadFailed_ = false;
    bool destroyed_ = false;
    std::unique_ptr<qv::MediaPlayer> playerHolder_;
    std::map<QString, QAction*> menuItems_;

    // ---- window builders, called by OnInitDialog in this order (Playerlos_layout.cpp) ----
    // place() names a control, sets its design rectangle and adds its dock; button() makes
    // a push button of the window's kind and places it.
    Docking::Dock& place(QWidget* w, const QString& name, int x, int y, int width, int height);
    Docking::Dock& button(QPushButton*& member, const QString& name, const QString& text, int x, int y, int w, int h,
                          int image, const QColor& colour, bool iconRight = false);
    void buildStatusBar();
    void buildSearchRow();
    void buildPlaylistGrid();
    void buildSearchButtons();
    void buildLibraryGrid();
    void addLibraryColumns();
    void buildInsertButtons();
    void buildPlaylistFileControls();
    void buildMoveButtons();
    void buildFoundGrid();
    void addFoundColumns();
    void buildPlaylistOptions();
    void createMenu();
    void buildClock();
    void buildPlayer();
    void buildTreeView();
    void buildCalendar();
    void buildPlaylistName();
    void buildPictureBox();

    // ---- load helpers (Playerlos_lifecycle.cpp) ----
    static int leadingNumber(const std::string& text);
    void failLoad(const QString& file, const QString& action, const QString& reason);

    // ---- list helpers (Playerlos_lists.cpp) ----
    void showLeftGrid(DataGrid* shown, DataGrid* hidden);
    void sortLibrary(int order);
    void showEditingButtons(bool leftList);
    // the grids' keys (Playerlos_keys.cpp)
    bool leftListChar(int code, bool foundList);
    void leftListVirtualKey(int virtualKey, bool libraryGrid);
    void focusActiveLeftList();

    // ---- playlist helpers (Playerlos_playlist.cpp) ----

    // ---- playback helpers (Playerlos_playback.cpp) ----
    void slideStep();
    void showCover(const QString& file);
    void showDefaultPicture();
    void askForPicture(const QString& file, bool cover);
    void pictureDecoded(const QString& file, const QImage& image);
    void showPictureOrFallBack(const QImage& image);
    void prefetchCover(int index);
    void showClock();
    void playTitle(const QString& file);
    DataGrid* gridOf(Abspielquelle list) const;
    // what the play controller reports
    void showNowPlaying(const QString& line) override;
    void showStatus(const QString& line) override;
    void focusList(Abspielquelle list) override;
    void redrawList(Abspielquelle list) override;
    void backToShownRow(Abspielquelle list) override;
    void showPlaylistCount(long count) override;
    void removePlaylistEntry() override;
    void setFoundListActive(bool active) override;
    void scanCovers(const QString& folder, play::CoverCall caller) override;
    // The play source and position stay in `state`, where the other windows read them.
    play::PlayController play_{tables, gefunden, services, state.abspielquelle, state.abspielposition, *this};
    std::shared_ptr<class PictureCache> pictureCache_;  // decoded slides, made on first use
    class PictureCache& pictures();
    // The picture the box is to show once it is decoded (empty: none waited for), and whether
    // it is a cover, for which a picture that cannot be read gives the default picture.
    QString wantedPicture_;
    bool wantedIsCover_ = false;

    // ---- import helpers (Playerlos_import.cpp) ----

    // ---- tree helpers (Playerlos_tree.cpp) ----
};
