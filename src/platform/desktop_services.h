// The real dialogs, clock, random source and per-user store.
#pragma once

#include <random>

#include "platform/services.h"

class QSettings;

namespace qv {

// Message boxes without an owner and the non-native file-open dialog.
class QtDialogs : public Dialogs {
public:
    bool askYesNo(const QString& text, const QString& caption) override;
    void stopMessage(const QString& text, const QString& caption) override;
    void alert(const QString& text, const QString& caption = QString()) override;
    void centredAlert(const QString& text, const QString& caption = QString()) override;
    QString openFile(const QString& caption, const QString& folder, const QString& prefilledName,
                     const QString& filter) override;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
};

class StdRandom : public RandomSource {
public:
    StdRandom();
    explicit StdRandom(unsigned seed);
    // A reversed range gives lo.
    int between(int lo, int hi) override;

private:
    std::mt19937 engine_;
};

// Key paths keep their Windows form ("Software\\Microsoft\\Internet Explorer"); each "\"
// opens a group of the settings file.
class SettingsStore : public UserStore {
public:
    // The store in the user's configuration folder.
    SettingsStore();
    // A store in the given file (tests).
    explicit SettingsStore(const QString& iniFile);
    ~SettingsStore() override;
    QString value(const QString& keyPath, const QString& name) const override;
    void setValue(const QString& keyPath, const QString& name, const QString& value) override;

    static QString settingsKey(const QString& keyPath, const QString& name);

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace qv
