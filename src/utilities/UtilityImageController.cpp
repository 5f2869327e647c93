/*
 * Runs one image operation at a time and turns its outcome into state that observers can follow
 * through signals. Selecting and exporting follow the same path: raise the busy flag, clear the
 * old message and result, hand the work to the worker, then store the outcome in a continuation
 * bound to this object. The busy flag drops last, so whoever reacts to it finds the selection,
 * message or result already in place. Options may change even while busy, so an export compares
 * the options it began with to the current ones before showing its result.
 */
#include "utilities/UtilityImageController.h"

#include "utilities/UtilityImageWorker.h"

#include "collections/TextHelpers.h"

#include <QFileInfo>

namespace plenk {

UtilityImageController::UtilityImageController(QObject *parent)
    : QObject(parent)
    , m_worker(std::make_unique<UtilityImageWorker>())
{
}

// Defined here because the header only forward-declares the worker, and the unique_ptr needs the
// complete type to delete it.
UtilityImageController::~UtilityImageController() = default;

void UtilityImageController::setOptions(const UtilityImageOptions &options)
{
    if (options == m_options)
        return;
    m_options = options;
    Q_EMIT optionsChanged();
    afterOptionsChanged();
}

void UtilityImageController::editOptions(const std::function<void(UtilityImageOptions &)> &edit)
{
    // The edit works directly on the live options, so a copy taken beforehand is the only way to
    // tell afterwards whether it changed them.
    const UtilityImageOptions before = m_options;
    edit(m_options);
    Q_EMIT optionsChanged();
    if (m_options != before)
        afterOptionsChanged();
}

void UtilityImageController::afterOptionsChanged()
{
    setLastExport(std::nullopt);
    setError(std::nullopt);
}

std::optional<QString> UtilityImageController::validate() const
{
    if (!m_selected)
        return std::nullopt;
    const auto size = utilityTargetSize(*m_selected, m_options);
    if (size)
        return std::nullopt;
    return errorText(size.error());
}

std::optional<QSize> UtilityImageController::plannedSize() const
{
    if (!m_selected)
        return std::nullopt;
    const auto size = utilityTargetSize(*m_selected, m_options);
    // Drops the reason for a failure; validate() runs the same calculation and reports it.
    return size ? std::optional<QSize>(*size) : std::nullopt;
}

QString UtilityImageController::suggestedFileName() const
{
    return utilitySuggestedFileName(
        m_selected ? std::optional<QUrl>(m_selected->sourceURL) : std::nullopt, m_options.format);
}

QString utilitySuggestedFileName(const std::optional<QUrl> &source, UtilityImageFormat format)
{
    QString base = QStringLiteral("image");
    if (source) {
        // Decoding comes first, so "my%20cat.png" gives "my cat.png". The cut then turns
        // "a.tar.gz" into "a.tar", while ".hidden" stays whole because its dot is at index 0.
        base = QFileInfo(source->path(QUrl::FullyDecoded)).fileName();
        // Only the last extension goes, and a leading dot is part of the name.
        if (const qsizetype dot = base.lastIndexOf(u'.'); dot > 0)
            base.truncate(dot);
    }
    QString cleaned;
    // Going by code points keeps surrogate pairs together, so a character outside the basic plane
    // is judged and copied as one.
    for (const char32_t scalar : base.toUcs4()) {
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format || scalar == U'/' || scalar == U':')
            cleaned += u'-';
        else
            cleaned += QString::fromUcs4(&scalar, 1);
    }
    // The cut comes before the suffix is added, so a long name cannot push out the extension.
    cleaned = stringPrefix(UtilityImageLimits::maxSuggestedNameCharacters, cleaned);
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("image");
    return cleaned + QStringLiteral("-plenk.") + suggestedExtension(format);
}

QFuture<void> UtilityImageController::select(const QUrl &url)
{
    if (m_isBusy)
        return QtFuture::makeReadyFuture();
    setBusy(true);
    setError(std::nullopt);
    setLastExport(std::nullopt);
    // A failed selection sets only the message here; the earlier selection stays as it was.
    return m_worker->select(url).then(this, [this](const UtilityImageWorker::SelectResult &result) {
        if (result)
            setSelected(*result);
        else
            setError(errorText(result.error()));
        setBusy(false);
    });
}

QFuture<void> UtilityImageController::exportCopy(const QUrl &destination)
{
    if (m_isBusy)
        return QtFuture::makeReadyFuture();
    if (!m_selected) {
        setError(errorText(UtilityImageError::noImage));
        return QtFuture::makeReadyFuture();
    }
    if (const auto message = validate()) {
        setError(message);
        return QtFuture::makeReadyFuture();
    }
    setBusy(true);
    setError(std::nullopt);
    setLastExport(std::nullopt);
    // If PNG is switched to JPEG during the export, the two differ at the end and no result is
    // shown; switching back in time makes them equal again.
    const UtilityImageOptions planned = m_options;
    return m_worker->exportCopy(destination, planned)
        .then(this, [this, planned](const UtilityImageWorker::ExportResult &result) {
            if (!result)
                setError(errorText(result.error()));
            else if (m_options == planned)
                setLastExport(*result); // a result for options no longer shown stays hidden
            setBusy(false);
        });
}

void UtilityImageController::reset()
{
    // Refused while busy, since the worker replaced below still has an operation under way.
    if (m_isBusy)
        return;
    setSelected(std::nullopt);
    setLastExport(std::nullopt);
    setError(std::nullopt);
    m_worker = std::make_unique<UtilityImageWorker>(); // lets go of the held bytes
}

void UtilityImageController::clearError()
{
    setError(std::nullopt);
}

QString UtilityImageController::errorText(UtilityImageError error)
{
    return message(error);
}

QString UtilityImageController::fallbackErrorText()
{
    return QStringLiteral("This image could not be processed. Check its access and try again.");
}

void UtilityImageController::setBusy(bool busy)
{
    if (busy == m_isBusy)
        return;
    m_isBusy = busy;
    Q_EMIT isBusyChanged(busy);
}

void UtilityImageController::setError(const std::optional<QString> &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void UtilityImageController::setSelected(const std::optional<UtilityImageInfo> &selected)
{
    m_selected = selected;
    Q_EMIT selectedChanged();
}

void UtilityImageController::setLastExport(const std::optional<UtilityImageExport> &lastExport)
{
    m_lastExport = lastExport;
    Q_EMIT lastExportChanged();
}

} // namespace plenk
