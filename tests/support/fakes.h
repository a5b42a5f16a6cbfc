// Stand-ins for the outside world, for tests of the windows.
#pragma once

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/services.h"

namespace qvtest {

class FakePlayer : public qv::MediaPlayer {
public:
    QStringList played;                          // every URL handed over, in order
    qv::PlayState state = qv::PlayState::Ready;  // what playState() answers; nothing played yet
    QString statusText = "Angehalten";
    QString failureText;  // what failure() answers: set it with state 1 for a file
                          // the player found it cannot play
    int stops = 0;
    void setURL(const QString& file) override {
        played << file;
        state = qv::PlayState::Playing;
        failureText.clear();
    }
    qv::PlayState playState() const override { return state; }
    QString status() const override { return statusText; }
    QString failure() const override { return failureText; }
    void stop() override {
        ++stops;
        state = qv::PlayState::Stopped;
    }
    QWidget* widget() override { return nullptr; }
};

// One dialog as the window asked for it: what the user would have seen.
struct DialogRequest {
    enum class Kind { Question, Stop, Alert, OpenFile };
    Kind kind = Kind::Alert;
    QString title;        // the caption; empty: the platform's default title
    QString text;         // message boxes
    QStringList buttons;  // message boxes, as labelled
    QString folder;       // file dialog: the folder it opens in
    QString prefilled;    // file dialog: the name in its file box
    QString filter;       // file dialog: its one filter entry
    bool operator==(const DialogRequest&) const = default;

    static DialogRequest question(const QString& text, const QString& title) {
        return {Kind::Question, title, text, qv::Dialogs::yesNoButtons(), {}, {}, {}};
    }
    static DialogRequest stop(const QString& text, const QString& title) {
        return {Kind::Stop, title, text, qv::Dialogs::okButton(), {}, {}, {}};
    }
    static DialogRequest alert(const QString& text, const QString& title = QString()) {
        return {Kind::Alert, title, text, qv::Dialogs::okButton(), {}, {}, {}};
    }
    static DialogRequest openFile(const QString& title, const QString& folder, const QString& prefilled,
                                  const QString& filter) {
        return {Kind::OpenFile, title, {}, {}, folder, prefilled, filter};
    }
};

// For failure messages of EXPECT_EQ.
inline std::ostream& operator<<(std::ostream& os, const DialogRequest& r) {
    static const char* const kinds[] = {"question", "stop", "alert", "openFile"};
    os << kinds[int(r.kind)] << " title=\"" << r.title.toStdString() << '"';
    if (r.kind == DialogRequest::Kind::OpenFile)
        return os << " folder=\"" << r.folder.toStdString() << "\" prefilled=\"" << r.prefilled.toStdString()
                  << "\" filter=\"" << r.filter.toStdString() << '"';
    return os << " text=\"" << r.text.toStdString() << "\" buttons=\"" << r.buttons.join('|').toStdString() << '"';
}

// Answers questions from a script; unanswered questions get `defaultYes`. Every dialog is
// recorded with all it was given.
class FakeDialogs : public qv::Dialogs {
public:
    std::deque<bool> answers;
    bool defaultYes = false;
    std::deque<QString> files;            // answers to openFile ("" = cancelled)
    std::vector<DialogRequest> requests;  // every dialog, in order
    std::function<void()> onStop;         // runs while a stop message is open
    QStringList asked;                    // texts of every question, stop message and alert
    QStringList captions;                 // captions of every dialog
    bool askYesNo(const QString& text, const QString& caption) override {
        record(DialogRequest::question(text, caption));
        if (answers.empty()) return defaultYes;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void stopMessage(const QString& text, const QString& caption) override {
        record(DialogRequest::stop(text, caption));
        if (onStop) onStop();
    }
    void alert(const QString& text, const QString& caption) override { record(DialogRequest::alert(text, caption)); }
    QString openFile(const QString& caption, const QString& folder, const QString& prefilledName,
                     const QString& filter) override {
        record(DialogRequest::openFile(caption, folder, prefilledName, filter));
        if (files.empty()) return QString();
        QString f = files.front();
        files.pop_front();
        // The real dialog makes the chosen folder current.
        if (!f.isEmpty()) QDir::setCurrent(QFileInfo(f).absolutePath());
        return f;
    }

    // The file dialogs among the requests.
    std::vector<DialogRequest> fileDialogs() const {
        std::vector<DialogRequest> out;
        for (const DialogRequest& r : requests)
            if (r.kind == DialogRequest::Kind::OpenFile) out.push_back(r);
        return out;
    }

private:
    void record(const DialogRequest& r) {
        requests.push_back(r);
        if (r.kind != DialogRequest::Kind::OpenFile) asked << r.text;
        captions << r.title;
    }
};

class FakeClock : public qv::Clock {
public:
    QDateTime t = QDateTime(QDate(2026, 12, 14), QTime(12, 20, 22));
    QDateTime now() const override { return t; }
};

// Returns the scripted values in turn, then lo.
class FakeRandom : public qv::RandomSource {
public:
    std::deque<int> values;
    int between(int lo, int hi) override {
        if (values.empty()) return lo;
        int v = values.front();
        values.pop_front();
        return std::max(lo, std::min(hi, v));
    }
};

class FakeStore : public qv::UserStore {
public:
    std::map<QString, QString> values;
    QString value(const QString& key, const QString& name) const override {
        auto it = values.find(key + "\\" + name);
        return it == values.end() ? QString() : it->second;
    }
    void setValue(const QString& key, const QString& name, const QString& v) override { values[key + "\\" + name] = v; }
};

class FakeBrowser : public qv::Browser {
public:
    QList<QUrl> visited;
    int pageSetups = 0;
    int previews = 0;
    void navigate(const QUrl& url) override { visited << url; }
    void pageSetup() override { ++pageSetups; }
    void printPreview() override { ++previews; }
    QWidget* widget() override { return nullptr; }
};

// A full set of fakes; the pointers stay reachable for assertions.
struct FakeServices {
    FakePlayer* player = nullptr;  // the last player made
    std::vector<FakeBrowser*> browsers;
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeRandom> random = std::make_shared<FakeRandom>();
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();

    qv::Services services(const QString& programFolder) {
        qv::Services s;
        s.programFolder = programFolder;
        s.makePlayer = [this](QWidget*) {
            auto p = std::make_unique<FakePlayer>();
            player = p.get();
            return std::unique_ptr<qv::MediaPlayer>(std::move(p));
        };
        s.makeBrowser = [this](QWidget*) {
            auto b = std::make_unique<FakeBrowser>();
            browsers.push_back(b.get());
            return std::unique_ptr<qv::Browser>(std::move(b));
        };
        s.dialogs = dialogs;
        s.clock = clock;
        s.random = random;
        s.store = store;
        return s;
    }
};

}  // namespace qvtest
