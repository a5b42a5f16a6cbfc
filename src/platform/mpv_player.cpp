/*
 * Plays one media file at a time through libmpv and shows it in a Qt frame holding a video area,
 * play/pause and stop buttons, a position slider and a volume slider. The constructor sets mpv's
 * options, observes five properties and installs a wakeup callback that queues drainEvents onto
 * the GUI thread. drainEvents feeds every pending event to handleEvent, which moves the private
 * state and mirrors property changes into the sliders. setURL loads a file and records its
 * playlist entry id, so that events of other entries are ignored. Each query drains events first,
 * and refreshControls keeps the button icon and slider range in step with the state.
 */
#include "platform/mpv_player.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QFile>

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <clocale>

namespace qv {

namespace {

// Draws mpv's video into the widget through the render API. The render context lives as
// long as the widget's GL context; without one the player simply has no picture.
class MpvVideoWidget : public QOpenGLWidget {
public:
    // The handle is not owned here; MpvPlayer destroys it only after deleting this widget.
    MpvVideoWidget(mpv_handle* mpv, QWidget* parent) : QOpenGLWidget(parent), mpv_(mpv) {
        setObjectName("video");
        setMinimumSize(16, 16);
    }
    ~MpvVideoWidget() override {
        // QOpenGLWidget's destructor destroys the context; by then this part of the widget is gone.
        QObject::disconnect(contextGone_);
        // mpv frees a render context only with its GL context current; here the context still
        // exists because the base class destroys it later.
        if (render_) {
            makeCurrent();
            freeRender();
            doneCurrent();
        }
    }

    // While mpv has no video output (a title without picture, nothing playing) the area is
    // drawn black, so that no frame of an earlier film stays on show.
    void setPictureShown(bool shown) {
        // Repeated equal reports cause no repaint.
        if (shown == pictureShown_) return;
        pictureShown_ = shown;
        update();
    }

protected:
    void initializeGL() override {
        // initializeGL can run again for a new context, so any render context of the old one goes
        // first.
        freeRender();
        // Moving the widget to another window replaces its context; mpv must let go first.
        if (watched_ != context()) {
            watched_ = context();
            contextGone_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
                makeCurrent();
                freeRender();
                doneCurrent();
            });
        }
        mpv_opengl_init_params gl{};
        // mpv looks up GL functions through whichever context is current, which during
        // initializeGL is this widget's.
        gl.get_proc_address = [](void*, const char* name) -> void* {
            QOpenGLContext* c = QOpenGLContext::currentContext();
            return c ? reinterpret_cast<void*>(c->getProcAddress(QByteArray(name))) : nullptr;
        };
        char api[] = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        // On failure render_ stays null, and paintGL only clears the area to black.
        if (mpv_render_context_create(&render_, mpv_, params) < 0) {
            render_ = nullptr;
            return;
        }
        // Called on mpv's threads: hand the news to the GUI thread.
        mpv_render_context_set_update_callback(
            render_,
            [](void* self) {
                auto* w = static_cast<MpvVideoWidget*>(self);
                // The queued call has the widget as its context object, so Qt drops it if the
                // widget is gone before it runs.
                QMetaObject::invokeMethod(
                    w, [w] { w->frameReady(); }, Qt::QueuedConnection);
            },
            this);
    }

    void paintGL() override {
        QOpenGLFunctions* f = context()->functions();
        // Clearing first leaves the area black whenever nothing is rendered below.
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        if (!render_ || !pictureShown_) return;
        const qreal ratio = devicePixelRatioF();
        // Sizes are in device pixels: a 640×360 widget at ratio 1.5 gives 960×540.
        mpv_opengl_fbo fbo{int(defaultFramebufferObject()), int(width() * ratio), int(height() * ratio), 0};
        // The widget's framebuffer object keeps GL's rows, bottom row first, like a window's
        // own framebuffer; Qt turns it over when it shows it. mpv must draw flipped for it.
        int flipY = 1;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(render_, params);
    }

private:
    void frameReady() {
        // Only a new frame schedules a repaint; other update flags are ignored.
        if (render_ && (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) update();
    }
    void freeRender() {
        if (render_) mpv_render_context_free(render_);
        render_ = nullptr;
    }

    mpv_handle* mpv_;
    mpv_render_context* render_ = nullptr;
    QOpenGLContext* watched_ = nullptr;
    QMetaObject::Connection contextGone_;
    bool pictureShown_ = false;
};

// Some platforms (offscreen, a bare framebuffer) have no OpenGL, and a GL widget there
// brings the whole window down; ask once with a context of our own.
bool openGlAvailable() {
    // The static is set on the first call only, so the probe context is created once per process.
    static const bool available = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return available;
}

QString errorText(int error) {
    switch (error) {
    // Known codes get German texts for the status line; any other code falls back to mpv's own
    // string.
    case MPV_ERROR_LOADING_FAILED: return "Datei kann nicht geladen werden";
    case MPV_ERROR_UNKNOWN_FORMAT: return "unbekanntes Dateiformat";
    case MPV_ERROR_NOTHING_TO_PLAY: return "nichts Abspielbares in der Datei";
    case MPV_ERROR_AO_INIT_FAILED: return "keine Tonausgabe";
    case MPV_ERROR_VO_INIT_FAILED: return "keine Bildausgabe";
    case MPV_ERROR_UNSUPPORTED: return "nicht unterstützt";
    default: return QString::fromUtf8(mpv_error_string(error));
    }
}

// "osc=no" sets osc to "no", and a bare "fs" sets fs to "yes". A rejected option only warns, so
// playback can still start.
void setOption(mpv_handle* mpv, const QString& nameValue) {
    const int eq = nameValue.indexOf('=');
    const QByteArray name = (eq < 0 ? nameValue : nameValue.left(eq)).toUtf8();
    const QByteArray value = (eq < 0 ? QString("yes") : nameValue.mid(eq + 1)).toUtf8();
    if (mpv_set_option_string(mpv, name.constData(), value.constData()) < 0)
        qWarning("mpv: Option %s nicht gesetzt", name.constData());
}

}  // namespace

MpvPlayer::MpvPlayer(QWidget* parent, const QStringList& options) {
    // libmpv refuses to start under a locale that writes numbers with a comma.
    std::setlocale(LC_NUMERIC, "C");

    // Caller options are appended after these defaults and applied in order, so a later option of
    // the same name overrides a default.
    QStringList all = {"idle=yes",
                       "keep-open=no",
                       "audio-fallback-to-null=yes",
                       "input-default-bindings=no",
                       "input-vo-keyboard=no",
                       "osc=no",
                       "ytdl=no",
                       "load-scripts=no",
                       "terminal=no",
                       "gpu-hwdec-interop=no",
                       "vo=libmpv"};
    all += options;
    // The last "vo=" wins, as it does in mpv, so a caller can replace libmpv.
    QString vo;
    for (const QString& o : all)
        if (o.startsWith("vo=")) vo = o.mid(3);

    // Without a GL context there is nowhere to draw: play the sound alone.
    const bool video = vo == "libmpv" && openGlAvailable();
    // Appended last, so it overrides the libmpv output.
    if (vo == "libmpv" && !video) all << "vo=null";

    mpv_ = mpv_create();
    if (mpv_) {
        for (const QString& o : all) setOption(mpv_, o);
        // A failed start destroys the handle, and a null mpv_ then makes every method report
        // playback as unavailable.
        if (mpv_initialize(mpv_) < 0) {
            mpv_terminate_destroy(mpv_);
            mpv_ = nullptr;
        }
    }
    if (mpv_) {
        // All observers use reply id 0; handleEvent tells them apart by name.
        mpv_observe_property(mpv_, 0, "pause", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv_, 0, "time-pos", MPV_FORMAT_DOUBLE);
        mpv_observe_property(mpv_, 0, "duration", MPV_FORMAT_DOUBLE);
        mpv_observe_property(mpv_, 0, "volume", MPV_FORMAT_DOUBLE);
        mpv_observe_property(mpv_, 0, "vo-configured", MPV_FORMAT_FLAG);
        // Called on mpv's threads; the events are read on the GUI thread.
        mpv_set_wakeup_callback(
            mpv_,
            [](void* self) {
                auto* p = static_cast<MpvPlayer*>(self);
                QMetaObject::invokeMethod(
                    p, [p] { p->drainEvents(); }, Qt::QueuedConnection);
            },
            this);
    } else {
        error_ = "Wiedergabe nicht verfügbar";
    }
    // A video widget is built only when mpv started and OpenGL works; otherwise a black
    // placeholder takes its place.
    buildWidget(parent, mpv_ && video);
}

MpvPlayer::~MpvPlayer() {
    // Cleared first, so mpv queues no further drains onto this object during teardown.
    if (mpv_) mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    // The video widget frees its render context, which needs the player still alive.
    delete widget_.data();
    if (mpv_) mpv_terminate_destroy(mpv_);
}

void MpvPlayer::buildWidget(QWidget* parent, bool withVideo) {
    auto* frame = new QFrame(parent);
    frame->setObjectName("Player");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFocusPolicy(Qt::NoFocus);
    // The frame belongs to parent; the destructor deletes it explicitly.
    widget_ = frame;

    QWidget* video;
    if (withVideo) {
        video = new MpvVideoWidget(mpv_, frame);
        video_ = video;
    } else {
        video = new QWidget(frame);
        video->setObjectName("video");
        video->setAutoFillBackground(true);
        QPalette pal = video->palette();
        pal.setColor(QPalette::Window, Qt::black);
        video->setPalette(pal);
    }

    auto* pp = new QToolButton(frame);
    pp->setObjectName("playPause");
    pp->setToolTip("Wiedergabe / Pause");
    pp->setAutoRaise(true);
    pp->setFocusPolicy(Qt::NoFocus);
    auto* stopButton = new QToolButton(frame);
    stopButton->setObjectName("stop");
    stopButton->setToolTip("Stopp");
    stopButton->setIcon(frame->style()->standardIcon(QStyle::SP_MediaStop));
    stopButton->setAutoRaise(true);
    stopButton->setFocusPolicy(Qt::NoFocus);
    auto* pos = new QSlider(Qt::Horizontal, frame);
    pos->setObjectName("position");
    pos->setToolTip("Position");
    pos->setFocusPolicy(Qt::NoFocus);
    // An empty range until mpv reports a duration.
    pos->setRange(0, 0);
    auto* vol = new QSlider(Qt::Horizontal, frame);
    vol->setObjectName("volume");
    vol->setToolTip("Lautstärke");
    vol->setFocusPolicy(Qt::NoFocus);
    // Percent, the same range setVolume clamps to.
    vol->setRange(0, 100);
    vol->setValue(100);
    vol->setMaximumWidth(70);
    playPause_ = pp;
    position_ = pos;
    volume_ = vol;

    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);
    row->addWidget(pp);
    row->addWidget(stopButton);
    row->addWidget(pos, 1);
    row->addWidget(vol);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(1);
    column->addWidget(video, 1);
    column->addLayout(row);

    connect(pp, &QToolButton::clicked, this, [this] { togglePause(); });
    connect(stopButton, &QToolButton::clicked, this, [this] { stop(); });
    // The slider counts milliseconds: releasing at 90500 seeks to 90.5 s. A drag itself does not
    // seek.
    connect(pos, &QSlider::sliderReleased, this, [this, pos] { seekTo(pos->value() / 1000.0); });
    // Page and step clicks seek at once, while drag moves wait for the release.
    connect(pos, &QSlider::actionTriggered, this, [this, pos](int action) {
        if (action != QAbstractSlider::SliderMove) seekTo(pos->sliderPosition() / 1000.0);
    });
    // Volume reports from mpv set the slider under a signal blocker, so they are not sent back
    // here.
    connect(vol, &QSlider::valueChanged, this, [this](int v) { setVolume(v); });
    refreshControls();
}

QWidget* MpvPlayer::widget() { return widget_; }

void MpvPlayer::fail(const QString& reason) {
    state_ = State::Failed;
    error_ = reason;
    refreshControls();
}

void MpvPlayer::setURL(const QString& file) {
    // The name is kept before any check, so togglePause can try it again even after a failure.
    lastFile_ = file;
    redirected_ = false;
    started_ = false;
    if (!mpv_) return fail("Wiedergabe nicht verfügbar");
    // An absolute name keeps mpv from reading it as a protocol, an option or stdin.
    const QFileInfo info(file);
    if (file.isEmpty() || !info.exists()) return fail("Datei nicht gefunden");
    if (info.isDir()) return fail("ein Ordner ist kein Titel");
    // encodeName gives the name in the local file-system encoding that mpv expects.
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());

    const char* cmd[] = {"loadfile", path.constData(), "replace", nullptr};
    mpv_node result;
    // "replace" ends whatever was playing. The entry id returned lets handleEvent ignore start and
    // end events of earlier loads; when it is absent, currentEntry_ stays -1.
    if (mpv_command_ret(mpv_, cmd, &result) < 0) return fail("Datei kann nicht geladen werden");
    currentEntry_ = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i)
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                currentEntry_ = result.u.list->values[i].u.int64;
    }
    // The result node is allocated by mpv and must be freed through it.
    mpv_free_node_contents(&result);
    // A new title plays at once, even when the previous one was paused.
    int no = 0;
    mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &no);
    paused_ = false;
    // Loading lasts until FILE_LOADED, and started_ stays false until then, so failure() reports
    // errors only for a file that never started.
    state_ = State::Loading;
    error_.clear();
    duration_ = 0;
    refreshControls();
}

void MpvPlayer::stop() {
    if (mpv_) {
        const char* cmd[] = {"stop", nullptr};
        mpv_command(mpv_, cmd);
    }
    // A failure stays in place after stop, so its message still shows.
    if (state_ != State::Failed) state_ = State::Stopped;
    refreshControls();
}

void MpvPlayer::togglePause() {
    if (!mpv_) return;
    // Draining first keeps a just-reported end from being paused instead of replayed.
    drainEvents();
    if (state_ == State::Loading || state_ == State::Playing) {
        int flag = paused_ ? 0 : 1;
        // paused_ changes only when mpv accepts; the observed pause property confirms it later.
        if (mpv_set_property(mpv_, "pause", MPV_FORMAT_FLAG, &flag) >= 0) paused_ = flag;
        refreshControls();
    } else if (!lastFile_.isEmpty()) {
        // From Ready, Ended, Stopped or Failed, the last name is loaded again.
        setURL(lastFile_);  // play again what was stopped
    }
}

bool MpvPlayer::isPaused() const { return paused_; }

void MpvPlayer::seekTo(double seconds) {
    // Seeks are ignored when nothing is loaded; three decimals turn 90.5 into "90.500".
    if (!mpv_ || (state_ != State::Playing && state_ != State::Loading)) return;
    const QByteArray to = QByteArray::number(seconds, 'f', 3);
    const char* cmd[] = {"seek", to.constData(), "absolute", nullptr};
    mpv_command(mpv_, cmd);
}

void MpvPlayer::setVolume(int percent) {
    if (!mpv_) return;
    // Out-of-range input is clamped: 150 becomes 100, -5 becomes 0.
    double v = qBound(0, percent, 100);
    mpv_set_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &v);
}

PlayState MpvPlayer::playState() const {
    // Read what mpv has reported so far, so the answer is current whenever it is asked.
    const_cast<MpvPlayer*>(this)->drainEvents();
    switch (state_) {
    case State::Loading:
    case State::Playing: return paused_ ? PlayState::Paused : PlayState::Playing;
    case State::Ready: return PlayState::Ready;  // nothing handed over yet: not stopped
    case State::Ended:
    case State::Stopped:
    case State::Failed: return PlayState::Stopped;
    }
    return PlayState::Stopped;
}

QString MpvPlayer::failure() const {
    const_cast<MpvPlayer*>(this)->drainEvents();
    // After a file has started, a later error shows in status() only, and this returns "".
    return state_ == State::Failed && !started_ ? error_ : QString();
}

QString MpvPlayer::status() const {
    const_cast<MpvPlayer*>(this)->drainEvents();
    switch (state_) {
    // Ready with no mpv means the constructor failed; its message is shown.
    case State::Ready: return mpv_ ? "Bereit" : "Fehler: " + error_;
    case State::Loading: return paused_ ? "Angehalten" : "Wird geladen";
    case State::Playing: return paused_ ? "Angehalten" : "Wiedergabe";
    case State::Ended:
    case State::Stopped: return "Beendet";
    case State::Failed: return "Fehler: " + error_;
    }
    return QString();
}

void MpvPlayer::drainEvents() {
    if (!mpv_) return;
    for (;;) {
        // A timeout of 0 returns at once; the loop stops at the first MPV_EVENT_NONE.
        mpv_event* e = mpv_wait_event(mpv_, 0);
        if (!e || e->event_id == MPV_EVENT_NONE) break;
        handleEvent(*e);
    }
    refreshControls();
}

void MpvPlayer::handleEvent(const mpv_event& e) {
    switch (e.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* s = static_cast<const mpv_event_start_file*>(e.data);
        // After a playlist file, mpv goes on with the entry it names.
        if (s->playlist_entry_id == currentEntry_ || (redirected_ && s->playlist_entry_id > currentEntry_)) {
            currentEntry_ = s->playlist_entry_id;
            redirected_ = false;
            if (state_ != State::Stopped) state_ = State::Loading;
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        // Only Loading is promoted, so a stop before the file loaded stays stopped.
        if (state_ == State::Loading) {
            state_ = State::Playing;
            started_ = true;
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* f = static_cast<const mpv_event_end_file*>(e.data);
        if (f->playlist_entry_id != currentEntry_) break;  // a file handed over earlier
        switch (f->reason) {
        case MPV_END_FILE_REASON_EOF: state_ = State::Ended; break;
        case MPV_END_FILE_REASON_ERROR:
            state_ = State::Failed;
            error_ = errorText(f->error);
            break;
        // The state stays as it was while mpv goes on to the entry the playlist names.
        case MPV_END_FILE_REASON_REDIRECT: redirected_ = true; break;
        // Other reasons, such as a stop command, count as stopped.
        default: state_ = State::Stopped; break;
        }
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* p = static_cast<const mpv_event_property*>(e.data);
        const QByteArray name(p->name);
        if (name == "pause" && p->format == MPV_FORMAT_FLAG) {
            paused_ = *static_cast<int*>(p->data) != 0;
        } else if (name == "vo-configured") {
            // A value that is not a flag, such as no output at all, hides the picture.
            const bool shown = p->format == MPV_FORMAT_FLAG && *static_cast<int*>(p->data) != 0;
            if (video_) static_cast<MpvVideoWidget*>(video_.data())->setPictureShown(shown);
        } else if (name == "duration") {
            duration_ = p->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(p->data) : 0;
            // Milliseconds, clamped to fit an int: 3600.5 s gives 3600500. Without a duration the
            // range is 0..0.
            if (position_) position_->setRange(0, int(qBound(0.0, duration_ * 1000, 2e9)));
        } else if (name == "time-pos" && p->format == MPV_FORMAT_DOUBLE) {
            // The slider is not moved while the user holds it; the blocker keeps this move from
            // sending signals.
            if (position_ && !position_->isSliderDown()) {
                const QSignalBlocker block(position_);
                position_->setValue(int(qBound(0.0, *static_cast<double*>(p->data) * 1000, 2e9)));
            }
        } else if (name == "volume" && p->format == MPV_FORMAT_DOUBLE) {
            if (volume_ && !volume_->isSliderDown()) {
                const QSignalBlocker block(volume_);
                // Adding 0.5 rounds: 49.6 becomes 50.
                volume_->setValue(int(*static_cast<double*>(p->data) + 0.5));
            }
        }
        break;
    }
    default: break;
    }
}

void MpvPlayer::refreshControls() {
    const bool active = state_ == State::Loading || state_ == State::Playing;
    const int icon = active && !paused_ ? 1 : 0;
    // shownIcon_ remembers the icon shown (1 pause, 0 play), so the icon is only set on a change.
    if (playPause_ && icon != shownIcon_) {
        shownIcon_ = icon;
        playPause_->setIcon(playPause_->style()->standardIcon(icon ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    }
    // When nothing is active the slider empties, and the blocker keeps that from triggering a
    // seek.
    if (position_ && !active) {
        const QSignalBlocker block(position_);
        position_->setRange(0, 0);
    }
}

}  // namespace qv
