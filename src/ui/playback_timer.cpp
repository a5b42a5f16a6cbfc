#include "ui/playback_timer.h"

#include <algorithm>

PlaybackTimer::PlaybackTimer(QObject* parent) : QTimer(parent) {
    setObjectName("Timer1");
    setInterval(period_);
}

void PlaybackTimer::setPeriod(int ms) {
    period_ = std::max(ms, kMinimumPeriodMs);
    // Setting the period of a running timer restarts it, also with an unchanged value.
    if (isActive())
        start(period_);
    else
        setInterval(period_);
}
