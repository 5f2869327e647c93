#pragma once

#include "shelf/views/PersonalAppPicker.h"

#include <QList>

#include <functional>
#include <optional>

// Records each request and keeps its completion, so that a test answers the panel when it likes.
class FakeAppPicker final : public plenk::PersonalAppPickerPresenter {
public:
    struct Shown {
        QWidget *window = nullptr;
        plenk::PersonalAppPickerRequest request;
        std::function<void(std::optional<QStringList>)> done;
    };

    explicit FakeAppPicker(QList<Shown> *shown)
        : m_shown(shown)
    {
    }
    void present(QWidget *window, const plenk::PersonalAppPickerRequest &request,
        std::function<void(std::optional<QStringList>)> done) override
    {
        m_shown->append({window, request, std::move(done)});
    }

private:
    QList<Shown> *m_shown;
};
