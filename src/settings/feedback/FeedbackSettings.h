#pragma once

#include <QString>
#include <QUrl>

namespace plenk {

// Settings of the build (CMake cache values), empty when the build left them out.
struct FeedbackSettings {
    QUrl endpoint; // the relay address; empty: this build sends nothing
    QString recipient; // who receives the messages
    QString website; // the product's address, sent with each message and as the Referer
    QString relayName; // the relay service, named in the privacy note

    // The values this build was configured with.
    [[nodiscard]] static FeedbackSettings ofBuild();
};

} // namespace plenk
