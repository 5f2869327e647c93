#pragma once

#include <memory>

class QThread;

namespace plenk {

// Start-up work whose results every thread shares, done on a helper thread while the main thread
// builds the services and the first window: the font database with each design's fallback
// families (fontconfig's set-up and sorts), and the mascot's first sprite. The main thread then
// finds them ready instead of doing them itself; what it would still do alone (each font's own
// engine, kept per thread) is not repeated here.
class StartupWarmUp {
public:
    StartupWarmUp();
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp &) = delete;
    StartupWarmUp &operator=(const StartupWarmUp &) = delete;

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace plenk
