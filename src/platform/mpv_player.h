// The media player on libmpv: a widget of its own with the video area and the player's own
// controls (play/pause, stop, position, volume). The program only hands over files, stops
// and polls the state; pausing and seeking are the user's, through these controls.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "platform/services.h"

struct mpv_handle;
struct mpv_event;
#include <QSlider>
#include <QToolButton>

namespace qv {

class MpvPlayer : public QObject, public MediaPlayer {
    Q_OBJECT
public:
    // options: further mpv options as "name=value", applied after the defaults (tests pass
    // "ao=null" and "vo=null"). Video is drawn through the render API while vo is libmpv,
    // the default, and a GL context exists; otherwise the player plays without picture.
    explicit MpvPlayer(QWidget* parent, const QStringList& options = {});
    ~MpvPlayer() override;

    void setURL(const QString& file) override;
    PlayState playState() const override;
    QString status() const override;
    void stop() override;
    QString failure() const override;
    QWidget* widget() override;

    // The player's own controls.
    void togglePause();
    bool isPaused() const;
    void seekTo(double seconds);
    void setVolume(int percent);

    // False when libmpv could not be started; every file then fails.
    bool isAvailable() const { return mpv_ != nullptr; }

private:
    enum class State { Ready, Loading, Playing, Ended, Stopped, Failed };

    void buildWidget(QWidget* parent, bool withVideo);
    void drainEvents();
    void handleEvent(const mpv_event& e);
    void fail(const QString& reason);
    void refreshControls();

    mpv_handle* mpv_ = nullptr;
    QPointer<QWidget> widget_;
    QPointer<QWidget> video_;  // the GL video area; null when the player has no picture
    QPointer<QToolButton> playPause_;
    QPointer<QSlider> position_;
    QPointer<QSlider> volume_;

    State state_ = State::Ready;
    bool paused_ = false;
    bool started_ = false;         // the file handed over last has begun to play
    long long currentEntry_ = -1;  // mpv's playlist entry of the file handed over last
    bool redirected_ = false;      // the current entry was a playlist that names the real file
    QString lastFile_;
    QString error_;
    double duration_ = 0;
    int shownIcon_ = -1;  // 1 while the button shows pause
};

}  // namespace qv
