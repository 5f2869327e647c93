// The child program the drafts crash test kills with SIGKILL. Given the drafts file at argv[1],
// it commits the envelopes A and B of DraftCrashEnvelopes in turn, forever, printing "ready"
// once loaded and the letter of each envelope once its commit returned.
#include "collections/DraftCrashEnvelopes.h"
#include "collections/LocalDrafts.h"

#include <cstdio>

using namespace plenk;

int main(int argc, char **argv)
{
    if (argc != 2)
        return 64;
    LocalDrafts drafts(std::make_unique<DraftFileStorage>(QString::fromLocal8Bit(argv[1])));
    if (!drafts.isAvailable())
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    const DraftEnvelope envelopes[] = {crash_envelopes::a(), crash_envelopes::b()};
    for (int turn = 0;; turn = 1 - turn) {
        drafts.setPocketDrafts(envelopes[turn].pocket);
        drafts.setDeskDrafts(envelopes[turn].desks);
        if (!drafts.prepareToClose())
            return 4;
        std::printf("%c\n", turn == 0 ? 'A' : 'B');
        std::fflush(stdout);
    }
}
