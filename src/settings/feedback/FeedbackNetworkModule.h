#pragma once

#include "settings/feedback/FeedbackSubmission.h"

#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace plenk {

// What the application asks of a sender; no type of Qt Network crosses into the executable.
struct FeedbackSenderSetup {
    QUrl endpoint {}; // empty: the sender never connects (a build without a relay)
    std::optional<std::chrono::milliseconds> deadline {}; // none: the sender's own
    bool allowPlainHttpForTesting = false;
    std::function<bool()> isOffline {}; // none: ask the system
};

// The sender lives in a module of its own (libplenk_feedback_network.so), loaded on the first
// send: Qt Network brings Kerberos, proxy and resolver libraries that the start, and most runs,
// never need. The module hands out this table; makeSender returns a sender the caller owns.
struct FeedbackNetworkModuleApi {
    static constexpr int currentVersion = 1;
    int version = 0;
    FeedbackSubmitting *(*makeSender)(const FeedbackSenderSetup &setup) = nullptr;
};

} // namespace plenk

extern "C" const plenk::FeedbackNetworkModuleApi *plenk_feedback_network_module();
