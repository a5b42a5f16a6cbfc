#pragma once

#include <QTimer>

// `Timer1`: setting the period of a running timer restarts it; a stopped timer stays stopped.
class PlaybackTimer : public QTimer {
    Q_OBJECT
public:
    explicit PlaybackTimer(QObject* parent);
    // Periods below this floor are raised to it so that a blank TIMER cannot spin a core.
    static constexpr int kMinimumPeriodMs = 20;
    void setPeriod(int ms);
    int period() const { return period_; }

private:
    int period_ = 100;
};
