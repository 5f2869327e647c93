#pragma once

#include "app/PlenkApp.h"
#include "app/PlenkStore.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCborValue>

#include <memory>

// The real composition root over in-memory settings (or the given ones), with the first welcome
// done or due.
struct ShellFixture {
    explicit ShellFixture(bool welcomeCompleted = true, std::unique_ptr<plenk::platform::UserDefaults> settings = {})
    {
        if (!settings)
            settings = plenk::platform::UserDefaults::inMemory();
        if (welcomeCompleted)
            settings->setValue(QStringLiteral("plenk.welcome.completed.v1"), QCborValue(true));
        defaults = settings.get();
        app = std::make_unique<plenk::PlenkApp>(std::move(settings), plenk::platform::AppPaths::fromEnvironment());
    }

    [[nodiscard]] plenk::PlenkStore &store() const { return app->store(); }

    plenk::platform::UserDefaults *defaults = nullptr;
    std::unique_ptr<plenk::PlenkApp> app;
};
