#pragma once

// The two envelopes the drafts crash child writes in turn. B is larger (a desk draft with big
// bookmarks), so that kills land in every step of a write.

#include "collections/DraftFixtures.h"

namespace crash_envelopes {

inline plenk::DraftEnvelope a()
{
    return draft_fixtures::envelope({draft_fixtures::textDraft(QStringLiteral("Envelope A"), 3)});
}

inline plenk::DraftEnvelope b()
{
    using namespace draft_fixtures;
    plenk::DeskDraft desk = editDraft(1);
    for (int i = 0; i < 2; ++i)
        desk.desk.resources.append(fileResource(i, QByteArray(30'000, 'b')));
    return envelope({textDraft(QStringLiteral("Envelope B"), 4), linkDraft()}, {desk});
}

} // namespace crash_envelopes
