#pragma once

#include <QString>
#include <QStringList>

namespace plenk {

// The stand-ins below record what the store and the composition root ask of them, in order, so
// that tests can check calls that the real services would turn into sound, timers or files.
// Nothing records unless a test hands a log over.
class StandInCallLog {
public:
    void record(const QString &entry) { m_entries.append(entry); }
    [[nodiscard]] const QStringList &entries() const { return m_entries; }
    // For recorders that append to a plain list, such as a test sound backend.
    [[nodiscard]] QStringList &mutableEntries() { return m_entries; }
    void clear() { m_entries.clear(); }

private:
    QStringList m_entries;
};

// Base of the stand-ins that record.
class RecordingStandIn {
public:
    void setCallLog(StandInCallLog *log) { m_log = log; }

protected:
    RecordingStandIn() = default;
    ~RecordingStandIn() = default;
    void record(const QString &entry) const
    {
        if (m_log)
            m_log->record(entry);
    }

private:
    StandInCallLog *m_log = nullptr;
};

} // namespace plenk
