#pragma once

#include "utilities/health/SystemHealthProviding.h"

#include <QStringList>

// Hands out `next` and counts the readings; with `log`, each reading also writes "health.reading"
// there. With `stamped`, every reading carries a new time, so no two are equal.
class FakeSystemHealthProvider final : public plenk::SystemHealthProviding {
public:
    plenk::SystemHealthSnapshot next;
    int readings = 0;
    bool stamped = false;
    QStringList *log = nullptr;

    explicit FakeSystemHealthProvider(QStringList *calls = nullptr)
        : log(calls)
    {
    }

    plenk::SystemHealthSnapshot snapshot() override
    {
        ++readings;
        if (log)
            log->append(QStringLiteral("health.reading"));
        plenk::SystemHealthSnapshot reading = next;
        if (stamped)
            reading.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + readings, Qt::UTC);
        return reading;
    }
};
