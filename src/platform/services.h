// The few services through which the windows reach the outside world. Production code uses
// the real ones (libmpv, QMessageBox/QFileDialog, the system clock, WebEngine, QSettings);
// tests hand in their own.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

namespace qv {

// What the player is doing. Stopped only after a title has played to its end, after stop,
// or when the file handed over could not be played; a player that has been handed nothing
// yet is Ready, which is not stopped, so the timer does not move on before anything played.
enum class PlayState { Stopped, Paused, Playing, Ready };  // Playing includes loading

// The embedded media player. Only these members are used by the program.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    // Loads the file (UTF-8 path as a QString) and starts playing it at once.
    virtual void setURL(const QString& file) = 0;
    // Stopped once the title has ended, stop was called or the file could not be played;
    // Ready before anything was handed over.
    virtual PlayState playState() const = 0;
    // A short German text of the state, shown unchanged while paused.
    virtual QString status() const = 0;
    // The stop operation of the player's own controls.
    virtual void stop() = 0;
    // Why the file handed over last could not be opened or played (German), once the player
    // has found out; empty while it loads or plays, after it has played, and after a stop.
    virtual QString failure() const { return QString(); }
    // The widget that shows the player's controls and video; may be nullptr for fakes.
    virtual QWidget* widget() = 0;
};

// Message boxes, the one-button alert and the file-open dialog. Modal dialogs run a nested
// event loop, so timers keep ticking while a question waits.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The buttons' labels: of the Yes/No question, and of the stop message and the alert.
    static QStringList yesNoButtons() { return {QStringLiteral("Ja"), QStringLiteral("Nein")}; }
    static QStringList okButton() { return {QStringLiteral("OK")}; }
    // Yes/No with a question icon; true for Yes.
    virtual bool askYesNo(const QString& text, const QString& caption) = 0;
    // OK with a stop icon.
    virtual void stopMessage(const QString& text, const QString& caption) = 0;
    // A one-button alert (the about box, the import's closing message).
    virtual void alert(const QString& text, const QString& caption = QString()) = 0;
    // The same alert with its lines centred (the about box).
    virtual void centredAlert(const QString& text, const QString& caption = QString()) { alert(text, caption); }
    // File-open dialog starting in folder, file box pre-filled with prefilledName, one filter
    // entry. Returns the chosen full name ("" when cancelled); the folder open when the user
    // confirmed becomes the current folder. The name need not exist.
    virtual QString openFile(const QString& caption, const QString& folder, const QString& prefilledName,
                             const QString& filter) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A whole number from lo to hi, both included, every value equally likely.
    virtual int between(int lo, int hi) = 0;
};

// Where the per-user store keeps the browser's download folder.
inline const QString kDownloadKeyPath = QStringLiteral("Software\\Microsoft\\Internet Explorer");
inline const QString kDownloadValueName = QStringLiteral("Download Directory");

// The per-user key/value store that stands in for the registry.
class UserStore {
public:
    virtual ~UserStore() = default;
    virtual QString value(const QString& keyPath, const QString& name) const = 0;
    // Creates the key when missing.
    virtual void setValue(const QString& keyPath, const QString& name, const QString& value) = 0;
};

// The embedded web browser of the internet window.
class Browser {
public:
    virtual ~Browser() = default;
    virtual void navigate(const QUrl& url) = 0;
    virtual void pageSetup() = 0;
    virtual void printPreview() = 0;
    virtual QWidget* widget() = 0;
};

// Everything a window needs from outside, gathered once. Factories so that every new
// window can get its own browser.
struct Services {
    // The program's folder: liste.DBF and playliste.DBF are opened there. The executable's
    // folder in production; tests use a folder of their own.
    QString programFolder;
    std::function<std::unique_ptr<MediaPlayer>(QWidget* parent)> makePlayer;
    std::function<std::unique_ptr<Browser>(QWidget* parent)> makeBrowser;
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<RandomSource> random;
    std::shared_ptr<UserStore> store;
};

// The real services of the running program.
Services productionServices();

}  // namespace qv
