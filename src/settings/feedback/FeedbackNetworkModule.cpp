/*
 * Builds the HTTP sender behind one exported C function: the caller gets a static table, can
 * compare its version, and calls makeSender through it with a setup.
 */
#include "settings/feedback/FeedbackNetworkModule.h"

#include "settings/feedback/FeedbackHTTPSender.h"

namespace {

plenk::FeedbackSubmitting *makeSender(const plenk::FeedbackSenderSetup &setup)
{
    plenk::FeedbackSenderOptions options;
    // Without a deadline in the setup, the default of 60 seconds in FeedbackSenderOptions stays.
    if (setup.deadline)
        options.deadline = *setup.deadline;
    options.allowPlainHttpForTesting = setup.allowPlainHttpForTesting;
    options.isOffline = setup.isOffline;
    return new plenk::FeedbackHTTPSender(setup.endpoint, std::move(options));
}

constexpr plenk::FeedbackNetworkModuleApi api {
    .version = plenk::FeedbackNetworkModuleApi::currentVersion,
    .makeSender = &makeSender,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const plenk::FeedbackNetworkModuleApi *plenk_feedback_network_module()
{
    return &api;
}
